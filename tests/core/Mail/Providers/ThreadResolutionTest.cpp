// How fetched messages join their thread: superseded summaries and their
// stored messages dropped, placeholders of sent mail settled, the thread
// patched, and threads of mailboxes the service cannot see into trimmed or
// dropped and sent for repair; the save of what that gives keeps the commits
// applied meanwhile. Over a real store file, a thread store of the test's
// own, the service double (repairs) and a provider of the test's own that
// keeps the shared resolution and save.
#include "Mail/Providers/MailProvider.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Store/Cache.h"
#include "History/HistorySync.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/SingleEmitObservable.h"
#include "User/Account.h"

#include "support/Json.h"
#include "support/QueueWait.h"
#include "support/RemoteLogCapture.h"
#include "support/ScriptedRandom.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QJsonArray>

#include <future>
#include <thread>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A provider that resolves as every provider does and fetches nothing.
class ResolvingProvider : public MailProvider {
public:
    // The base gets "imap" whatever the account, so the mailbox rules seen in these tests follow
    // the type of the signed-in account: g1 and i1 behave differently through this same class.
    ResolvingProvider(QString accountId, Dependencies dependencies)
        : MailProvider(std::move(accountId), QStringLiteral("imap"), std::move(dependencies))
    {
    }
    // Fails the test if anything starts a batch; the tests call resolve(), batchSave() or a
    // message store's fetch themselves.
    void batch(const std::vector<Thread> &) override { ADD_FAILURE() << "batch() called"; }
    void tryResume() override { }
    void updateFetchLimit(bool) override { }
    // The hook runs to its end before the mailbox is handed over, so a change it makes lands after
    // the caller read its copy of the thread and before any content arrives. The thread asked for
    // is ignored: the answer is all of the mailbox.
    Observable<QList<Message>> fetchMessages(const Thread &) override
    {
        if (whileFetching)
            whileFetching();
        return SingleEmitObservable(mailbox);
    }
    // Single messages and attachments fail with a client error, so content can only come in
    // through the whole-thread fetch above.
    Observable<std::optional<Message>> fetch(const ThreadMessage &) override
    {
        return ImmediateErrorObservable<std::optional<Message>>(APIError::clientError());
    }
    Observable<APIDownload> fetch(const Attachment &) override
    {
        return ImmediateErrorObservable<APIDownload>(APIError::clientError());
    }

    // What the mailbox holds for any thread.
    QList<Message> mailbox;
    // Run while the mailbox is read; none: nothing.
    std::function<void()> whileFetching;
};

// One message as the mailbox returns it, cut down to what ties it to a summary: its own id, and
// the Message-ID that the summaries carry as rfcId.
struct Fetched {
    QString id;
    std::optional<QString> smtpId;
};

// The subject is made from the id so that a thread's subject later tells which message it was
// taken from. The minute sets the order of the dates and has to be a valid minute of an hour, 0 to
// 59.
Message resolvedMessage(const Fetched &fetched, const QString &threadId, const QString &accountId, int minute)
{
    Message message;
    message.id = fetched.id;
    message.smtpId = fetched.smtpId;
    message.threadId = threadId;
    message.accountId = accountId;
    message.subject = "Fetched " + fetched.id;
    message.date = QDateTime(QDate(2024, 3, 2), QTime(10, minute), Qt::UTC);
    return message;
}

// A row as it would lie in the store before a fetch. It belongs to thread "t" in any account, so
// rows of two mailboxes can differ in the account alone.
Message storedMessage(const QString &id, const QString &accountId)
{
    Message message;
    message.id = id;
    message.threadId = "t";
    message.accountId = accountId;
    return message;
}

// The summaries are the text of a JSON array. The subject and the date, a day before the fetched
// messages, are fixed, so "Stored subject" in a result means that no fetched message replaced it.
Thread makeThread(const QString &id, const QString &account, const char *summaries, const char *status = "meta")
{
    return Thread(
        QJsonObject { { "id", id }, { "account", account }, { "status", status }, { "subject", "Stored subject" },
            { "internal", "2024-03-01T09:00:00.000Z" }, { "messages", jsonArray(summaries) } });
}

// The order is kept, so a comparison with an expected list also checks the order of the summaries.
QStringList idsOf(const QList<ThreadMessage> &summaries)
{
    QStringList ids;
    for (const ThreadMessage &summary : summaries)
        ids.append(summary.id);
    return ids;
}

QStringList idsOf(const QList<Message> &messages)
{
    QStringList ids;
    for (const Message &message : messages)
        ids.append(message.id);
    return ids;
}

