// The thread store's searches (on the service, in realtime and in the local
// store) and the threads and files exchanged with a contact, against the
// service double and a real store file.
#include "Mail/Stores/ThreadStore.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QtPrinters.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QFileInfo>
#include <QJsonArray>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Builds a thread whose one message shares the thread's date, subject and sender. The message id
// is the thread id plus "-m", so "read" gives "read-m"; the tests on files rely on that to tie a
// stored message to its thread.
QJsonObject threadSearchJson(const QString &id, const QString &date, const QString &subject,
    const QString &from = QStringLiteral("Ann <ann@example.com>"), const char *box = "inbox",
    const char *account = "acc1")
{
    return QJsonObject { { "id", id }, { "account", account }, { "box", box }, { "status", "resolved" },
        { "subject", subject }, { "internal", date }, { "sort", date },
        { "messages",
            QJsonArray { QJsonObject { { "id", id + "-m" }, { "internal", date }, { "from", from },
                { "to", QJsonArray { "me@example.com" } }, { "subject", subject } } } } };
}

// Counts back from the fixed moment 2024-02-01T10:00Z, so a smaller number is a newer thread:
// minutesAgo(5) gives "2024-02-01T09:55:00.000Z". The searches list the newest first, so these
// numbers decide the order each test expects.
QString minutesAgo(int minutes)
{
    return QDateTime(QDate(2024, 2, 1), QTime(10, 0), Qt::UTC).addSecs(-60 * minutes).toString(Qt::ISODateWithMs);
}

// Keeps the order and any duplicates, so comparing with a list of ids checks the sequence and the
// number of hits as well as which threads were found.
QStringList threadSearchIds(const std::vector<Thread> &threads)
{
    QStringList result;
    for (const Thread &thread : threads)
        result.append(thread.id);
    return result;
}

// Runs a real ThreadStore on the shared cache while the service double answers. The subscription
// made in SetUp records what the store publishes, since some results, such as a contact's first
// page, come only as a published batch and not through the returned stream.
class ThreadSearchTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        // Two accounts are needed: a search limited to acc2 proves something only if acc1 exists
        // and is left out. The user has no lists, so the four mailbox codes below are enough.
        signIn(R"({"id": "u", "accounts": [{"id": "acc1", "type": "imap", "email": "me@example.com"},
            {"id": "acc2", "type": "imap", "email": "me@work.example"}]})");
        // Every standing mailbox paged, so the passes a search starts read none.
        for (const QString code : { "later", "inbox", "starred", "followUp" }) {
            // The record's id is derived from the same box parameter that is saved with it. An id
            // built from other parameters would not be found when the store looks up that mailbox,
            // and a pass would then ask the service for its page.
            APIQueryStore::instance().save(APIQuery(APIQuery::idFor(Thread::entityName(), { { "box", code } }),
                { { "box", code } }, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)));
        }
        // The POST requests are not the subject of these tests. An empty list answers them, so
        // that they neither fail a test nor bring in threads.
        service.allow("POST", "/service/*").reply(200, "[]");
        // No resolve callback is given and the realtime client is left at its default, so the
        // stored threads change only through the searches, the fetches and what a test saves
        // itself.
        store = ThreadStore::create(ThreadStore::Dependencies {
            .api = API::create(),
            .cache = &Cache::sharedInstance(),
            .messageStore = &MessageStore::instance(),
            .queries = &APIQueryStore::instance(),
            .resolve = {},
        });
        events = store->subscribe([this](const ThreadStore::StoreAction &action) {
            std::lock_guard lock(eventsMutex);
            actions.push_back(action);
        });
    }
    void TearDown() override
    {
        // The subscription goes first because its callback writes to this fixture's members. The
        // store is then disposed of while the user is still signed in, before the base fixture
        // takes its own setup down.
        events.dispose();
        store->dispose();
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    // Saves straight to the cache, past the thread store, so nothing is published and the recorded
    // actions hold only what the call under test caused. A failed ASSERT leaves this helper only;
    // the calling test goes on.
    void store_(const QJsonObject &json, const std::optional<QString> &lastQuery = std::nullopt)
    {
        Thread thread(json);
        thread.lastQuery = lastQuery;
        ASSERT_TRUE(Cache::sharedInstance().save(thread));
    }

    // Blocks until the stream ends, with a value or an error, and returns the caller's own
    // outcome. A stream that does not end is reported as a failure, but the test goes on, so
    // callers still check the number of values before they index them.
    template<class T> Outcome<T> &await(const Observable<T> &stream, Outcome<T> &outcome)
    {
        outcome.subscribe(stream);
        EXPECT_TRUE(outcome.waitForEnd());
        return outcome;
    }

    // Returns a copy taken under the lock, so a test can walk through it while further actions are
    // still being recorded.
    std::vector<ThreadStore::StoreAction> published()
    {
        std::lock_guard lock(eventsMutex);
        return actions;
    }

    std::shared_ptr<ThreadStore> store;
    Disposable events;
    // Guards actions, which the subscription's callback appends to and published() copies.
    std::mutex eventsMutex;
    std::vector<ThreadStore::StoreAction> actions;
};

} // namespace

