// The message store between the reading pane and the mailboxes: a thread's
// messages from the local store or through the account's provider, the
// providers per account, attachment downloads, share links and repair
// requests. Against a real store file, the service double and a provider of
// the test's own that stands for the account's mailbox.
#include "Mail/Stores/MessageStore.h"

#include "Base/Store/Cache.h"
#include "Mail/Providers/MailProvider.h"
#include "Mail/Providers/MailProviderFactory.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/SingleEmitObservable.h"
#include "User/Account.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStandardPaths>

#include <thread>

using namespace orvanta;
using namespace orvanta::test;

namespace {

const QString systemCategory = QStringLiteral("orvanta.system");

// Five mailboxes and two aliases. "al1" points to the mailbox "g1", while "al2" names an account
// that is not in the list.
const char *const userJson = R"({"id": "u", "accounts": [
    {"id": "g1", "type": "google", "email": "me@gmail.example"},
    {"id": "o1", "type": "microsoft", "email": "me@outlook.example"},
    {"id": "c1", "type": "icloud", "email": "me@icloud.example"},
    {"id": "i1", "type": "imap", "email": "me@imap.example"},
    {"id": "u1", "type": "unknown", "email": "me@other.example"},
    {"id": "al1", "type": "alias", "email": "alias@gmail.example", "account": "g1"},
    {"id": "al2", "type": "alias", "email": "orphan@example.com", "account": "gone"}]})";

// The minute after 09:00 UTC is what sets messages apart in time, and subject and body are derived
// from the id so that a check can tell whose content it got. The id the sender's mail system gave,
// smtpId, stays unset.
Message message(const QString &id, const QString &threadId, int minute, const QString &accountId = "i1")
{
    Message made;
    made.id = id;
    made.threadId = threadId;
    made.accountId = accountId;
    made.date = QDateTime(QDate(2024, 3, 1), QTime(9, minute), Qt::UTC);
    made.subject = "Subject of " + id;
    made.body = "<p>" + id + "</p>";
    return made;
}

// The summaries all carry the same date, so an order by date in a result has to come from the
// messages themselves, and any other order from the list passed in.
Thread fetchThread(const QString &id, const QStringList &messageIds, const QString &accountId = "i1")
{
    QJsonArray summaries;
    for (const QString &messageId : messageIds)
        summaries.append(QJsonObject { { "id", messageId }, { "internal", "2024-03-01T09:00:00.000Z" } });
    return Thread(QJsonObject { { "id", id }, { "account", accountId }, { "status", "resolved" },
        { "internal", "2024-03-01T09:00:00.000Z" }, { "messages", summaries } });
}

// Keeps the order of the messages, which several tests check along with the ids.
QStringList messageIds(const QList<Message> &messages)
{
    QStringList result;
    for (const Message &each : messages)
        result.append(each.id);
    return result;
}

// An account's mailbox: the messages and attachment bytes it holds, the
// failures it answers with, and what it was asked.
class MailboxProvider : public IMAPProvider {
public:
    // The base class is initialised first and copies the parameter. Only then is the parameter
    // moved into the member of the same name.
    explicit MailboxProvider(QString account = QStringLiteral("i1"))
        : IMAPProvider(account, QStringLiteral("imap"), Dependencies())
        , account(std::move(account))
    {
    }
    // The message store never starts a batch.
    void batch(const std::vector<Thread> &) override { ADD_FAILURE() << "batch() called"; }
    void tryResume() override { }
    void updateFetchLimit(bool) override { }

    void clientAssist(const std::vector<Thread> &) override { }
    void run() override { ++runs; }
    // Records the switches in their order as well as passing the state on to the base class.
    void toggle(bool running) override
    {
        setRunning(running);
        std::lock_guard lock(mutex);
        toggles.push_back(running);
    }
    void cleanup() override { ++cleanups; }
    // Answers in the order the mailbox holds the messages, without sorting, so an ordered result
    // is the message store's doing. A thread without messages gives an empty list, not an error.
    Observable<QList<Message>> fetchMessages(const Thread &thread) override
    {
        ++calls;
        QList<Message> found;
        std::lock_guard lock(mutex);
        for (const Message &each : messages) {
            if (each.threadId == thread.id)
                found.append(each);
        }
        return SingleEmitObservable(found);
    }
    // A prepared failure wins over a message with the same id. An id that is in neither list is
    // answered with an empty optional, which is a success without a message.
    Observable<std::optional<Message>> fetch(const ThreadMessage &summary) override
    {
        ++calls;
        std::lock_guard lock(mutex);
        for (const Failure &failure : failures) {
            if (failure.messageId == summary.id)
                return ImmediateErrorObservable<std::optional<Message>>(failure.error);
        }
        for (const Message &each : messages) {
            if (each.id == summary.id)
                return SingleEmitObservable(std::optional<Message>(each));
        }
        return SingleEmitObservable(std::optional<Message>());
    }
    Observable<APIDownload> fetch(const Attachment &attachment) override
    {
        ++calls;
        std::lock_guard lock(mutex);
        if (!files.contains(attachment.id))
            return ImmediateErrorObservable<APIDownload>(APIError::notFound());
        const QByteArray bytes = files.value(attachment.id);
        // The bytes are captured by value because the function may run at a later subscription,
        // when the lock is gone and the map may have changed. For four bytes the events are
        // progress 0.5 with 2, progress 1 with 4, then the result.
        return Observable<APIDownload>::create([bytes](const Observer<APIDownload> &observer) {
            observer.onNext(APIDownload::progress(0.5, double(bytes.size()) / 2));
            observer.onNext(APIDownload::progress(1, double(bytes.size())));
            observer.onNext(APIDownload::result(bytes));
            observer.onCompleted();
            return Disposable();
        });
    }
    // Puts the fetched messages into the thread and hands both back, so that what arrives in
    // batchSave() shows what the store passed in here.
    Resolution resolve(const Thread &thread, const QList<Message> &fetched) override
    {
        Resolution resolution;
        resolution.threads.push_back(thread.patch(fetched));
        resolution.messages = fetched;
        return resolution;
    }
    // Only remembers the resolution and writes nothing to the cache, so storedIds() does not see
    // what was saved this way.
    void batchSave(const Resolution &resolution) override
    {
        std::lock_guard lock(mutex);
        saved.push_back(resolution);
    }