// The thread store under test and the providers share one cache, so what one side writes the other
// reads back. The store's events are gathered in lists that a mutex guards, since tests also run
// commits on threads of their own.
class ThreadResolutionTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        // The tests pick a mailbox kind by naming one of these account ids. With the results in
        // the table below, i1, c1 and o1 lose summaries that were not fetched, while g1 and u1
        // keep them.
        signIn(R"({"id": "u", "accounts": [
            {"id": "g1", "type": "google", "email": "me@gmail.example"},
            {"id": "c1", "type": "icloud", "email": "me@icloud.example"},
            {"id": "o1", "type": "microsoft", "email": "me@outlook.example"},
            {"id": "i1", "type": "imap", "email": "me@imap.example"},
            {"id": "u1", "type": "unknown", "email": "me@other.example"},
            {"id": "al1", "type": "alias", "email": "alias@gmail.example", "account": "g1"}]})");
        threads = ThreadStore::create(ThreadStore::Dependencies {
            .api = API::create(),
            .cache = &Cache::sharedInstance(),
            .realtime = nullptr,
            .messageStore = &MessageStore::instance(),
            .queries = &APIQueryStore::instance(),
            .resolve = {},
        });
        threads->setRunning(true); // its own passes are not under test
        // Only deletions and single updates are recorded; other actions pass by. The callback
        // holds a bare pointer to the fixture, so the subscription must end before the fixture
        // does.
        events = threads->subscribe([this](const ThreadStore::StoreAction &action) {
            std::lock_guard lock(mutex);
            if (action.kind() == ThreadStore::StoreAction::Case::deleted)
                deletedEvents.append(action.model()->id);
            else if (action.kind() == ThreadStore::StoreAction::Case::single)
                singleEvents.append(action.model()->id);
        });
    }
    // The subscription goes first, so that nothing emitted while the store is disposed or the user
    // signed out reaches the recorded lists. The base fixture is torn down last, mirroring
    // SetUp().
    void TearDown() override
    {
        events.dispose();
        threads->dispose();
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    // The lambda holds its own reference to the store, which keeps it alive as long as the
    // provider. Tests that need to step into a save fill in further dependencies and build their
    // provider themselves.
    std::shared_ptr<ResolvingProvider> provider(const QString &accountId)
    {
        MailProvider::Dependencies dependencies;
        dependencies.cache = &Cache::sharedInstance();
        dependencies.threadStore = [store = threads] { return store; };
        return std::make_shared<ResolvingProvider>(accountId, dependencies);
    }

    // Any entity other than "Message" is read as threads. The ids are sorted because the order of
    // rows does not matter here. Ids are not made unique: a message "e1" in two accounts is listed
    // twice, which the table test relies on.
    static QStringList stored(const QString &entity)
    {
        QStringList ids;
        if (entity == "Message") {
            for (const Message &message : Cache::sharedInstance().fetchAll<Message>(Query { .entity = entity }))
                ids.append(message.id);
        } else {
            for (const Thread &thread : Cache::sharedInstance().fetchAll<Thread>(Query { .entity = entity }))
                ids.append(thread.id);
        }
        ids.sort();
        return ids;
    }

    // Returns a copy made under the lock, so the caller can compare it while events may still come
    // in.
    QStringList deleted()
    {
        std::lock_guard lock(mutex);
        return deletedEvents;
    }

    std::shared_ptr<ThreadStore> threads;
    Disposable events;
    // Guards the two lists below, which the subscription fills on whichever thread emits.
    std::mutex mutex;
    QStringList deletedEvents;
    QStringList singleEvents;
};