TEST_F(ThreadSearchTest, ServiceSearchesSendTheTextAndTheAccountOfABoxOfOneAccount)
{
    struct Case {
        const char *name;
        std::optional<MailBox> box;
        std::optional<QString> account;
    };
    const Case cases[] = {
        { "no box", std::nullopt, std::nullopt },
        { "all accounts", MailBox(MailBox::Kind::inbox), std::nullopt },
        { "one account", MailBox(MailBox::Kind::inbox, QStringLiteral("acc2")), QStringLiteral("acc2") },
    };
    // Wildcards, quotes and predicate syntax travel as the text they are.
    const QString text = QStringLiteral("50% off_ \"x\" OR 1=1 & more");
    // Each case runs twice against the same path, once as a plain search and once in realtime. "no
    // box" and "all accounts" must look alike to the service, with no account parameter at all
    // rather than an empty one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool realtime : { false, true }) {
            // The handler refers to c and realtime, which live for one turn of the loop. That
            // holds because await() below does not return before the stream has ended, and so the
            // request has been answered within the same turn.
            service.expect("GET", "/service/v2/threads").handle([&](const HttpRequest &request) {
                EXPECT_EQ(request.queryItem("q"), text);
                EXPECT_EQ(request.hasQueryItem("account"), c.account.has_value());
                if (c.account) {
                    EXPECT_EQ(request.queryItem("account"), *c.account);
                }
                // The service reads the flag as the text "true".
                EXPECT_EQ(request.hasQueryItem("realtime"), realtime);
                if (realtime) {
                    EXPECT_TRUE(request.target.contains("realtime=true")) << request.target.constData();
                    return HttpReply::jsonText(200, R"({"tag": "tag-1"})");
                }
                return HttpReply::jsonText(200, "[]");
            });
            if (realtime) {
                Outcome<RealTimeSearchTag> outcome;
                await(store->realTimeSearch(text, c.box), outcome);
                ASSERT_EQ(outcome.values().size(), 1u);
                EXPECT_EQ(outcome.values()[0].tag, "tag-1");
                // The reply holds only a tag, so the query in the result must be the caller's own
                // text, unchanged by its trip through the URL.
                EXPECT_EQ(outcome.values()[0].query, text);
            } else {
                Outcome<std::vector<Thread>> outcome;
                await(store->search(text, c.box), outcome);
                // An empty list is an answer too: the stream gives one value instead of ending
                // with none.
                ASSERT_EQ(outcome.values().size(), 1u);
            }
        }
    }
}