    // Ties an error to one message id, so a single message of a thread can fail while the others
    // are found.
    struct Failure {
        QString messageId;
        Error error;
    };

    const QString account;
    // Guards the containers below, which the store may reach from its own queues while the test
    // looks at them.
    std::mutex mutex;
    QList<Message> messages;
    std::vector<Failure> failures;
    QMap<QString, QByteArray> files;
    std::vector<Resolution> saved;
    std::vector<bool> toggles;
    // Counts all three kinds of fetch together, so zero means that the mailbox was not asked for
    // anything at all.
    std::atomic<int> calls { 0 };
    std::atomic<int> runs { 0 };
    std::atomic<int> cleanups { 0 };
};

// Each test gets its own message store on the shared cache, with one mailbox standing in for every
// account. The ids of the accounts a provider was requested for are collected in "made", which
// shows when the store did without one.
class MessageStoreTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        signIn(userJson);
        store = MessageStore::create({ .api = API::create(), .cache = &Cache::sharedInstance(), .currentTeam = {} });
        // Installing a factory here bypasses the makers per account kind, which have a test of
        // their own further down.
        store->setProviderFactory([this](const std::shared_ptr<Account> &account) {
            std::lock_guard lock(madeMutex);
            made.append(account->id());
            return mailbox;
        });
    }
    void TearDown() override
    {
        // The store is disposed while the user is still signed in and the base fixture is still
        // up, so it does not go on working as they are taken down.
        store->dispose();
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    // Waits for completion or error, whichever ends the stream, so the caller has to check which
    // it was. The outcome belongs to the caller and so stays valid for the checks afterwards.
    template<class T> Outcome<T> &await(const Observable<T> &stream, Outcome<T> &outcome)
    {
        outcome.subscribe(stream);
        EXPECT_TRUE(outcome.waitForEnd());
        return outcome;
    }

    static QStringList storedIds(const QString &threadId)
    {
        QStringList result;
        for (const Message &each : Cache::sharedInstance().fetchAll<Message>(
                 Query { .entity = "Message", .parameters = QueryParameters { { "threadId", threadId } } }))
            result.append(each.id);
        // Sorted, so the callers compare which messages are stored and not the order the cache
        // returns them in.
        result.sort();
        return result;
    }

    void store_(const std::vector<Message> &messages) { ASSERT_TRUE(Cache::sharedInstance().saveBatch(messages)); }

    std::shared_ptr<MailboxProvider> mailbox = std::make_shared<MailboxProvider>();
    std::shared_ptr<MessageStore> store;
    std::mutex madeMutex;
    QStringList made;
};

TEST_F(MessageStoreTest, AThreadWhoseSummariesAreAllStoredComesFromTheStoreOldestFirst)
{
    // Stored newest first, to show that the result below is put in order and not just read back.
    store_({ message("m2", "t1", 30), message("m1", "t1", 10) });
    Outcome<QList<Message>> outcome;
    await(store->fetch(fetchThread("t1", { "m1", "m2" })), outcome);
    ASSERT_EQ(outcome.values().size(), 1u);
    EXPECT_EQ(messageIds(outcome.values().front()), QStringList({ "m1", "m2" }));
    EXPECT_EQ(outcome.values().front().front().body, "<p>m1</p>");
    EXPECT_EQ(mailbox->calls.load(), 0);
    // The factory records each account it is asked for, so an empty list means the store answered
    // before it looked for a provider.
    EXPECT_TRUE(made.isEmpty()); // not even a provider made
    EXPECT_EQ(service.requestCount(), 0);
}