// Each case stores some rows, calls resolve() alone and checks both what it returns and what it
// did to the store. As batchSave() is not called, fetched messages are returned but not stored: in
// the second case "p" is removed and "x" is not yet there.
TEST_F(ThreadResolutionTest, FetchedMessagesJoinTheirThreadAsTheMailboxKindAsks)
{
    struct Case {
        const char *name;
        QString account;
        const char *summaries;
        std::vector<Fetched> fetched;
        QStringList storedMessages; // of the account, before
        // A row with id "t" takes the place of the default stored copy of the thread; other ids
        // are stored beside it.
        std::vector<std::pair<QString, const char *>> storedThreads; // id, summaries
        // Expected.
        std::optional<QStringList> summariesAfter; // none: nothing comes back
        const char *status;
        const char *subject;
        // The messages that resolve() returns, in order, as opposed to the rows found in the store
        // afterwards, which are compared sorted and without the other mailbox's "e1".
        QStringList messagesAfter;
        QStringList storedMessagesAfter;
        QStringList storedThreadsAfter;
        QStringList deletedEvents;
        // How many repair requests thread "t" must cause: one where summaries were trimmed or the
        // thread dropped, otherwise none.
        int repairs;
    };
    // Two cases traced. In the first, e1 and e2 share <r@x>; e2 is later, so e1 leaves both the
    // summaries and the store, and {e1, e2, other} becomes {e2, other}. In the first IMAP case
    // nothing is fetched: r1 is resolved and s1 stale, so both stay, while m1 is neither and is
    // trimmed, with one repair. The Office 365 case has no resolved summary at all, so its stale
    // s1 does not save the thread.
    const Case cases[] = {
        { "a later summary of one Message-ID supersedes the earlier", "g1",
            R"([{"id": "e1", "rfcId": "<r@x>"}, {"id": "e2", "rfcId": "<r@x>"}])",
            { { "e1", "<r@x>" }, { "e2", "<r@x>" } }, { "e1", "e2", "other" }, {}, QStringList { "e2" }, "resolved",
            "Fetched e2", { "e2" }, { "e2", "other" }, { "t" }, {}, 0 },
        { "a summary known only by its fetched Message-ID supersedes one that carries it", "g1",
            R"([{"id": "p", "rfcId": "<r@x>", "internal": "2024-03-01T08:00:00Z"}, {"id": "x"}])", { { "x", "<r@x>" } },
            { "p" }, {}, QStringList { "x" }, "resolved", "Fetched x", { "x" }, {}, { "t" }, {}, 0 },
        { "a placeholder meets its sent message", "g1",
            R"([{"id": "<s@x>", "optimistic": true, "sent": true}, {"id": "g-1"}])", { { "g-1", "<s@x>" } },
            { "<s@x>" }, {}, QStringList { "g-1" }, "resolved", "Fetched g-1", { "g-1" }, {}, { "t" }, {}, 0 },
        { "a placeholder whose message is not fetched stays", "g1",
            R"([{"id": "<z@x>", "optimistic": true, "status": "resolved"}, {"id": "g-1"}])", { { "g-1", "<s@x>" } },
            { "<z@x>" }, {}, QStringList { "<z@x>", "g-1" }, "resolved", "Fetched g-1", { "g-1" }, { "<z@x>" }, { "t" },
            {}, 0 },
        { "a sent message's stand-in thread goes", "g1", R"([{"id": "m1", "sent": true}])", { { "m1", "<s1@x>" } }, {},
            { { "<s1@x>", R"([{"id": "<s1@x>", "rfcId": "<s1@x>", "sent": true}])" } }, QStringList { "m1" },
            "resolved", "Fetched m1", { "m1" }, {}, { "t" }, { "<s1@x>" }, 0 },
        { "an older copy of a sent message: the thread itself is announced gone and stored again", "g1",
            R"([{"id": "m1", "sent": true}])", { { "m1", "<s1@x>" } }, {},
            { { "t-old", R"([{"id": "m0", "rfcId": "<s1@x>"}])" } }, QStringList { "m1" }, "resolved", "Fetched m1",
            { "m1" }, {}, { "t-old" }, { "t" }, 0 },
        { "a sent message found as the thread itself deletes nothing", "g1", R"([{"id": "m1", "sent": true}])",
            { { "m1", "<s1@x>" } }, {}, { { "t", R"([{"id": "m1", "rfcId": "<s1@x>", "sent": true}])" } },
            QStringList { "m1" }, "resolved", "Fetched m1", { "m1" }, {}, { "t" }, {}, 0 },
        { "IMAP: unfetched summaries are trimmed beside fetched ones", "i1",
            R"([{"id": "r1", "status": "resolved"}, {"id": "m1"}, {"id": "s1", "status": "stale"}])", {}, {}, {},
            QStringList { "r1", "s1" }, "resolved", "Stored subject", {}, {}, { "t" }, {}, 1 },
        { "iCloud: the same", "c1", R"([{"id": "r1", "status": "resolved"}, {"id": "m1"}])", { { "x9", "<x9@x>" } }, {},
            {}, QStringList { "r1" }, "resolved", "Fetched x9", { "x9" }, {}, { "t" }, {}, 1 },
        { "IMAP: nothing fetched drops the thread", "i1", R"([{"id": "m1"}])", {}, {}, {}, std::nullopt, nullptr,
            nullptr, {}, {}, {}, {}, 1 },
        { "Office 365: the same", "o1", R"([{"id": "m1"}, {"id": "s1", "status": "stale"}])", {}, {}, {}, std::nullopt,
            nullptr, nullptr, {}, {}, {}, {}, 1 },
        { "Gmail: left unresolved with its subject", "g1", R"([{"id": "m1"}, {"id": "m2"}])", { { "m2", "<m2@x>" } },
            {}, {}, QStringList { "m1", "m2" }, "meta", "Fetched m2", { "m2" }, {}, { "t" }, {}, 0 },
        { "an empty fetch keeps the stored subject", "g1", R"([{"id": "m1"}])", {}, {}, {}, QStringList { "m1" },
            "meta", "Stored subject", {}, {}, { "t" }, {}, 0 },
        { "an unknown mailbox's threads are left as patched", "u1", R"([{"id": "m1"}])", {}, {}, {},
            QStringList { "m1" }, "meta", "Stored subject", {}, {}, { "t" }, {}, 0 },
        // The fetched content fills the first of each; the copies stay.
        { "summaries listed twice under one id stay", "g1",
            R"([{"id": "a", "rfcId": "<a@x>", "internal": "2024-03-01T08:00:00Z"},
                {"id": "a", "rfcId": "<a@x>", "internal": "2024-03-01T08:00:00Z"},
                {"id": "b", "internal": "2024-03-01T08:30:00Z"}, {"id": "b", "internal": "2024-03-01T08:30:00Z"}])",
            { { "a", "<a@x>" }, { "b", "<b@x>" } }, { "a" }, {}, QStringList { "a", "b", "a", "b" }, "meta",
            "Fetched b", { "a", "b" }, { "a" }, { "t" }, {}, 0 },
        { "empty Message-IDs tie nothing together", "g1",
            R"([{"id": "a", "rfcId": ""}, {"id": "b", "rfcId": ""}, {"id": "c"}])",
            { { "a", "" }, { "b", "" }, { "c", "" } }, { "a", "b" }, {}, QStringList { "a", "b", "c" }, "resolved",
            "Fetched c", { "a", "b", "c" }, { "a", "b" }, { "t" }, {}, 0 },
        { "a message of another thread is kept but adds no summary", "g1", R"([{"id": "m1"}])",
            { { "m1", "<m1@x>" }, { "elsewhere", "<e@x>" } }, {}, {}, QStringList { "m1" }, "resolved",
            "Fetched elsewhere", { "m1", "elsewhere" }, {}, { "t" }, {}, 0 },
        { "a thread without summaries", "g1", "[]", {}, {}, {}, QStringList {}, "resolved", "Stored subject", {}, {},
            { "t" }, {}, 0 },
    };
    // Adds up over the cases because the service double counts requests over the whole test; the
    // check after the loop then also catches a repair sent by a case that expects none.
    int repairs = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from empty tables, since the cases reuse the ids "t", "m1" and "e1".
        // The recorded deletions are cleared after this, just before the case's own rows go in.
        ASSERT_TRUE(Cache::sharedInstance().delete_(Query { .entity = "Thread" }));
        ASSERT_TRUE(Cache::sharedInstance().delete_(Query { .entity = "Message" }));
        {
            std::lock_guard lock(mutex);
            deletedEvents.clear();
        }
        // This is the copy handed to resolve(). It is always built from the case's own summaries,
        // even when the stored row of "t" is replaced below, so the two can differ.
        const Thread thread = makeThread("t", c.account, c.summaries);
        // The thread itself is placed first so that the loop can swap it through front() when the
        // case brings its own row for "t".
        std::vector<Thread> threadRows { thread };
        for (const auto &[id, summaries] : c.storedThreads) {
            if (id != "t")
                threadRows.push_back(makeThread(id, c.account, summaries));
            else
                threadRows.front() = makeThread(id, c.account, summaries);
        }
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(threadRows));
        std::vector<Message> messageRows;
        for (const QString &id : c.storedMessages)
            messageRows.push_back(storedMessage(id, c.account));
        // A message of the same id in another mailbox is never touched.
        messageRows.push_back(storedMessage("e1", "c1"));
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(messageRows));
        QList<Message> fetched;
        // The position in the list becomes the minute, so messages are dated in the order they are
        // written in the table: the first at 10:00, the second at 10:01.
        for (std::size_t i = 0; i < c.fetched.size(); ++i)
            fetched.append(resolvedMessage(c.fetched[i], "t", c.account, int(i)));
        std::optional<ServiceExpectation> repair;
        // The expectation is set up before resolve() runs, because the request can go out as soon
        // as the thread is trimmed or dropped.
        if (c.repairs)
            repair = service.expect("POST", "/service/v2/threads/t/repair").reply(200, "{}").times(c.repairs);
        // A flag of false means that the fetch of "t" is under way and still valid; true would
        // make resolve() give nothing, as the overtaken-fetch test shows. "other" is there to
        // prove that only the resolved thread's entry is touched.
        threads->setOngoingFetches({ { "t", false }, { "other", true } });

        const MailProvider::Resolution result = provider(c.account)->resolve(thread, fetched);
        QStringList storedMessages = stored("Message");
        // Takes away one "e1" only. In the first case the store holds two before the call, g1's
        // and c1's; if g1's were wrongly kept, one would be left over and the comparison below
        // would fail.
        storedMessages.removeOne("e1"); // the other mailbox's, checked below
        if (!c.summariesAfter) {
            EXPECT_TRUE(result.threads.empty());
            EXPECT_TRUE(result.messages.isEmpty());
            // The default is true, so this fails both when the entry was removed and when it was
            // changed.
            EXPECT_EQ(threads->ongoingFetches().value("t", true), false); // left as it was
        } else {
            // Must stop here on a wrong size, since front() on an empty list is undefined. An
            // ASSERT leaves the whole test, so the remaining cases are not run after it.
            ASSERT_EQ(result.threads.size(), 1u);
            const Thread &resolved = result.threads.front();
            EXPECT_EQ(idsOf(resolved.messages), *c.summariesAfter);
            EXPECT_EQ(rawValue(resolved.status), c.status);
            EXPECT_EQ(resolved.subject, c.subject);
            EXPECT_EQ(idsOf(result.messages), c.messagesAfter);
            // A fetch that was resolved has its flag removed, in contrast to a dropped thread,
            // where it stays.
            EXPECT_FALSE(threads->ongoingFetches().contains("t"));
        }
        EXPECT_TRUE(threads->ongoingFetches().value("other")); // another thread's flag kept
        EXPECT_EQ(storedMessages, c.storedMessagesAfter);
        EXPECT_TRUE(stored("Message").contains("e1"));
        EXPECT_EQ(stored("Thread"), c.storedThreadsAfter);
        EXPECT_EQ(deleted(), c.deletedEvents);
        repairs += c.repairs;
        if (repair) {
            // The repair goes out asynchronously, so the call count is waited for before the
            // service's expectations are verified.
            ASSERT_TRUE(waitFor([&] { return repair->calls() == c.repairs; }));
        }
        EXPECT_TRUE(service.verify());
    }
    // Equals the sum of the repairs column; a single stray request in any case breaks it.
    EXPECT_EQ(service.requestCount(), repairs);
}