TEST_F(ThreadSearchTest, ASearchStoresOnlyTheQueryOfKnownThreadsAndSavesNewOnesAsReceived)
{
    // The stored copy has content the service's copy lacks, and a pending move.
    QJsonObject known = threadSearchJson("known", minutesAgo(5), "Stored subject");
    // The two copies differ in box, subject and date, so each check below can tell which one came
    // through: "later" and "Stored subject" are the stored copy's, "archive" and "Service subject"
    // the service's.
    known["box"] = "later";
    store_(known);
    Thread storedBefore = *store->fetchThread("known");

    QJsonObject serviceKnown = threadSearchJson("known", minutesAgo(1), "Service subject");
    serviceKnown["box"] = "archive";
    // "new" comes twice, around the known thread. This shows that the result keeps the service's
    // order and its duplicates: by date the known thread, one minute old in this reply, would come
    // first.
    const QJsonArray reply { threadSearchJson("new", minutesAgo(2), "New one"), serviceKnown,
        threadSearchJson("new", minutesAgo(2), "New one") };
    service.expect("GET", "/service/v2/threads").reply(200, QJsonValue(reply));
    Outcome<std::vector<Thread>> outcome;
    await(store->search(QStringLiteral("report"), std::nullopt), outcome);

    ASSERT_EQ(outcome.values().size(), 1u);
    const std::vector<Thread> found = outcome.values()[0];
    EXPECT_EQ(threadSearchIds(found), (QStringList { "new", "known", "new" }));
    EXPECT_EQ(found[1].subject, "Stored subject");
    EXPECT_EQ(found[1].box, Box::later);
    for (const Thread &thread : found)
        EXPECT_EQ(thread.lastQuery, QStringLiteral("report"));

    Thread storedAfter = *store->fetchThread("known");
    EXPECT_EQ(storedAfter.lastQuery, QStringLiteral("report"));
    // The query is cleared on both sides, so the comparison covers all else that json() writes. A
    // move or date taken over from the service's copy would show up here.
    storedAfter.lastQuery.reset();
    Thread expected = storedBefore;
    expected.lastQuery.reset();
    EXPECT_EQ(storedAfter.json(), expected.json());
    EXPECT_EQ(store->fetchThread("new")->lastQuery, QStringLiteral("report"));
    // Three entries in the reply leave two rows: the known thread keeps its own and the repeated
    // "new" is stored once.
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Thread" }), 2);

    // searchBegan at the call, syncBegan once the answer is written.
    std::vector<ThreadStoreAction> completions;
    for (const auto &action : published()) {
        // Batches carry no completion, so they are skipped here. The comparison below then demands
        // exactly one searchBegan and one syncBegan, in that order.
        if (action.action())
            completions.push_back(*action.action());
    }
    EXPECT_EQ(completions, (std::vector { ThreadStoreAction::searchBegan, ThreadStoreAction::syncBegan }));

    // What a search found is found again locally by any part of its text.
    EXPECT_EQ(threadSearchIds(store->fetchCache(QStringLiteral("EPO"))), (QStringList { "new", "known" }));
}

// A list wrapped in an object is refused as a whole, and the inner list is not looked for.
// searchBegan is published before the answer is known, so it stands alone here; syncBegan would
// mean that the store went on as after a good answer.
TEST_F(ThreadSearchTest, AnAnswerThatIsNoListSavesNothing)
{
    service.expect("GET", "/service/v2/threads").reply(200, R"({"threads": []})");
    Outcome<std::vector<Thread>> outcome;
    await(store->search(QStringLiteral("x"), std::nullopt), outcome);
    ASSERT_TRUE(outcome.error().has_value());
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Thread" }), 0);
    const auto events = published();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(*events[0].action(), ThreadStoreAction::searchBegan);
}