TEST_F(MessageStoreTest, OtherStoredMessagesThanTheSummariesFetchTheMissingOnesAndSaveOnlyThose)
{
    // As many stored as summarised, but one left the thread and another came.
    store_({ message("m1", "t1", 10), message("gone", "t1", 20) });
    // "m2" belongs to the thread in the mailbox but has no summary, so it must appear neither in
    // the result nor in the store.
    mailbox->messages = { message("m3", "t1", 40), message("m2", "t1", 30) };
    Outcome<QList<Message>> outcome;
    await(store->fetch(fetchThread("t1", { "m3", "m1" })), outcome);
    ASSERT_EQ(outcome.values().size(), 1u);
    // By date "m1" (09:10) would come before "m3" (09:40), which tells this order from the sorted
    // one of a fully stored thread.
    EXPECT_EQ(messageIds(outcome.values().front()), QStringList({ "m3", "m1" })); // the summaries' order
    EXPECT_EQ(mailbox->calls.load(), 1); // m1 came from the store
    // "gone" no longer has a summary but stays stored: this path adds what was missing and deletes
    // nothing.
    EXPECT_EQ(storedIds("t1"), QStringList({ "gone", "m1", "m3" }));

    // More stored than summaries takes the same path; nothing new to save.
    Outcome<QList<Message>> fewer;
    await(store->fetch(fetchThread("t1", { "m1" })), fewer);
    EXPECT_EQ(messageIds(fewer.values().front()), QStringList({ "m1" }));
    // Still the one call from above, as the only summarised message was already stored.
    EXPECT_EQ(mailbox->calls.load(), 1);
}

TEST_F(MessageStoreTest, FailuresOfOneMessageDropItRepairTheThreadOrFailTheWhole)
{
    // The flags are separate because a message can be left out without a repair request, as the
    // third case shows.
    struct Case {
        const char *name;
        Error failure;
        bool dropped; // else the thread fails with the failure
        bool repaired;
    };
    // Bad request and not found cost the thread one message and ask for a repair. The one edge
    // case is dropped quietly. Everything else, being offline included, fails the whole fetch, so
    // that a passing trouble does not pass for a shorter thread.
    const Case cases[] = {
        { "bad request", APIError::badRequest(QJsonObject { { "error", "gone" } }), true, true },
        { "not found", APIError::notFound(), true, true },
        { "HTTP client edge case", APIError::edgeCase("afNetworkingError"), true, false },
        { "other edge case", APIError::edgeCase("Unexpected"), false, false },
        { "offline", APIError::offline(), false, false },
        { "server error", APIError::serverError(), false, false },
        { "not an APIError", Error(ErrorCategory::Permanent, "mailbox broke"), false, false },
    };
    int repairs = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a thread of its own, "t-bad-request" for the first, so the messages
        // saved by one case do not count as stored in the next.
        const QString threadId = QString("t-") + QString(c.name).replace(' ', '-');
        // One message is stored (s), one is in the mailbox (f) and one fails (x). The stored one
        // matters: with nothing stored the store would read the thread as a whole and not message
        // by message.
        store_({ message("s-" + threadId, threadId, 10) });
        mailbox->messages = { message("f-" + threadId, threadId, 20) };
        mailbox->failures = { MailboxProvider::Failure { "x-" + threadId, c.failure } };
        std::optional<ServiceExpectation> repair;
        // The expectation is set only where a repair is due. In the other cases a repair would
        // show in the request count at the end of the loop.
        if (c.repaired)
            repair = service.expect("POST", "/service/v2/threads/" + threadId + "/repair").reply(200, "{}");

        Outcome<QList<Message>> outcome;
        await(store->fetch(fetchThread(threadId, { "s-" + threadId, "x-" + threadId, "f-" + threadId })), outcome);
        if (c.dropped) {
            ASSERT_EQ(outcome.values().size(), 1u);
            EXPECT_EQ(messageIds(outcome.values().front()), QStringList({ "s-" + threadId, "f-" + threadId }));
            EXPECT_EQ(storedIds(threadId), QStringList({ "f-" + threadId, "s-" + threadId }));
        } else {
            ASSERT_TRUE(outcome.error());
            EXPECT_EQ(outcome.error()->description(), c.failure.description());
            // The "f" message was there to be had, but a failed fetch saves none of its messages.
            EXPECT_EQ(storedIds(threadId), QStringList({ "s-" + threadId })); // nothing saved
        }
        if (c.repaired) {
            ++repairs;
            // The repair request runs on its own beside the fetch, whose end says nothing about
            // it. Waiting here also keeps it out of the next case's count.
            ASSERT_TRUE(waitFor([&] { return repair->calls() == 1 && store->pendingRepairs() == 0; }));
        }
        // The double counts over the whole loop, so the expected number grows with the repaired
        // cases and ends at 2.
        EXPECT_EQ(service.requestCount(), repairs);
    }
}

TEST_F(MessageStoreTest, AThreadWithNothingStoredIsReadResolvedAndSavedByTheProvider)
{
    // Newest first, with a message of another thread among them, so that sorting and selection
    // both have something to do.
    mailbox->messages = { message("m2", "t1", 30), message("m1", "t1", 10), message("x", "other", 5) };
    Outcome<QList<Message>> outcome;
    await(store->fetch(fetchThread("t1", { "m1", "m2" })), outcome);
    ASSERT_EQ(outcome.values().size(), 1u);
    EXPECT_EQ(messageIds(outcome.values().front()), QStringList({ "m1", "m2" }));
    std::lock_guard lock(mailbox->mutex);
    ASSERT_EQ(mailbox->saved.size(), 1u);
    // The saved resolution keeps the mailbox's order while the reader gets the oldest first: the
    // sorting applies to what is yielded, not to what is saved.
    EXPECT_EQ(messageIds(mailbox->saved.front().messages), QStringList({ "m2", "m1" }));
    ASSERT_EQ(mailbox->saved.front().threads.size(), 1u);
    EXPECT_EQ(mailbox->saved.front().threads.front().id, "t1");
}