// The flag true for "t" marks a fetch that a newer one has overtaken. Although m1 was fetched and
// would otherwise resolve the thread, resolve() returns nothing, leaves the flag and both stored
// rows alone and sends no repair.
TEST_F(ThreadResolutionTest, AnOvertakenFetchChangesNothing)
{
    const Thread thread = makeThread("t", "i1", R"([{"id": "m1"}])");
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { thread }));
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Message> { storedMessage("m1", "i1") }));
    threads->setOngoingFetches({ { "t", true } });
    const MailProvider::Resolution result
        = provider("i1")->resolve(thread, { resolvedMessage({ "m1", "<m1@x>" }, "t", "i1", 0) });
    EXPECT_TRUE(result.threads.empty());
    EXPECT_TRUE(result.messages.isEmpty());
    // The whole map is compared, so neither a changed flag nor an added entry passes.
    EXPECT_EQ(threads->ongoingFetches(), (QMap<QString, bool> { { "t", true } }));
    EXPECT_EQ(stored("Thread"), QStringList({ "t" }));
    EXPECT_EQ(stored("Message"), QStringList({ "m1" }));
    EXPECT_EQ(service.requestCount(), 0);
}

// The mailbox kind is looked up through the signed-in user. The same i1 thread with nothing
// fetched is dropped when the account is known, but comes back unresolved, with status meta, when
// nobody is signed in.
TEST_F(ThreadResolutionTest, WithNobodySignedInTheMailboxRuleIsSkippedAndTheLogIsSampled)
{
    // Installed before the first resolve() so that each sampling draw of the test comes from the
    // seeded source.
    ScriptedRandom::install(ScriptedRandom::Fallback::Seeded); // the sampling, repeatable
    RemoteLogCapture remote;
    const Thread thread = makeThread("t", "i1", R"([{"id": "m1"}])");
    signIn(nullptr);
    const MailProvider::Resolution skipped = provider("i1")->resolve(thread, {});
    ASSERT_EQ(skipped.threads.size(), 1u);
    EXPECT_EQ(skipped.threads.front().status, ThreadStatus::meta);

    // Signed in, the rule applies; its log record is sampled (about one in
    // ten), so it is looked for over many threads.
    signIn(R"({"id": "u", "accounts": [{"id": "i1", "type": "imap", "email": "me@imap.example"}]})");
    // Allowed for any thread and any number of calls, as each of the 60 threads asks for its own
    // repair.
    service.allow("POST", "/service/v2/threads/*").reply(200, "{}");
    for (int i = 0; i < 60; ++i) {
        const Thread each = makeThread("t" + QString::number(i), "i1", R"([{"id": "m1"}])");
        EXPECT_TRUE(provider("i1")->resolve(each, {}).threads.empty());
    }
    ASSERT_TRUE(waitFor([&] { return service.requestCount() == 60; }));
    const auto logs = remote.logsWithMessage("Patched thread did not have any resolved messages. Deleting Threads.");
    // At one in ten, about six of the 60 records are expected. With independent draws the chance
    // of none at all is about 0.2 percent (0.9 to the power 60), and the seed makes the outcome
    // repeat. The upper bound shows that records are in fact left out.
    EXPECT_GT(logs.size(), 0u);
    EXPECT_LT(logs.size(), 60u);
    for (const QJsonObject &log : logs) {
        EXPECT_EQ(log.value("account"), "i1");
        EXPECT_EQ(log.value("properties").toObject().value("type"), "imap");
    }
}

} // namespace