TEST_F(ThreadSearchTest, RealTimeSearchReadsTheTagOfAnObjectAndRefusesAnythingElse)
{
    struct Case {
        const char *body;
        std::optional<QString> tag; // none: fails with clientError
    };
    const Case cases[] = {
        { R"({"tag": "t-9", "other": 1})", QStringLiteral("t-9") },
        { R"({"tag": 42})", QString() },
        { "{}", QString() },
        { "[]", std::nullopt },
        { R"("tag")", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        service.expect("GET", "/service/v2/threads").reply(200, c.body);
        Outcome<RealTimeSearchTag> outcome;
        await(store->realTimeSearch(QStringLiteral("q"), std::nullopt), outcome);
        // This asks whether a tag is expected, not whether it has text: an optional holding an
        // empty string is still true. So {} and a tag that is a number must both succeed with an
        // empty tag, while a list, a bare string and an empty body must fail.
        if (c.tag) {
            ASSERT_EQ(outcome.values().size(), 1u);
            EXPECT_EQ(outcome.values()[0].tag, *c.tag);
        } else {
            ASSERT_TRUE(outcome.error().has_value());
            ASSERT_TRUE(outcome.error()->is<APIError>());
            EXPECT_EQ(outcome.error()->as<APIError>()->kind(), APIError::Case::clientError);
        }
    }
    // A realtime search only hands out a tag; none of the answers above may leave a thread in the
    // store.
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = "Thread" }), 0);
}