TEST_F(MessageStoreTest, EdgesOfTheFetchNoSummariesNoProviderNobodySignedIn)
{
    // Stored messages but no summaries at all: an empty thread.
    store_({ message("m1", "t1", 10) });
    Outcome<QList<Message>> empty;
    // The summaries decide what a thread contains, so the stored "m1" is not shown, and the result
    // is one empty list rather than an error.
    await(store->fetch(fetchThread("t1", {})), empty);
    ASSERT_EQ(empty.values().size(), 1u);
    EXPECT_TRUE(empty.values().front().isEmpty());

    // An account the user does not have: no provider.
    Outcome<QList<Message>> stranger;
    // The fixture's factory would make a provider for any account, so this error shows that the
    // store checks the signed-in user's accounts first.
    await(store->fetch(fetchThread("t2", { "m9" }, "someone-else")), stranger);
    ASSERT_TRUE(stranger.apiError());
    EXPECT_EQ(stranger.apiError()->kind(), APIError::Case::clientError);

    signIn(nullptr);
    Outcome<QList<Message>> signedOut;
    await(store->fetch(fetchThread("t3", { "m9" })), signedOut);
    ASSERT_TRUE(signedOut.apiError());
    EXPECT_EQ(signedOut.apiError()->kind(), APIError::Case::clientError);
    // Without a user there is no mailbox to start, so a pass must not leave the store marked as
    // running.
    store->single();
    EXPECT_FALSE(store->isRunning());
    EXPECT_EQ(mailbox->calls.load(), 0);
}

// Goes without the fixture and its factory, so the store has to choose among the installed makers
// by the kind of account.
TEST(MessageStoreProviders, EachAccountKindGetsItsMakersProviderAndAliasesTheirMailboxes)
{
    const std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    std::map<MailProviderFactory::Kind, QStringList> madeFor;
    std::mutex mutex;
    for (const auto kind :
        { MailProviderFactory::Kind::gmail, MailProviderFactory::Kind::office365, MailProviderFactory::Kind::imap }) {
        // The kind is captured by value because the loop variable changes with each round, while
        // each maker has to keep recording under its own kind.
        MailProviderFactory::instance().install(kind, [&, kind](const QString &accountId) {
            std::lock_guard lock(mutex);
            madeFor[kind].append(accountId);
            return std::make_shared<MailboxProvider>(accountId);
        });
    }
    signIn(userJson);
    const std::shared_ptr<MessageStore> store
        = MessageStore::create({ .api = API::create(), .cache = &Cache::sharedInstance(), .currentTeam = {} });
    // Turns a lookup into the account the provider was made for, with "(none)" when there is no
    // provider, so both outcomes can be compared as text.
    const auto accountOf = [&](const QString &id) {
        const auto provider = std::dynamic_pointer_cast<MailboxProvider>(store->provider(id));
        return provider ? provider->account : QStringLiteral("(none)");
    };
    EXPECT_EQ(accountOf("g1"), "g1");
    EXPECT_EQ(accountOf("o1"), "o1");
    EXPECT_EQ(accountOf("c1"), "c1");
    EXPECT_EQ(accountOf("i1"), "i1");
    EXPECT_EQ(accountOf("u1"), "u1");
    // An alias reads its mailbox, through the mailbox's one provider.
    EXPECT_EQ(store->provider("al1"), store->provider("g1"));
    EXPECT_EQ(accountOf("al2"), "(none)"); // its mailbox is not the user's
    EXPECT_EQ(accountOf("stranger"), "(none)");
    EXPECT_EQ(store->provider(std::nullopt), nullptr);
    EXPECT_EQ(madeFor[MailProviderFactory::Kind::gmail], QStringList({ "g1" }));
    EXPECT_EQ(madeFor[MailProviderFactory::Kind::office365], QStringList({ "o1" }));
    // The iCloud account and the one of unknown type are served by the IMAP maker too. Each id is
    // listed once, so repeated lookups reused the first provider.
    EXPECT_EQ(madeFor[MailProviderFactory::Kind::imap], QStringList({ "c1", "i1", "u1" }));
    // The keys are mailbox ids in sorted order. The aliases get no entries of their own.
    EXPECT_EQ(store->providers().keys(), QStringList({ "c1", "g1", "i1", "o1", "u1" }));

    // A pass starts each mailbox's provider once, aliases aside.
    store->single();
    for (const auto &provider : store->providers())
        EXPECT_EQ(std::static_pointer_cast<MailboxProvider>(provider)->runs.load(), 1);

    // Emptied in one step: the next ask makes a new one.
    const auto before = store->provider("i1");
    EXPECT_EQ(store->takeAllProviders().size(), 5);
    EXPECT_TRUE(store->providers().isEmpty());
    EXPECT_NE(store->provider("i1"), before);

    // A kind without a maker gets none; an account that left the user is
    // unreachable even while its provider is kept.
    MailProviderFactory::instance().install(MailProviderFactory::Kind::office365, {});
    // Starts from an empty map, so that "o1" can only be had from the maker that has just been
    // removed.
    store->takeAllProviders();
    EXPECT_EQ(store->provider("o1"), nullptr);
    // Makes the provider for "g1" and leaves it in the map, which the check after the change of
    // user depends on.
    ASSERT_NE(store->provider("g1"), nullptr);
    signIn(R"({"id": "u", "accounts": [{"id": "i1", "type": "imap", "email": "me@imap.example"}]})");
    // The lookup goes by the accounts of the current user before it goes by the map, so the kept
    // provider is not handed out.
    EXPECT_EQ(store->provider("g1"), nullptr);
    signIn(nullptr);
    EXPECT_EQ(store->provider("i1"), nullptr);
}