namespace {

// Runs the whole path: the message store finds no stored messages, asks the provider for the
// mailbox, and the content is resolved, saved and given back. A second fetch then shows that the
// stored copy is enough.
TEST_F(ThreadResolutionTest, AThreadWithNothingStoredIsFetchedResolvedAndStoredThroughTheMessageStore)
{
    const Thread thread = makeThread("t", "g1", R"([{"id": "m1"}, {"id": "m2"}])");
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { thread }));
    const auto mailbox = provider("g1");
    // The mailbox lists the later message first on purpose: m2 is dated 10:30 and m1 10:10. The
    // fetch must return them as m1, m2, while the subject stored below is that of m1, the last one
    // listed.
    mailbox->mailbox
        = { resolvedMessage({ "m2", "<m2@x>" }, "t", "g1", 30), resolvedMessage({ "m1", "<m1@x>" }, "t", "g1", 10) };
    // A message store of the test's own, so that the provider factory set here does not stay
    // behind in the shared one.
    const std::shared_ptr<MessageStore> messages
        = MessageStore::create({ .api = API::create(), .cache = &Cache::sharedInstance(), .currentTeam = {} });
    messages->setProviderFactory([mailbox](const std::shared_ptr<Account> &) { return mailbox; });

    const BlockingResult<QList<Message>> result = messages->fetch(thread).blockingWait();
    // Exactly one value is emitted; values.front() depends on it.
    ASSERT_EQ(result.values.size(), 1u);
    EXPECT_EQ(idsOf(result.values.front()), QStringList({ "m1", "m2" }));
    EXPECT_EQ(stored("Message"), QStringList({ "m1", "m2" }));
    const std::optional<Thread> storedThread = Cache::sharedInstance().fetchSingle<Thread>(
        Query { .entity = "Thread", .parameters = QueryParameters { { "id", "t" } } });
    ASSERT_TRUE(storedThread);
    EXPECT_EQ(storedThread->status, ThreadStatus::resolved);
    EXPECT_EQ(storedThread->subject, "Fetched m1");
    std::lock_guard lock(mutex);
    // Storing the fetched thread announces it once, as a single update.
    EXPECT_EQ(singleEvents, QStringList({ "t" }));

    // Asked again, the thread comes from the store alone.
    mailbox->mailbox.clear();
    const BlockingResult<QList<Message>> again = messages->fetch(thread).blockingWait();
    ASSERT_EQ(again.values.size(), 1u);
    EXPECT_EQ(idsOf(again.values.front()), QStringList({ "m1", "m2" }));
    messages->dispose();
}

} // namespace