TEST_F(ThreadSearchTest, LocalSearchesIgnoreCaseAndAccentsMatchLiterallyAndLeaveSpamOut)
{
    // Each thread can be found through a different part: the subject, the sender's name, the query
    // stored by an earlier search, or the special characters in a subject. The spam thread matches
    // several of the texts and is the newest, so it would head the results if it were let in.
    store_(threadSearchJson("cafe", minutesAgo(1), "Le Café de Paris"));
    store_(threadSearchJson("zoe", minutesAgo(2), "Lunch", "Zoë Ärger <zoe@example.com>"));
    store_(threadSearchJson("found-before", minutesAgo(3), "Numbers"), QStringLiteral("Quarterly Figures"));
    store_(threadSearchJson("percent", minutesAgo(4), "100% sure_thing", "x@example.com", "inbox", "acc2"));
    store_(threadSearchJson("spam", minutesAgo(0), "Cafe deals, 100% sure_thing", "zoe@example.com", "spam"));

    struct Case {
        QString text;
        QStringList found;
    };
    // As SQL wildcards "%" and "_" would match every thread, so finding just "percent" shows that
    // they are taken as plain characters. "e_t" is found in "sure_thing" and "0% s" in "100%
    // sure_thing". The threads keep the query of earlier cases, so a text must not appear twice in
    // this table.
    const Case cases[] = {
        { "CAFE", { "cafe" } },
        { "zoe arger", { "zoe" } },
        { "QUARTERLY", { "found-before" } },
        { "0% s", { "percent" } },
        { "%", { "percent" } },
        { "e_t", { "percent" } },
        { "_", { "percent" } },
        { "' OR 1=1 --", {} },
        { "subject CONTAINS[cd] %@", {} },
        { "e", { "cafe", "zoe", "found-before", "percent" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Outcome<std::vector<Thread>> observed;
        // The stream has to run before fetchCache, which writes the query to the stored threads.
        // In the other order, the check that the stored copies do not have this query yet would
        // fail.
        await(store->fetchCacheObservable(c.text, std::nullopt), observed);
        ASSERT_EQ(observed.values().size(), 1u);
        EXPECT_EQ(threadSearchIds(observed.values()[0]), c.found);
        // The stream sets the query on its copies only.
        const std::vector<Thread> copies = observed.values()[0];
        for (const Thread &thread : copies)
            EXPECT_EQ(thread.lastQuery, c.text);
        for (const QString &id : c.found)
            EXPECT_NE(store->fetchThread(id)->lastQuery, c.text);

        const std::vector<Thread> remembered = store->fetchCache(c.text);
        EXPECT_EQ(threadSearchIds(remembered), c.found);
        for (const QString &id : c.found)
            EXPECT_EQ(store->fetchThread(id)->lastQuery, c.text);
    }
    // The spam thread is never touched.
    EXPECT_FALSE(store->fetchThread("spam")->lastQuery.has_value());
}

TEST_F(ThreadSearchTest, TheStreamReadsAtSubscriptionAndKeepsToTheBoxAccount)
{
    store_(threadSearchJson("one", minutesAgo(1), "Budget"));
    const Observable<std::vector<Thread>> all = store->fetchCacheObservable(QStringLiteral("budget"), std::nullopt);
    // The box is the inbox of acc2, yet "two" is found in that account's archive: a local search
    // takes the account from the box and does not limit itself to its kind.
    const Observable<std::vector<Thread>> second
        = store->fetchCacheObservable(QStringLiteral("budget"), MailBox(MailBox::Kind::inbox, QStringLiteral("acc2")));
    // Saved after both streams were made but before either is subscribed to. It can be found only
    // if the search runs at subscription; a search made when the stream was created would give
    // "one" alone.
    store_(threadSearchJson("two", minutesAgo(2), "Budget", "Ann <ann@example.com>", "archive", "acc2"));

    Outcome<std::vector<Thread>> everyAccount;
    await(all, everyAccount);
    EXPECT_EQ(threadSearchIds(everyAccount.values().at(0)), (QStringList { "one", "two" }));
    Outcome<std::vector<Thread>> oneAccount;
    await(second, oneAccount);
    EXPECT_EQ(threadSearchIds(oneAccount.values().at(0)), QStringList { "two" });
    // fetchCache ignores accounts.
    EXPECT_EQ(threadSearchIds(store->fetchCache(QStringLiteral("budget"))), (QStringList { "one", "two" }));
}

TEST_F(ThreadSearchTest, TextsOfFewerThanThreeCharactersAreCutAtTwoHundred)
{
    std::vector<Thread> threads;
    // t0 is the newest and each further thread is a minute older. 205 matches are just enough to
    // tell a result cut at 200 from a full one.
    for (int i = 0; i < 205; ++i)
        threads.emplace_back(threadSearchJson(QStringLiteral("t%1").arg(i), minutesAgo(i), QStringLiteral("ab😀cd")));
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(threads));

    struct Case {
        QString text;
        std::size_t count;
    };
    // An emoji is one character, though two UTF-16 units.
    const Case cases[] = { { "ab", 200 }, { "b😀", 200 }, { "abc", 0 }, { "ab😀", 205 }, { "😀cd", 205 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Outcome<std::vector<Thread>> outcome;
        await(store->fetchCacheObservable(c.text, std::nullopt), outcome);
        EXPECT_EQ(outcome.values().at(0).size(), c.count);
        // With a cut at 200 the oldest five, t200 to t204, are dropped and t199 is the last one
        // left.
        if (c.count == 200) { // the newest
            EXPECT_EQ(outcome.values().at(0).back().id, "t199");
        }
    }
}

TEST_F(ThreadSearchTest, AContactsFirstPageIsPublishedFromTheStoreAndNextPagesComeFromTheService)
{
    store_(threadSearchJson("older", minutesAgo(10), "Old", "ann@example.com"));
    store_(threadSearchJson("newer", minutesAgo(1), "New", "ANN Smith <Ann@Example.com>"));
    store_(threadSearchJson("spam", minutesAgo(0), "Spam", "ann@example.com", "spam"));
    store_(threadSearchJson("other", minutesAgo(2), "Other", "bob@example.com"));
    Contact contact = Contact::withEmail(QString());
    // The e-mail is set directly, with a name and capitals in it. The stored senders are written
    // in two other forms, so finding both shows that the bare addresses are compared without
    // regard to case.
    contact.email = QStringLiteral("Ann Smith <ANN@example.com>");

    Outcome<std::vector<Thread>> first;
    await(store->fetch(contact, false), first);
    ASSERT_EQ(first.values().size(), 1u);
    // The stream itself gives an empty list for the first page. The threads reach subscribers as a
    // batch, possibly after the stream has ended, hence the wait that follows.
    EXPECT_TRUE(first.values()[0].empty());
    ASSERT_TRUE(waitFor([&] { return !published().empty(); }));
    const auto batch = published().front();
    EXPECT_EQ(batch.kind(), ThreadStore::StoreAction::Case::batch);
    EXPECT_EQ(threadSearchIds(batch.models()), (QStringList { "newer", "older" }));

    // A contact with no thread still gets its (empty) batch.
    Contact nobody = Contact::withEmail(QStringLiteral("nobody@example.com"));
    Outcome<std::vector<Thread>> none;
    await(store->fetch(nobody, false), none);
    ASSERT_TRUE(waitFor([&] { return published().size() == 2; }));
    EXPECT_EQ(published()[1].kind(), ThreadStore::StoreAction::Case::batch);
    EXPECT_TRUE(published()[1].models().empty());

    // Next pages ask the service with the e-mail as stored, from the paging
    // record when there is one.
    service.expect("GET", "/service/v2/threads").handle([&](const HttpRequest &request) {
        EXPECT_EQ(request.queryItem("email"), contact.email);
        EXPECT_FALSE(request.hasQueryItem("from"));
        return HttpReply::json(200, QJsonArray { threadSearchJson("paged", minutesAgo(30), "Paged") });
    });
    Outcome<std::vector<Thread>> next;
    await(store->fetch(contact, true), next);
    ASSERT_EQ(next.values().size(), 1u);
    EXPECT_TRUE(store->fetchThread("paged").has_value());

    const QDateTime from(QDate(2024, 1, 5), QTime(8, 30), Qt::UTC);
    // The record is keyed by the e-mail exactly as the contact has it, name and capitals included.
    // Its start must come back as the "from" of the next request.
    APIQueryStore::instance().save(APIQuery(ThreadStore::queryId(contact.email), { { "email", contact.email } }, from));
    service.expect("GET", "/service/v2/threads").handle([&](const HttpRequest &request) {
        EXPECT_EQ(request.queryItem("from"), "2024-01-05T08:30:00.000Z");
        return HttpReply::jsonText(404, "{}");
    });
    Outcome<std::vector<Thread>> failing;
    // Declared before the request, so the failure is logged while this expectation is in place.
    ExpectLog failure("orvanta.system", "404");
    await(store->fetch(contact, true), failing);
    EXPECT_TRUE(failing.error().has_value());
}

// Two files of one name in a message read already open each its own file,
// as the message's stored record names it; a message not read yet has no
// record and its files keep their names by rule.
TEST_F(ThreadSearchTest, AContactsFilesOfOneNameEachFindTheirOwnFile)
{
    const QJsonArray twins { QJsonObject {
                                 { "id", "f1" }, { "filename", "report.pdf" }, { "mime", "application/pdf" } },
        QJsonObject { { "id", "f2" }, { "filename", "report.pdf" }, { "mime", "application/pdf" } } };
    // Both threads list the same two files in their message summaries. The only difference is the
    // full message saved below for "read", so any difference in file names comes from that stored
    // record.
    for (const char *id : { "read", "unread" }) {
        QJsonObject thread = threadSearchJson(id, minutesAgo(1), "R");
        QJsonArray messages = thread["messages"].toArray();
        QJsonObject summary = messages[0].toObject();
        summary["attachments"] = twins;
        messages[0] = summary;
        thread["messages"] = messages;
        store_(thread);
    }
    Message read;
    read.id = "read-m";
    read.accountId = "acc1";
    read.threadId = "read";
    for (const QJsonValue &file : twins) {
        auto attachment = std::make_shared<Attachment>();
        attachment->id = file["id"].toString();
        attachment->name = file["filename"].toString();
        attachment->messageId = read.id;
        read.attachments.append(attachment);
    }
    // Gives the files of one message distinct names: the first stays "report.pdf" and the second
    // becomes "report (1).pdf". It has to run before the save, so that the stored record has these
    // names.
    Attachment::nameFiles(read.attachments);
    ASSERT_TRUE(Cache::sharedInstance().save(read));

    QStringList files;
    for (const Attachment &file : store->fetchAttachments(Contact::withEmail("ann@example.com")))
        files.append(*file.messageId + "/" + QFileInfo(file.expectedFilePath()).fileName());
    // Both threads have the same date, so the test relies on no order between them. Sorted,
    // "report (1).pdf" comes before "report.pdf", because a space sorts before a dot.
    files.sort();
    EXPECT_EQ(files,
        QStringList({ "read-m/report (1).pdf", "read-m/report.pdf", "unread-m/report.pdf", "unread-m/report.pdf" }));
}

TEST_F(ThreadSearchTest, AContactsFilesComeFromEveryThreadWithTheAddressInAnyForm)
{
    // Puts the files into the first message and adds a reply from the user with a file of its own.
    // That file, f-last, shows that the files of a matching thread count whoever sent the message.
    // JSON values are copies, so each changed level is put back into its parent.
    const auto withFiles = [](QJsonObject thread, const QJsonArray &files) {
        QJsonArray messages = thread["messages"].toArray();
        QJsonObject message = messages[0].toObject();
        message["attachments"] = files;
        messages[0] = message;
        messages.append(QJsonObject { { "id", thread["id"].toString() + "-m2" }, { "internal", thread["internal"] },
            { "from", "me@example.com" }, { "to", QJsonArray { message["from"] } },
            { "attachments",
                QJsonArray {
                    QJsonObject { { "id", "f-last" }, { "filename", "last.txt" }, { "mime", "text/plain" } } } } });
        thread["messages"] = messages;
        return thread;
    };
    const QJsonObject report { { "id", "f1" }, { "filename", "report.pdf" }, { "mime", "application/pdf" },
        { "length", 1234 }, { "contentId", "cid1" }, { "updated", "2024-01-01T00:00:00.000Z" } };
    // Unlike the searches, the list of a contact's files does include spam.
    store_(withFiles(
        threadSearchJson("spam", minutesAgo(1), "S", "ANN <ann@example.com>", "spam"), QJsonArray { report }));
    // Of these four files two are kept: the report and "NOTES.ICS". The lower-case "invite.ics"
    // and the file without a name are left out.
    store_(withFiles(threadSearchJson("old", minutesAgo(5), "O", "ann@example.com"),
        QJsonArray { report, QJsonObject { { "id", "f2" }, { "filename", "invite.ics" } },
            QJsonObject { { "id", "f3" }, { "filename", "" } },
            QJsonObject { { "id", "f4" }, { "filename", "NOTES.ICS" } } }));
    store_(withFiles(threadSearchJson("bob", minutesAgo(0), "B", "bob@example.com"), QJsonArray { report }));

    Contact contact = Contact::withEmail(QString());
    contact.email = QStringLiteral("Ann <Ann@Example.com>");
    const std::vector<Attachment> files = store->fetchAttachments(contact);
    QStringList seen;
    for (const Attachment &file : files)
        seen.append(*file.threadId + "/" + file.id);
    // The newer thread comes first, and within a thread the files follow the order of its messages
    // and of the files in each. Bob's thread is the newest of all and is missing because the
    // contact's address is not in it.
    EXPECT_EQ(seen, (QStringList { "spam/f1", "spam/f-last", "old/f1", "old/f4", "old/f-last" }));
    const Attachment &first = files.at(0);
    EXPECT_EQ(first.name, "report.pdf");
    EXPECT_EQ(first.fileType, "application/pdf");
    EXPECT_EQ(first.fileSize, 1234);
    EXPECT_EQ(first.contentId, QStringLiteral("cid1"));
    EXPECT_EQ(first.messageId, QStringLiteral("spam-m"));
    EXPECT_EQ(first.accountId, QStringLiteral("acc1"));
    EXPECT_EQ(first.updatedDate, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    // The last file's summary gives no content id, which must stay absent and not become an empty
    // text.
    EXPECT_FALSE(files.at(1).contentId.has_value());
}