TEST_F(MessageStoreTest, ProvidersAskedOnSeveralQueuesWhileAResetEmptiesTheMap)
{
    std::atomic<bool> stop = false;
    std::atomic<int> missing = 0;
    std::vector<std::thread> askers;
    for (int i = 0; i < 4; ++i) {
        askers.emplace_back([&, i] {
            // Two threads ask for a mailbox directly and two through the alias, which leads to
            // "g1". So at most two providers are in the map at a time.
            const QString id = i % 2 == 0 ? "i1" : "al1";
            while (!stop.load()) {
                // The askers only count their misses, and the test checks the total once they have
                // all ended.
                if (!store->provider(id))
                    ++missing;
            }
        });
    }
    // Until the askers have made providers again and again meanwhile.
    int taken = 0;
    // Taking from an empty map adds nothing, so 200 is reached only if the askers keep making new
    // providers between the resets.
    while (taken < 200)
        taken += int(store->takeAllProviders().size());
    // The flag has to be set before the joins, since the askers loop until they see it.
    stop = true;
    for (std::thread &asker : askers)
        asker.join();
    // An asker that met the map just as it was emptied still has to get a provider, newly made if
    // need be, and not null.
    EXPECT_EQ(missing.load(), 0);
    EXPECT_GT(taken, 0);
}

class AttachmentDownloads : public MessageStoreTest {
protected:
    // The attachment belongs to message "m1" of the IMAP account, so it has both things a download
    // needs. The failure test takes them away one at a time.
    std::shared_ptr<Attachment> attachment(const QString &id, const QString &name)
    {
        auto made = std::make_shared<Attachment>();
        made->id = id;
        made->name = name;
        made->messageId = "m1";
        made->accountId = "i1";
        return made;
    }
    // A file that cannot be opened gives the same empty bytes as an empty one, so the tests
    // compare with text that is not empty.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Creates the folders on the way first, as opening a file for writing does not do that.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/Downloads";
};

TEST_F(AttachmentDownloads, AFileAlreadyThereIsUsedWithoutAskingTheMailbox)
{
    const auto report = attachment("a1", "report.pdf");
    write(report->expectedFilePath(), "stored bytes");

    Outcome<std::shared_ptr<Attachment>> fetched;
    await(store->fetch(report), fetched);
    ASSERT_EQ(fetched.values().size(), 1u);
    // The same object is yielded and not a copy, so a caller can go on using the attachment it
    // asked with.
    EXPECT_EQ(fetched.values().front(), report);

    Outcome<APIDownload> events;
    await(store->fetchWithProgress(report), events);
    // One result event and no progress, as there is nothing to download. Without a target path the
    // event carries no file address.
    EXPECT_EQ(events.values(), std::vector<APIDownload>({ APIDownload::result("stored bytes") }));

    // With a path, the stored bytes are copied there, numbered beside a file
    // of that name.
    write(downloads + "/report.pdf", "earlier download");
    Outcome<APIDownload> copied;
    await(store->fetchWithProgress(report, QUrl::fromLocalFile(downloads + "/report.pdf")), copied);
    EXPECT_EQ(copied.values(),
        std::vector<APIDownload>(
            { APIDownload::result("stored bytes", QUrl::fromLocalFile(downloads + "/report (1).pdf")) }));
    EXPECT_EQ(contents(downloads + "/report.pdf"), "earlier download");
    EXPECT_EQ(mailbox->calls.load(), 0);
}