namespace {

// A commit applied to a thread whose content a provider's batch fetched from
// a copy read before: applied before the save, or while the save holds the
// thread store's write lock (between its read of the pending commits and its
// write). Either way the commit's change stays, beside the fetched content.
TEST_F(ThreadResolutionTest, ACommitAppliedWhileABatchSavesTheThreadIsKept)
{
    // The first moment lies after resolve() has joined the content and before batchSave() begins;
    // the second lies inside batchSave(), where the pending commits are read.
    enum class When { beforeTheSave, duringTheSave };
    struct Case {
        const char *name;
        HTTPMethod method;
        const char *params; // none: no params
        When when;
        std::function<void(const std::optional<Thread> &)> check;
    };
    // The box can only come from the commit, the status and subject only from the fetched content,
    // for the stored row began as inbox, meta and "Stored subject". Losing either side fails the
    // check.
    const auto archived = [](const std::optional<Thread> &thread) {
        ASSERT_TRUE(thread);
        EXPECT_EQ(thread->box, Box::archive);
        EXPECT_EQ(thread->status, ThreadStatus::resolved);
        EXPECT_EQ(thread->subject, "Fetched m1");
    };
    // The commit sets the read flag inside the summary that the fetched content also fills, so the
    // two must be merged within one message and not just within the thread. The box shows that the
    // patch changed nothing else.
    const auto read = [](const std::optional<Thread> &thread) {
        ASSERT_TRUE(thread);
        ASSERT_EQ(thread->messages.size(), 1);
        EXPECT_TRUE(thread->messages[0].read);
        EXPECT_EQ(thread->messages[0].status, ThreadStatus::resolved);
        EXPECT_EQ(thread->box, Box::inbox);
    };
    // A deletion has to win: the save holds a full copy of the thread and must not store it again.
    const auto gone = [](const std::optional<Thread> &thread) { EXPECT_FALSE(thread); };
    const Case cases[] = {
        { "a move before the save", HTTPMethod::patch, R"({"box": "archive"})", When::beforeTheSave, archived },
        { "a move during the save", HTTPMethod::patch, R"({"box": "archive"})", When::duringTheSave, archived },
        { "a read flag before the save", HTTPMethod::patch, R"({"messages": [{"id": "m1", "read": true}]})",
            When::beforeTheSave, read },
        { "a read flag during the save", HTTPMethod::patch, R"({"messages": [{"id": "m1", "read": true}]})",
            When::duringTheSave, read },
        { "a deletion before the save", HTTPMethod::delete_, nullptr, When::beforeTheSave, gone },
        { "a deletion during the save", HTTPMethod::delete_, nullptr, When::duringTheSave, gone },
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a thread of its own, t1 to t6. The commits are stored as waiting and never
        // marked delivered here, so a reused id would lay an earlier case's commit over a later
        // thread.
        const QString id = "t" + QString::number(++number);
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(
            std::vector<Thread> { Thread(QJsonObject { { "id", id }, { "account", "g1" }, { "box", "inbox" },
                { "status", "meta" }, { "subject", "Stored subject" }, { "internal", "2024-03-01T09:00:00.000Z" },
                { "messages", jsonArray(R"([{"id": "m1", "rfcId": "<m1@x>", "read": false}])") } }) }));
        // Read before the commit exists. resolve() works from this copy, so what it returns still
        // has the old box and read flag, and the save has to bring the change in.
        const std::optional<Thread> before = threads->fetchThread(id);
        ASSERT_TRUE(before);

        Commit commit;
        commit.method = c.method;
        commit.resourceType = ResourceType::Thread;
        commit.resourceId = id;
        if (c.params)
            commit.params = jsonObject(c.params);
        // As the commit store does: stored as waiting, then applied.
        const auto enqueue = [&] { EXPECT_TRUE(Cache::sharedInstance().save(commit)); };
        // Waits until the thread store has carried out the commit, which must report success
        // exactly once.
        const auto apply = [&] {
            const BlockingResult<bool> applied = threads->execute(commit).blockingWait();
            EXPECT_EQ(applied.values, std::vector<bool> { true });
        };

        // The threads and hooks of a case share these locals by reference, so the committer has to
        // be joined before the loop body ends; destroying a joinable std::thread also terminates
        // the program.
        std::thread committer;
        std::promise<bool> started; // true when the commit found the write lock taken
        std::future<bool> startedCommit = started.get_future();
        MailProvider::Dependencies dependencies;
        dependencies.cache = &Cache::sharedInstance();
        dependencies.threadStore = [store = threads] { return store; };
        // This hook places the commit at the narrowest point. The list is read first and the
        // commit made after it, so the save goes on with a list that lacks the commit and must not
        // overwrite it.
        dependencies.pendingCommits = [&](const QStringList &ids) {
            const QHash<QString, std::vector<Commit>> pending = CommitStore::instance().fetchUnresolvedCommits(ids);
            if (c.when == When::duringTheSave) {
                // The commit needs another thread: the saving one may hold the write lock and
                // still has to return from this hook before it can write.
                committer = std::thread([&] {
                    enqueue();
                    // A failed try_lock tells that the save holds the lock. If it succeeds, the
                    // lock is given back at once so that applying the commit can take it.
                    const bool locked = !threads->writeLock().try_lock();
                    if (!locked)
                        threads->writeLock().unlock();
                    // With the lock taken, the signal has to come before apply(): that waits for
                    // the save, and the save waits in this hook for the signal. Sent afterwards,
                    // both would stand still until the deadline.
                    if (locked)
                        started.set_value(true); // it waits for the save to finish
                    apply();
                    // With the lock free, the signal comes only once the commit is applied, so the
                    // save's write is sure to follow it and would show if it overwrote the change.
                    if (!locked)
                        started.set_value(false);
                });
                // Either the commit is through, or it waits on the lock.
                EXPECT_EQ(startedCommit.wait_for(eventDeadline), std::future_status::ready);
            }
            return pending;
        };
        // A provider for this case alone, because its hook refers to the case's own commit,
        // promise and thread.
        const auto saving = std::make_shared<ResolvingProvider>("g1", dependencies);
        const MailProvider::Resolution resolution
            = saving->resolve(*before, { resolvedMessage({ "m1", "<m1@x>" }, id, "g1", 0) });
        ASSERT_EQ(resolution.threads.size(), 1u);
        // Here the commit is both waiting in the store and applied to the stored thread before the
        // save reads anything.
        if (c.when == When::beforeTheSave) {
            enqueue();
            apply();
        }
        saving->batchSave(resolution);
        // A commit held up by the lock finishes only after batchSave() returns. Without the join,
        // the check below could read the thread before the change is in.
        if (committer.joinable())
            committer.join();

        c.check(threads->fetchThread(id));
        EXPECT_TRUE(stored("Message").contains("m1")); // the content is stored all the same
    }
}

} // namespace