TEST_F(AttachmentDownloads, DownloadsAreWrittenToTheGivenPathOrTheExpectedFile)
{
    mailbox->files = { { "a1", "downloaded bytes" } };
    const auto report = attachment("a1", "report.pdf");

    Outcome<std::shared_ptr<Attachment>> fetched;
    await(store->fetch(report), fetched);
    ASSERT_EQ(fetched.values().size(), 1u);
    EXPECT_EQ(contents(report->expectedFilePath()), "downloaded bytes");

    // Asked for again with a path: written there, the attachment yielded.
    Outcome<std::shared_ptr<Attachment>> toPath;
    // The expected file exists by now, yet this call still goes to the mailbox, as the count at
    // the end of the test confirms.
    await(store->fetchProvider(report, QUrl::fromLocalFile(downloads + "/mine.pdf")), toPath);
    ASSERT_EQ(toPath.values().size(), 1u);
    EXPECT_EQ(toPath.values().front(), report);
    EXPECT_EQ(contents(downloads + "/mine.pdf"), "downloaded bytes");

    // With progress: the provider's progress, then the file written.
    const auto other = attachment("a2", "notes");
    mailbox->files.insert("a2", "four");
    Outcome<APIDownload> events;
    await(store->fetchWithProgress(other, QUrl::fromLocalFile(downloads + "/notes")), events);
    // The provider's own result has no address. The store puts in the file it has written, while
    // the progress events pass through unchanged.
    EXPECT_EQ(events.values(),
        std::vector<APIDownload>({ APIDownload::progress(0.5, 2), APIDownload::progress(1, 4),
            APIDownload::result("four", QUrl::fromLocalFile(downloads + "/notes")) }));
    // A download to a given path leaves nothing at the expected place, so the next step has to
    // fetch "a2" once more.
    EXPECT_FALSE(QFileInfo::exists(other->expectedFilePath()));

    // Every attachment of a message on disk, in order.
    Message withFiles = message("m1", "t1", 10);
    withFiles.attachments = { report, other };
    Outcome<QList<std::shared_ptr<Attachment>>> all;
    await(store->fetchAttachments(withFiles), all);
    ASSERT_EQ(all.values().size(), 1u);
    EXPECT_EQ(all.values().front(), withFiles.attachments);
    EXPECT_EQ(contents(other->expectedFilePath()), "four");
    // One call each for the plain fetch, the fetch to a path and the one with progress, and a
    // fourth for "a2" in the list. "a1" was taken from disk there.
    EXPECT_EQ(mailbox->calls.load(), 4);
}

// A symbolic link planted at an attachment's file, or at its message's
// folder, is never read through or written through: the attachment comes
// from the mailbox again, the link's target stays as it was.
TEST_F(AttachmentDownloads, ALinkPlantedInTheAttachmentsFolderIsNeverFollowed)
{
    const QString outside = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/outside";
    // The two places for the link are combined with the two ways of fetching, since each way has
    // to refuse both.
    const struct {
        const char *name;
        bool atFolder; // the message's folder is the link, else the file
        bool withProgress;
    } cases[] = {
        { "a link at the file, fetched with progress", false, true },
        { "a link at the file, fetched", false, false },
        { "a link at the message's folder, fetched with progress", true, true },
        { "a link at the message's folder, fetched", true, false },
    };
    mailbox->files = { { "a1", "mailbox bytes" } };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto report = attachment("a1", "report.pdf");
        // A message id of its own gives each case a fresh folder, so nothing an earlier case left
        // there is found.
        report->messageId = QStringLiteral("m-link-%1").arg(++number);
        const QString file = report->expectedFilePath();
        const QString folder = QFileInfo(file).absolutePath();
        // The target has the attachment's file name, so a link at the folder leads to an existing
        // file under exactly the expected path.
        const QString target = outside + QStringLiteral("/%1/report.pdf").arg(number);
        write(target, "someone else's bytes");
        if (c.atFolder) {
            // Only the parent is created in this case, because the link itself has to take the
            // place of the message's folder.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
            ASSERT_TRUE(QFile::link(QFileInfo(target).absolutePath(), folder));
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::link(target, file));
        }
        // Makes sure the link works before the fetch. Otherwise the case would pass without having
        // tested anything.
        ASSERT_EQ(contents(file), "someone else's bytes"); // the link leads there
        const int before = mailbox->calls.load();
        // The log entry has to name the link itself, which is the folder or the file depending on
        // the case.
        ExpectLog refused(systemCategory, c.atFolder ? folder : file);

        if (c.withProgress) {
            Outcome<APIDownload> events;
            await(store->fetchWithProgress(report), events);
            ASSERT_FALSE(events.values().empty());
            EXPECT_EQ(events.values().back(), APIDownload::result("mailbox bytes", QUrl::fromLocalFile(file)));
        } else {
            Outcome<std::shared_ptr<Attachment>> fetched;
            await(store->fetch(report), fetched);
            EXPECT_EQ(fetched.values(), std::vector<std::shared_ptr<Attachment>> { report });
        }

        // Exactly one call: the bytes reachable through the link did not count as an earlier
        // download.
        EXPECT_EQ(mailbox->calls.load(), before + 1);
        EXPECT_EQ(contents(target), "someone else's bytes");
        // The link has been replaced by a real file in a real folder, which is where the mailbox's
        // bytes are then found.
        EXPECT_FALSE(QFileInfo(file).isSymLink());
        EXPECT_FALSE(QFileInfo(folder).isSymLink());
        EXPECT_EQ(contents(file), "mailbox bytes");
        // Beyond the unchanged contents, no second file may have been written into the folder the
        // link pointed to.
        EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files), QStringList { "report.pdf" });
    }
}

TEST_F(AttachmentDownloads, WhatCannotBeDownloadedFailsAndWritesNothing)
{
    const auto noMessage = attachment("a1", "x.pdf");
    noMessage->messageId.reset();
    const auto noAccount = attachment("a2", "y.pdf");
    noAccount->accountId = "stranger";
    const auto missing = attachment("a3", "z.pdf"); // the mailbox does not have it

    // Works for streams of any element type by taking the type from the stream. Without an API
    // error it returns edgeCase, a kind none of the checks expects, so an unexpected success fails
    // them too.
    const auto failure = [&](const auto &stream) {
        using Stream = std::decay_t<decltype(stream)>;
        Outcome<typename Stream::Element> outcome;
        await(stream, outcome);
        return outcome.apiError() ? outcome.apiError()->kind() : APIError::Case::edgeCase;
    };
    // Without a message id the fetch is refused as a client error, just like an account the user
    // does not have.
    EXPECT_EQ(failure(store->fetch(noMessage)), APIError::Case::clientError);
    EXPECT_EQ(failure(store->fetch(noAccount)), APIError::Case::clientError);
    EXPECT_EQ(failure(store->fetchWithProgress(noAccount)), APIError::Case::clientError);
    EXPECT_EQ(failure(store->fetch(missing)), APIError::Case::notFound);
    EXPECT_EQ(failure(store->fetchWithProgress(missing)), APIError::Case::notFound);

    Message withFiles = message("m1", "t1", 10);
    withFiles.attachments = { missing };
    // One attachment that cannot be had fails the whole list, with that attachment's own error.
    EXPECT_EQ(failure(store->fetchAttachments(withFiles)), APIError::Case::notFound);
    EXPECT_FALSE(QFileInfo::exists(missing->expectedFilePath()));

    Outcome<QList<std::shared_ptr<Attachment>>> none;
    // A message without attachments still yields one value, an empty list, so a caller waiting for
    // the answer gets one.
    await(store->fetchAttachments(message("m2", "t1", 10)), none);
    ASSERT_EQ(none.values().size(), 1u);
    EXPECT_TRUE(none.values().front().isEmpty());
}

TEST_F(MessageStoreTest, EveryRepairIsOneRequestWhateverTheAnswer)
{
    // The slash in the id has to be sent as %2F, or it would split the id into two parts of the
    // path. Two calls for the same thread are two requests and are not merged into one.
    ServiceExpectation repair = service.expect("POST", "/service/v2/threads/t%2F1/repair").reply(200, "{}").times(2);
    store->repair("t/1");
    store->repair("t/1");
    ASSERT_TRUE(waitFor([&] { return repair.calls() == 2 && store->pendingRepairs() == 0; }));

    // A thread the service does not know: logged by the client, nothing else.
    ExpectLog logged(systemCategory, QStringLiteral("Status Code: 404"));
    ServiceExpectation unknown = service.expect("POST", "/service/v2/threads/nope/repair").reply(404, "{}");
    store->repair("nope");
    // repair() hands back no result, so the number of pending repairs is the only sign of its end.
    // It has to return to zero after a refusal as well.
    ASSERT_TRUE(waitFor([&] { return unknown.calls() == 1 && store->pendingRepairs() == 0; }));
}

// Sharing first asks for the links of the thread and creates one only if none fits the message.
// The helpers read both halves from the double's requests, and the usage events from the
// configuration.
class ShareLinks : public MessageStoreTest {
protected:
    void SetUp() override
    {
        MessageStoreTest::SetUp();
        service.allow("POST", "/service/v1/analytics/track").reply(200, "{}");
    }
    void TearDown() override
    {
        // The usage posts go out on their own: the double has to see each one
        // before it stops, or the late one fails to connect.
        const auto posted = [this] {
            int count = 0;
            for (const HttpRequest &request : service.requests())
                count += request.path == "/service/v1/analytics/track" ? 1 : 0;
            return count;
        };
        // Compares with the number of share events, since each one handed to the application leads
        // to a usage post.
        EXPECT_TRUE(waitFor([&] { return posted() >= shareEvents(); }));
        MessageStoreTest::TearDown();
    }
    // The body is removed because a new link carries it when present. The test for the content
    // puts it back.
    Message shared(std::optional<QString> smtpId)
    {
        Message made = message("m1", "t1", 10, "g1");
        made.smtpId = std::move(smtpId);
        made.from = "Me <me@gmail.example>";
        made.to = { "you@example.com" };
        made.body.reset();
        return made;
    }
    // Looking up and creating use the same path, so only the method tells them apart.
    std::vector<HttpRequest> creations() const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "POST" && request.path == "/service/v1/shares")
                found.push_back(request);
        }
        return found;
    }
    int shareEvents() const
    {
        int count = 0;
        for (const auto &tracked : configuration->trackedEvents())
            count += tracked.event == AnalyticsEvent::ShareMessage ? 1 : 0;
        return count;
    }
};