namespace {

// A change that lands on a thread while its content is fetched from a copy
// read before: a commit applied and then delivered (so no longer waiting to
// be laid over), or a history merge that brings a second message. It lands
// during the fetch, or between the join of the fetched content and its write
// (the provider's seam starts it on another thread, and holds the join until
// it is through or waits on the thread store's write lock). Either way the
// stored thread has both the change and the fetched content.
TEST_F(ThreadResolutionTest, AChangeLandingWhileAThreadsContentIsFetchedStaysBesideTheContent)
{
    enum class When { duringTheFetch, beforeTheSave };
    // The change is a function of the thread id, since the writers are built once, before each
    // case gets its id.
    struct Case {
        const char *name;
        When when;
        std::function<void(const QString &id)> write;
        std::function<void(const Thread &)> check;
    };
    // Builds a writer for a commit with these params. Only the pointer is kept, so the text has to
    // outlive the writer, as the string literals below do.
    const auto delivered = [this](const char *params) {
        return [this, params](const QString &id) {
            Commit commit;
            commit.method = HTTPMethod::patch;
            commit.resourceType = ResourceType::Thread;
            commit.resourceId = id;
            commit.params = jsonObject(params);
            // As the commit queue does: stored as waiting, applied, delivered.
            CommitStore::instance().save(commit);
            EXPECT_EQ(threads->execute(commit).blockingWait().values, std::vector<bool> { true });
            // Once complete, the commit is no longer among the unresolved ones the save looks up.
            // The change then survives only if the save takes it from the stored thread.
            commit.status = CommitStatus::Complete;
            CommitStore::instance().save(commit);
        };
    };
    // The merged copy has m1 and m2, while the fetch began from a copy with m1 alone. A save that
    // simply wrote its own summaries would lose m2.
    const auto merged = [this](const QString &id) {
        // The service's newer copy: a second message came.
        HistorySync::resolve(
            { Thread(QJsonObject { { "id", id }, { "account", "g1" }, { "box", "inbox" }, { "status", "meta" },
                { "internal", "2024-03-02T11:00:00.000Z" }, { "sort", "2024-03-02T11:00:00.000Z" },
                { "messages", jsonArray(R"([{"id": "m1", "rfcId": "<m1@x>", "read": false,
                                      "internal": "2024-03-01T09:00:00.000Z"},
                                     {"id": "m2", "rfcId": "<m2@x>", "internal": "2024-03-02T11:00:00.000Z"}])") } }) },
            *threads, CommitStore::instance());
    };
    // The part shared by the checks below. An ASSERT in here leaves only this lambda and its
    // caller goes on, which is why the callers check the size again before they index the
    // messages.
    const auto fetched = [](const Thread &thread) {
        ASSERT_FALSE(thread.messages.isEmpty());
        EXPECT_EQ(thread.messages[0].id, "m1");
        EXPECT_EQ(thread.messages[0].status, ThreadStatus::resolved);
        EXPECT_EQ(thread.subject, "Fetched m1");
    };
    const auto archived = [fetched](const Thread &thread) {
        fetched(thread);
        EXPECT_EQ(thread.box, Box::archive);
        EXPECT_EQ(thread.status, ThreadStatus::resolved);
    };
    const auto read = [fetched](const Thread &thread) {
        fetched(thread);
        ASSERT_EQ(thread.messages.size(), 1);
        EXPECT_TRUE(thread.messages[0].read);
        EXPECT_EQ(thread.status, ThreadStatus::resolved);
    };
    // The fetch filled m1 only, so m2 has to stay meta. If the thread took over the status
    // resolved from the joined copy, it would pass as complete while m2 has no content.
    const auto twoMessages = [fetched](const Thread &thread) {
        fetched(thread);
        ASSERT_EQ(idsOf(thread.messages), QStringList({ "m1", "m2" }));
        EXPECT_EQ(thread.messages[1].status, ThreadStatus::meta);
        // The new message is still to be fetched.
        EXPECT_NE(thread.status, ThreadStatus::resolved);
    };
    // Each of the three changes is run at both moments: a move of the thread, a flag inside a
    // summary, and a new summary.
    const Case cases[] = {
        { "a move delivered during the fetch", When::duringTheFetch, delivered(R"({"box": "archive"})"), archived },
        { "a move delivered before the save", When::beforeTheSave, delivered(R"({"box": "archive"})"), archived },
        { "a read flag delivered during the fetch", When::duringTheFetch,
            delivered(R"({"messages": [{"id": "m1", "read": true}]})"), read },
        { "a read flag delivered before the save", When::beforeTheSave,
            delivered(R"({"messages": [{"id": "m1", "read": true}]})"), read },
        { "a history merge during the fetch", When::duringTheFetch, merged, twoMessages },
        { "a history merge before the save", When::beforeTheSave, merged, twoMessages },
    };

    // One provider serves all the cases, so its hooks read the running case and its thread id from
    // these variables. Both must be set before the fetch starts.
    std::thread writer;
    const Case *current = nullptr;
    QString id;
    MailProvider::Dependencies dependencies;
    dependencies.cache = &Cache::sharedInstance();
    dependencies.threadStore = [store = threads] { return store; };
    dependencies.pendingCommits
        = [](const QStringList &ids) { return CommitStore::instance().fetchUnresolvedCommits(ids); };
    // Called between the join of the content and its write. Cases that make their change during
    // the fetch pass through without doing anything.
    dependencies.beforeSave = [&] {
        if (current->when != When::beforeTheSave)
            return;
        // Shared with the writer thread, which may still be running when this hook has returned;
        // the write function and the id are copied into it for the same reason.
        const auto begun = std::make_shared<std::promise<void>>();
        std::future<void> started = begun->get_future();
        writer = std::thread([this, begun, write = current->write, id] {
            // Held back while the save holds the write lock; through at once
            // when nothing holds it.
            const bool held = !threads->writeLock().try_lock();
            if (!held)
                threads->writeLock().unlock();
            // As in the test before, a writer that would wait on the lock signals first, and one
            // that finds it free signals after its change is stored. In both cases the join goes
            // on to its write only with the change at the chosen point.
            if (held)
                begun->set_value();
            write(id);
            if (!held)
                begun->set_value();
        });
        // The wait has a limit, so a writer that never reports fails the test instead of hanging
        // it.
        EXPECT_EQ(started.wait_for(eventDeadline), std::future_status::ready);
    };
    const auto mailbox = std::make_shared<ResolvingProvider>("g1", dependencies);
    mailbox->setRunning(true); // a history merge runs the providers: no pass here
    // The change is made on the fetching thread and is complete before the mailbox answers.
    mailbox->whileFetching = [&] {
        if (current->when == When::duringTheFetch)
            current->write(id);
    };
    // The shared message store is used here, the same one the fixture's thread store was created
    // with.
    MessageStore::instance().setProviderFactory([mailbox](const std::shared_ptr<Account> &) { return mailbox; });

    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        current = &c;
        id = "t" + QString::number(++number);
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(
            std::vector<Thread> { Thread(QJsonObject { { "id", id }, { "account", "g1" }, { "box", "inbox" },
                { "status", "meta" }, { "subject", "Stored subject" }, { "internal", "2024-03-01T09:00:00.000Z" },
                { "messages", jsonArray(R"([{"id": "m1", "rfcId": "<m1@x>", "read": false,
                    "internal": "2024-03-01T09:00:00.000Z"}])") } }) }));
        // The copy the fetch starts from, already out of date by the time its content is written.
        const std::optional<Thread> before = threads->fetchThread(id);
        ASSERT_TRUE(before);
        // The mailbox returns m1 only, even in the merge cases, so m2 is known to the thread but
        // has no content.
        mailbox->mailbox = { resolvedMessage({ "m1", "<m1@x>" }, id, "g1", 0) };

        const BlockingResult<QList<Message>> result = MessageStore::instance().fetch(*before).blockingWait();
        // Lets a writer that was held up by the lock finish before the stored thread is read. It
        // also leaves the variable free for the next case, as assigning to a joinable std::thread
        // terminates the program.
        if (writer.joinable())
            writer.join();

        ASSERT_EQ(result.values.size(), 1u);
        EXPECT_EQ(idsOf(result.values.front()), QStringList({ "m1" }));
        // Read again from the store, since the fetch result holds messages only and the change is
        // on the thread.
        const std::optional<Thread> after = threads->fetchThread(id);
        ASSERT_TRUE(after);
        c.check(*after);
        // Every case fetches a message with the id "m1", so the row of this case must not be there
        // when the next one fetches.
        ASSERT_TRUE(Cache::sharedInstance().delete_(Query { .entity = "Message" }));
    }
}

} // namespace