TEST_F(ShareLinks, TheMessagesOwnLinkIsFoundByItsMessageIdElseOneIsCreated)
{
    struct Case {
        const char *name;
        // Compared with the "rfcId" of the listed links. A message without an id matches only a
        // link that has none either.
        std::optional<QString> smtpId;
        const char *listed;
        const char *expected;
        bool created;
    };
    // The wrong links are placed before the right one, so taking the first in the list would fail.
    // An answer that is an object instead of a list counts as no links and leads to a creation.
    const Case cases[] = {
        { "own link among the thread's", "<m1@x>",
            R"([{"rfcId": "<other@x>", "link": "https://share/other"}, {"rfcId": "<m1@x>", "link": "https://share/m1"}])",
            "https://share/m1", false },
        { "only another message's link", "<m1@x>", R"([{"rfcId": "<other@x>", "link": "https://share/other"}])",
            "https://share/new", true },
        { "no id matches a link without one", std::nullopt,
            R"([{"rfcId": "<other@x>", "link": "https://share/other"}, {"link": "https://share/bare"}])",
            "https://share/bare", false },
        { "no id never matches a link with one", std::nullopt, R"([{"rfcId": "<m1@x>", "link": "https://share/m1"}])",
            "https://share/new", true },
        { "an answer that is no list", "<m1@x>", R"({"links": []})", "https://share/new", true },
    };
    int expectedEvents = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServiceExpectation lookUp
            = service.expect("GET", "/service/v1/shares?type=message&thread=t1").reply(200, c.listed);
        std::optional<ServiceExpectation> create;
        if (c.created)
            create = service.expect("POST", "/service/v1/shares").reply(200, R"({"link": "https://share/new"})");
        // The double keeps its requests over all cases, so the creations of this case are the
        // difference from here.
        const std::size_t createdBefore = creations().size();

        Outcome<QString> outcome;
        await(store->shareLink(shared(c.smtpId)), outcome);
        EXPECT_EQ(outcome.values(), std::vector<QString>({ c.expected }));
        EXPECT_EQ(creations().size() - createdBefore, c.created ? 1u : 0u);
        if (c.created) {
            // A message without an id sends an empty string and does not leave the field out.
            EXPECT_EQ(creations().back().json.toObject().value("rfcId"), c.smtpId.value_or(""));
        }
        // Sharing counts once whether the link was found or created, so the total rises by one
        // with each case and ends at 5.
        EXPECT_EQ(shareEvents(), ++expectedEvents); // once per share, handed to the application
        // Checked inside the loop, so that a request that was expected but not made is reported
        // under its own case.
        EXPECT_TRUE(service.verify());
    }
}

TEST_F(ShareLinks, ACreatedLinkCarriesTheMessageAndBodyAndHistoryOnlyWhenPresent)
{
    // Allowed rather than expected, as both shares below look for links first and find an empty
    // list.
    service.allow("GET", "/service/v1/shares?type=message&thread=t1").reply(200, "[]");
    service.allow("POST", "/service/v1/shares").reply(200, R"({"link": "https://share/new"})");

    Outcome<QString> bare;
    await(store->shareLink(shared("<m1@x>")), bare);
    ASSERT_EQ(creations().size(), 1u);
    const QJsonObject body = creations().back().json.toObject();
    // Comparing the whole object also proves what is absent: there is no "body" or "history" key,
    // while the empty "cc" and "bcc" are sent as empty lists.
    EXPECT_EQ(body,
        (QJsonObject { { "type", "message" }, { "subject", "Subject of m1" }, { "from", "Me <me@gmail.example>" },
            { "to", QJsonArray { "you@example.com" } }, { "cc", QJsonArray() }, { "bcc", QJsonArray() },
            { "thread", "t1" }, { "rfcId", "<m1@x>" }, { "account", "g1" }, { "message", "m1" },
            { "internal", "2024-03-01T09:10:00.000Z" } }));

    Message full = shared("<m1@x>");
    full.body = "<p>Hello</p>";
    full.history = "<div class=\"gmail_extra\">Earlier</div>";
    Outcome<QString> withContent;
    await(store->shareLink(full), withContent);
    ASSERT_EQ(creations().size(), 2u);
    EXPECT_EQ(creations().back().json.toObject().value("body"), "<p>Hello</p>");
    EXPECT_EQ(creations().back().json.toObject().value("history"), "<div class=\"gmail_extra\">Earlier</div>");
}

TEST_F(ShareLinks, FailuresPassThroughAndALinkWithoutAddressIsNotFound)
{
    {
        ExpectLog logged(systemCategory, QStringLiteral("Status Code: 500"));
        service.expect("GET", "/service/v1/shares?type=message&thread=t1").reply(500, "{}");
        Outcome<QString> failed;
        await(store->shareLink(shared("<m1@x>")), failed);
        ASSERT_TRUE(failed.apiError());
        EXPECT_EQ(failed.apiError()->kind(), APIError::Case::serverError);
        // A failed lookup must not lead to a creation, because the message may already have a link
        // that could not be seen.
        EXPECT_TRUE(creations().empty());
    }
    // The entry matches by its id but has no link. That ends in notFound, and no new link is
    // created in its place.
    service.expect("GET", "/service/v1/shares?type=message&thread=t1").reply(200, R"([{"rfcId": "<m1@x>"}])");
    Outcome<QString> noAddress;
    await(store->shareLink(shared("<m1@x>")), noAddress);
    ASSERT_TRUE(noAddress.apiError());
    EXPECT_EQ(noAddress.apiError()->kind(), APIError::Case::notFound);

    // The service knows no links: 404 leads to the creation too.
    {
        // Unlike the 500 above, a 404 counts as an empty list. The client still logs it, which is
        // why the entry is expected.
        ExpectLog logged(systemCategory, QStringLiteral("Status Code: 404"));
        service.expect("GET", "/service/v1/shares?type=message&thread=t1").reply(404, "{}");
        service.expect("POST", "/service/v1/shares").reply(200, R"({"link": "https://share/new"})");
        Outcome<QString> created;
        await(store->shareLink(shared("<m1@x>")), created);
        EXPECT_EQ(created.values(), std::vector<QString>({ "https://share/new" }));
    }
    // Three shares were tried and only the last yielded a link, so only that one is counted as a
    // use.
    EXPECT_EQ(shareEvents(), 1);
}

} // namespace
