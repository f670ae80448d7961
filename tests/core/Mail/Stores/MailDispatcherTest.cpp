// Thread operations as commits: what each operation builds from each source
// box and which usage events it records; then, end to end over a real store
// file, the commit queue applying them to the stored thread, undoing a move in
// the view it left, and rolling back a change the service rejects.
#include "Mail/Stores/MailDispatcher.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Commits/CommitSync.h"
#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "History/HistorySync.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "SupportingFiles/WireDates.h"

#include "support/ListBoxes.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/SignedInStoreFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <functional>

using namespace orvanta;
using namespace orvanta::test;
using Kind = MailBox::Kind;

namespace {

// The id acc10 begins with acc1 on purpose: the undo test for accounts needs two ids of which one
// is a prefix of the other.
const char *const plainUser = R"({"id": "u", "accounts": [{"id": "acc1", "email": "me@example.com"},
    {"id": "acc10", "email": "other@example.com"}],
    "lists": [{"id": "L1", "name": "Work"}, {"id": "L2", "name": "Receipts"}]})";
// Differs from the plain user in the preference that marks threads read on archiving. The moves
// made under both users show what that preference adds to a commit.
const char *const markReadUser = R"({"id": "u", "accounts": [{"id": "acc1", "email": "me@example.com"}],
    "lists": [{"id": "L1", "name": "Work"}, {"id": "L2", "name": "Receipts"}],
    "preferences": {"markReadOn": "archive"}})";

// m1 read, m2 unread and starred, m3 unread: each message's own flags differ.
const char *const threeMessages = R"([{"id": "m1", "read": true}, {"id": "m2", "read": false, "starred": true},
    {"id": "m3", "read": false}])";

// The extra text is spliced in after the messages array, so it has to start with its own comma, as
// in ', "list": "L1"'. The four-argument form of arg substitutes in one pass, so a percent sign
// inside an inserted value is not expanded again.
Thread dispatcherThread(const QString &id, const char *box, const QString &extra = {})
{
    const QString json = QStringLiteral(R"({"id": "%1", "account": "acc1", "box": "%2", "messages": %3 %4})")
                             .arg(id, QLatin1String(box), QLatin1String(threeMessages), extra);
    return Thread(jsonObject(json.toUtf8().constData()));
}

QJsonObject object(const char *json)
{
    return jsonObject(json);
}

// Turns an optional object into text for comparison and readable failures. A missing object prints
// as none and so differs from one without members. QJsonObject keeps its keys sorted, so the order
// of keys in the table is irrelevant, while the order of messages in an array still counts.
QString compact(const std::optional<QJsonObject> &json)
{
    return json ? QString::fromUtf8(QJsonDocument(*json).toJson(QJsonDocument::Compact)) : QStringLiteral("none");
}

// The same instant as the text below it. Threads are built from the text, and the undo values must
// give it back in exactly that form.
const QDateTime aside = utc(2024, 6, 2, 8, 0, 0);
const QString asideText = QStringLiteral("2024-06-02T08:00:00.000Z");
// A different date from aside, so putting a thread aside a second time shows the new date in
// params and the old one in undoParams.
const QDateTime until = utc(2024, 6, 5, 7, 30, 0);

class MailDispatcherTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        // The base runs first because the service and the sign-in used below belong to it.
        SignedInStoreTest::SetUp();
        // Usage events are posted to this path as operations run, so the service has to accept
        // them before the first one is dispatched.
        service.allow("POST", trackPath);
        signIn(plainUser);
    }
    void TearDown() override
    {
        // The user goes first, while the base fixture is still standing.
        Session::instance().setCurrentUser(nullptr);
        SignedInStoreTest::TearDown();
    }

    // A member, so each test starts with a dispatcher that has no subscribers left over from
    // another.
    MailDispatcher dispatcher;
};

} // namespace

TEST_F(MailDispatcherTest, EachOperationBuildsOneCommitFromTheThreadAndItsBox)
{
    using Operation = std::function<Commit(MailDispatcher &)>;
    // The source threads differ in what a move must undo: a plain box, a due date, a missing due
    // date, a list, a list the user lacks, and a due date kept outside read later.
    const Thread inbox = dispatcherThread("t1", "inbox");
    const Thread later = dispatcherThread("t2", "later", QStringLiteral(R"(, "when": "%1")").arg(asideText));
    const Thread laterWithoutDate = dispatcherThread("t3", "later");
    const Thread inList = dispatcherThread("t4", "list", R"(, "list": "L1")");
    const Thread inGoneList = dispatcherThread("t5", "list", R"(, "list": "gone")");
    const Thread inboxWithDate = dispatcherThread("t6", "inbox", QStringLiteral(R"(, "when": "%1")").arg(asideText));
    const Thread empty(object(R"({"id": "t7", "account": "acc1", "box": "inbox"})"));
    // The slash in the id would split the URL path in two if it were inserted as it stands.
    const Thread slashed(object(R"({"id": "a/b", "account": "acc1", "box": "inbox"})"));
    const auto work = userList("L1", "Work");
    const auto receipts = userList("L2", "Receipts");
    const QString whenUntil = QStringLiteral(R"("when": "%1")").arg(toISO8601String(until));
    const QString whenAside = QStringLiteral(R"("when": "%1")").arg(asideText);
    const std::optional<TrackedEvent> noEvent;
    // Builds the event expected for a move. It carries the title of the target box, for a list its
    // name, as in Receipts.
    const auto operation = [](const char *box) {
        return TrackedEvent { AnalyticsEvent::ThreadOperation, QVariantMap { { "Box", box } } };
    };
    // The read flags as the messages have them, used as the undo value. Restoring one flag for the
    // whole thread would turn m1 unread or the other two read.
    const char *const ownReads
        = R"("messages": [{"id": "m1", "read": true}, {"id": "m2", "read": false}, {"id": "m3", "read": false}])";
    const char *const allRead
        = R"("messages": [{"id": "m1", "read": true}, {"id": "m2", "read": true}, {"id": "m3", "read": true}])";

    // Params hold what changes and undoParams what the thread had before. Moving from L1 to L2
    // sends list L2 and undoes with list L1. Leaving a list for another kind of box, or leaving
    // read later, also writes that box's own field. A date on a thread outside read later is not
    // part of its undo. Marking unread sends m3 alone, yet its undo still names all three
    // messages.
    const struct {
        const char *name;
        const char *user;
        // A reference to one of the threads above, which outlive the table. The loop needs it for
        // the expected resource id and URL.
        const Thread &thread;
        Operation operation;
        HTTPMethod method;
        QString identifier;
        bool canUndo;
        QString params; // inside the braces of a JSON object; "-" for none
        QString undoParams;
        std::optional<QString> description;
        std::optional<TrackedEvent> reported; // handed to the application
        QString posted; // the usage event's name; empty when none
    } cases[] = {
        { "archive", plainUser, inbox,
            [](MailDispatcher &d) {
                // Builds an equal thread in place because this lambda captures nothing; the row's
                // thread member supplies the expected id.
                return d.handleMove(dispatcherThread("t1", "inbox"), MailBox(Kind::archive, "acc1"));
            },
            HTTPMethod::patch, "move-inbox-acc1-to-archive-acc1", true, R"("box": "archive")", R"("box": "inbox")",
            "Moved to Archive", operation("Archive"), "Thread Operation" },
        { "archive marking read", markReadUser, inbox,
            [](MailDispatcher &d) {
                // The same move as in the row before, under the user who marks read on archive.
                // The params gain a read flag of true for m1, m2 and m3, and the undo gives m1
                // true and the others false.
                return d.handleMove(dispatcherThread("t1", "inbox"), MailBox(Kind::archive, "acc1"));
            },
            HTTPMethod::patch, "move-inbox-acc1-to-archive-acc1", true,
            QStringLiteral(R"("box": "archive", )") + allRead, QStringLiteral(R"("box": "inbox", )") + ownReads,
            "Moved to Archive", operation("Archive"), "Thread Operation" },
        { "trash, marking read only on archive", markReadUser, inbox,
            [](MailDispatcher &d) {
                // The preference names archive, so a move to trash under the same user carries no
                // messages at all.
                return d.handleMove(dispatcherThread("t1", "inbox"), MailBox(Kind::trash, "acc1"));
            },
            HTTPMethod::patch, "move-inbox-acc1-to-trash-acc1", true, R"("box": "trash")", R"("box": "inbox")",
            "Moved to Trash", operation("Trash"), "Thread Operation" },
        { "archive without messages marking read", markReadUser, empty,
            [&](MailDispatcher &d) { return d.handleMove(empty, MailBox(Kind::archive, "acc1")); }, HTTPMethod::patch,
            "move-inbox-acc1-to-archive-acc1", true, R"("box": "archive", "messages": [])",
            R"("box": "inbox", "messages": [])", "Moved to Archive", operation("Archive"), "Thread Operation" },
        { "out of read later", plainUser, later,
            [&](MailDispatcher &d) { return d.handleMove(later, MailBox(Kind::inbox, "acc1")); }, HTTPMethod::patch,
            "move-later-acc1-to-inbox-acc1", true, R"("box": "inbox", "when": "")",
            QStringLiteral(R"("box": "later", )") + whenAside, "Moved to Inbox", operation("Inbox"),
            "Thread Operation" },
        { "out of read later without a date", plainUser, laterWithoutDate,
            [&](MailDispatcher &d) { return d.handleMove(laterWithoutDate, MailBox(Kind::inbox, "acc1")); },
            HTTPMethod::patch, "move-later-acc1-to-inbox-acc1", true, R"("box": "inbox", "when": "")",
            R"("box": "later")", "Moved to Inbox", operation("Inbox"), "Thread Operation" },
        { "list to list", plainUser, inList,
            [&](MailDispatcher &d) { return d.handleMove(inList, MailBox::list(receipts, "acc1")); }, HTTPMethod::patch,
            "move-list-L1-acc1-to-list-L2-acc1", true, R"("box": "list", "list": "L2")",
            R"("box": "list", "list": "L1")", "Moved to Receipts", operation("Receipts"), "Thread Operation" },
        { "list to inbox", plainUser, inList,
            [&](MailDispatcher &d) { return d.handleMove(inList, MailBox(Kind::inbox, "acc1")); }, HTTPMethod::patch,
            "move-list-L1-acc1-to-inbox-acc1", true, R"("box": "inbox", "list": "")", R"("box": "list", "list": "L1")",
            "Moved to Inbox", operation("Inbox"), "Thread Operation" },
        { "a list the user no longer has is the archive", plainUser, inGoneList,
            [&](MailDispatcher &d) { return d.handleMove(inGoneList, MailBox::list(work, "acc1")); }, HTTPMethod::patch,
            "move-archive-acc1-to-list-L1-acc1", true, R"("box": "list", "list": "L1")", R"("box": "archive")",
            "Moved to Work", operation("Work"), "Thread Operation" },
        { "into the box it is in", plainUser, inbox,
            [&](MailDispatcher &d) { return d.handleMove(inbox, MailBox(Kind::inbox, "acc1")); }, HTTPMethod::patch,
            "move-inbox-acc1-to-inbox-acc1", true, R"("box": "inbox")", R"("box": "inbox")", "Moved to Inbox",
            operation("Inbox"), "Thread Operation" },
        { "put aside", plainUser, inbox, [&](MailDispatcher &d) { return d.handleLater(inbox, until); },
            HTTPMethod::patch, "move-inbox-acc1-to-later", true, QStringLiteral(R"("box": "later", )") + whenUntil,
            R"("box": "inbox")", "Moved to Read Later", operation("Read Later"), "Thread Operation" },
        { "put aside again", plainUser, later, [&](MailDispatcher &d) { return d.handleLater(later, until); },
            HTTPMethod::patch, "move-later-acc1-to-later", true, QStringLiteral(R"("box": "later", )") + whenUntil,
            QStringLiteral(R"("box": "later", )") + whenAside, "Moved to Read Later", operation("Read Later"),
            "Thread Operation" },
        { "put aside from a list", plainUser, inList, [&](MailDispatcher &d) { return d.handleLater(inList, until); },
            HTTPMethod::patch, "move-list-L1-acc1-to-later", true,
            QStringLiteral(R"("box": "later", "list": "", )") + whenUntil, R"("box": "list", "list": "L1")",
            "Moved to Read Later", operation("Read Later"), "Thread Operation" },
        { "put aside with a date outside read later", plainUser, inboxWithDate,
            [&](MailDispatcher &d) { return d.handleLater(inboxWithDate, until); }, HTTPMethod::patch,
            "move-inbox-acc1-to-later", true, QStringLiteral(R"("box": "later", )") + whenUntil, R"("box": "inbox")",
            "Moved to Read Later", operation("Read Later"), "Thread Operation" },
        { "read", plainUser, inbox, [&](MailDispatcher &d) { return d.handleReadStatus(inbox, true); },
            HTTPMethod::patch, "thread-read", false, QStringLiteral(R"("read": true, )") + allRead, ownReads,
            std::nullopt, TrackedEvent { AnalyticsEvent::ThreadRead, std::nullopt }, "Thread Read" },
        { "unread marks the last message", plainUser, inbox,
            [&](MailDispatcher &d) { return d.handleReadStatus(inbox, false); }, HTTPMethod::patch, "thread-unread",
            false, R"("read": false, "messages": [{"id": "m3", "read": false}])", ownReads, std::nullopt, noEvent,
            "Thread Unread" },
        { "unread without messages", plainUser, empty,
            [&](MailDispatcher &d) { return d.handleReadStatus(empty, false); }, HTTPMethod::patch, "thread-unread",
            false, R"("read": false, "messages": [])", R"("messages": [])", std::nullopt, noEvent, "Thread Unread" },
        { "star", plainUser, inbox, [&](MailDispatcher &d) { return d.handleStar(inbox, true); }, HTTPMethod::patch,
            "thread-star", false,
            R"("messages": [{"id": "m1", "starred": true}, {"id": "m2", "starred": true},
                {"id": "m3", "starred": true}])",
            R"("messages": [{"id": "m1", "starred": false}, {"id": "m2", "starred": true},
                {"id": "m3", "starred": false}])",
            std::nullopt, noEvent, "" },
        { "unstar", plainUser, inbox, [&](MailDispatcher &d) { return d.handleStar(inbox, false); }, HTTPMethod::patch,
            "thread-unstar", false,
            R"("messages": [{"id": "m1", "starred": false}, {"id": "m2", "starred": false},
                {"id": "m3", "starred": false}])",
            R"("messages": [{"id": "m1", "starred": false}, {"id": "m2", "starred": true},
                {"id": "m3", "starred": false}])",
            std::nullopt, noEvent, "" },
        { "assist", plainUser, inbox, [&](MailDispatcher &d) { return d.handleAssist(inbox); }, HTTPMethod::patch, "",
            false,
            R"("id": "t1", "repair": true, "messages": [{"id": "m1", "read": true, "starred": false},
                {"id": "m2", "read": false, "starred": true}, {"id": "m3", "read": false, "starred": false}])",
            "-", std::nullopt, noEvent, "" },
        { "assist without messages", plainUser, empty, [&](MailDispatcher &d) { return d.handleAssist(empty); },
            HTTPMethod::patch, "", false, R"("id": "t7", "repair": true, "messages": [])", "-", std::nullopt, noEvent,
            "" },
        { "delete", plainUser, inbox, [&](MailDispatcher &d) { return d.delete_(inbox); }, HTTPMethod::delete_, "",
            false, "-", "-", std::nullopt, noEvent, "" },
        { "an id with a slash stays one segment", plainUser, slashed,
            [&](MailDispatcher &d) { return d.delete_(slashed); }, HTTPMethod::delete_, "", false, "-", "-",
            std::nullopt, noEvent, "" },
    };

    // Lets the table tell an absent body from an object: a dash becomes no value, anything else is
    // wrapped in braces and parsed.
    const auto body = [](const QString &inside) {
        return inside == QLatin1String("-")
            ? std::optional<QJsonObject>()
            : std::optional<QJsonObject>(jsonObject(("{" + inside + "}").toUtf8().constData()));
    };
    std::vector<Commit> announced;
    // The callback writes to a local vector by reference, so the subscription is disposed as soon
    // as the table has run. Every action announced here must be a new commit.
    Disposable subscription = dispatcher.subscribeNext([&](const MailAction &action) {
        EXPECT_EQ(action.kind, MailAction::Kind::newCommit);
        announced.push_back(action.commit);
    });
    // Collected over all rows and compared at the end, because the posts arrive later than the
    // operation returns.
    QStringList expectedPosts;
    QStringList ids;
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        // Signing in per row matters: the read preference and the names of the user's lists come
        // from the current user at the time of the operation.
        signIn(entry.user);
        // Events and announcements accumulate over the rows, so each row compares against the
        // count taken just before its operation.
        const size_t reportedBefore = configuration->trackedEvents().size();
        const size_t announcedBefore = announced.size();
        const QDateTime now = clock.currentDateTime();

        // The returned commit is compared with the announced one below, so callers and subscribers
        // must see the same id and content.
        const Commit commit = entry.operation(dispatcher);

        // Fatal, since the next line reads the last element. No waiting is allowed here: the
        // announcement has to happen before the operation returns.
        ASSERT_EQ(announced.size(), announcedBefore + 1) << "one announcement, synchronously";
        EXPECT_EQ(announced.back(), commit);
        // A UUID in upper case without braces. The default text form of QUuid has braces and lower
        // case and would fail.
        EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                        .match(commit.id)
                        .hasMatch())
            << commit.id.toStdString();
        // Two rows can build commits alike in everything else, such as archiving the same thread
        // twice, so the id must differ.
        EXPECT_FALSE(ids.contains(commit.id));
        ids << commit.id;
        // The bounds are half open: creation may not precede the time read before the call and
        // must fall within one second of it.
        EXPECT_GE(commit.created, now);
        EXPECT_LT(commit.created, now.addSecs(1));
        EXPECT_EQ(commit.accountId, "acc1");
        EXPECT_EQ(commit.status, CommitStatus::Ready);
        EXPECT_EQ(commit.resourceType, ResourceType::Thread);
        EXPECT_EQ(commit.resourceId, entry.thread.id);
        // Percent-encoding keeps the id a single path segment, turning a/b into a%2Fb.
        EXPECT_EQ(commit.url, "v2/threads/" + QString::fromLatin1(QUrl::toPercentEncoding(entry.thread.id)));
        EXPECT_EQ(commit.method, entry.method);
        EXPECT_EQ(commit.identifier, entry.identifier);
        EXPECT_EQ(commit.canUndo, entry.canUndo);
        // Compared as text, so an absent body and a present one are told apart and a failure
        // prints both objects.
        EXPECT_EQ(compact(commit.params), compact(body(entry.params)));
        EXPECT_EQ(compact(commit.undoParams), compact(body(entry.undoParams)));
        EXPECT_EQ(commit.descriptionString, entry.description);

        const std::vector<TrackedEvent> reported = configuration->trackedEvents();
        // Rows without a reported event expect the count to stay the same, which catches an event
        // sent by mistake. Marking unread is such a row, although it does post a usage event.
        ASSERT_EQ(reported.size(), reportedBefore + (entry.reported ? 1 : 0));
        if (entry.reported) {
            EXPECT_EQ(reported.back(), *entry.reported);
        }
        // Starring, assisting and deleting leave this list alone, so an unexpected post from them
        // makes the final comparison fail.
        if (!entry.posted.isEmpty())
            expectedPosts << entry.posted;
    }
    subscription.dispose();
    // The first and last URLs are also checked as literals, since the loop builds its expected
    // value with the same encoding function.
    EXPECT_EQ(announced[0].url, "v2/threads/t1");
    EXPECT_EQ(announced.back().url, "v2/threads/a%2Fb");

    // Posting is asynchronous, so the names are compared only once as many have arrived as the
    // table expects. The comparison that follows also fixes their order.
    ASSERT_TRUE(waitFor([&] { return trackedNames().size() == expectedPosts.size(); }));
    EXPECT_EQ(trackedNames(), expectedPosts);
    // The first row archives the inbox thread, so the first post must name Archive as its box.
    const HttpRequest firstPost = requestsTo(trackPath).front();
    EXPECT_EQ(firstPost.json.toObject().value("properties").toObject(), object(R"({"box": "Archive"})"));
}

namespace {

// The commit queue over the process's store file, applying thread commits
// through a thread store and delivering them through the real service
// client to the double.
class DispatchedCommitsTest : public MailDispatcherTest {
protected:
    void SetUp() override
    {
        MailDispatcherTest::SetUp();
        // The reply itself is a 200 in every case; acceptance or rejection is given per element
        // through its code. That lets a test reject a change without making the whole request
        // fail.
        service.allow("POST", "/service/v2/batch").handle([this](const HttpRequest &request) {
            // The handler and the test body both touch the recorded batches and may run on
            // different threads, so each takes this lock.
            std::lock_guard lock(m_batchMutex);
            batches.push_back(request.json.toObject().value("requests").toArray());
            // One element is answered for each request in the batch, so the answer can be matched
            // to the commits by position.
            QJsonArray answer;
            for (qsizetype i = 0; i < batches.back().size(); ++i)
                answer.append(QJsonObject { { "code", elementCode.load() } });
            return HttpReply::json(200, answer);
        });
        // The resolve function captures the fixture and reads commits when it is called, not now.
        // The commit store is created further down, so nothing may load threads through this store
        // before setup has finished.
        threads = ThreadStore::create(ThreadStore::Dependencies {
            .api = API::create(),
            .cache = &cache,
            .realtime = nullptr,
            .messageStore = &MessageStore::instance(),
            .queries = &APIQueryStore::instance(),
            .resolve = [this](ThreadStore &store,
                           const std::vector<Thread> &list) { HistorySync::resolve(list, store, *commits); },
        });
        // The commit store wants its worker and the worker wants the commit store, so neither can
        // be given the other when built. This shared holder is passed in unset and filled after
        // the worker exists. It is weak so that the store's function does not keep the worker
        // alive.
        auto worker = std::make_shared<std::weak_ptr<CommitSync>>();
        commits = CommitStore::create(CommitStore::Dependencies {
            .dispatcher = &dispatcher,
            .cache = &cache,
            .stores = { { rawValue(ResourceType::Thread), threads } },
            .validAccountsPredicate = {},
            .worker = [worker] { return worker->lock(); },
            .writesFailing = {},
        });
        // Takes the commit store just built and a client of its own, and reports a signed-in user
        // unconditionally, so signing in or out does not stop delivery.
        sync = CommitSync::create(CommitSync::Dependencies {
            .store = commits,
            .api = API::create(),
            .hasSignedInUser = [] { return true; },
        });
        *worker = sync;
    }

    void TearDown() override
    {
        // Taken down in the reverse of creation order: the worker uses the commit store, and that
        // uses the thread store.
        sync->dispose();
        commits->dispose();
        threads->dispose();
        // Waits for work already on the commit queue, so that none of it runs after the base
        // fixture has been taken down.
        ASSERT_TRUE(drain(Queue::Commit));
        MailDispatcherTest::TearDown();
    }

    // Writes straight to the store file, bypassing the commit queue, to give a commit a row to
    // change. The fatal assertion requires a void function and ends this helper, not the calling
    // test.
    void store(const std::vector<Thread> &list) { ASSERT_TRUE(cache.saveBatch(list)); }

    // Queries the store by id on each call, so polling with it sees what the commit queue has
    // written in the meantime.
    std::optional<Thread> stored(const QString &id)
    {
        return cache.fetchSingle<Thread>(
            Query { .entity = Thread::entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } });
    }

    // The stored thread's box code and each message's read flag: "inbox m1 m2-"
    // for an inbox thread whose m2 is unread.
    QString shown(const QString &id)
    {
        const std::optional<Thread> thread = stored(id);
        if (!thread)
            return QStringLiteral("(none)");
        // Passing false leaves the account out of the code, so a thread of acc1 in list L1 reads
        // list-L1.
        QString text = thread->mailbox().compareCode(false);
        for (const Thread::Message &message : thread->messages)
            text += QLatin1Char(' ') + message.id + (message.read ? "" : "-");
        return text;
    }

    // Polls because commits are applied on another queue. It returns false if the text never
    // matches, so callers assert it. It suits a change that is expected, not one that must not
    // happen.
    bool becomes(const QString &id, const QString &expected)
    {
        return waitFor([&] { return shown(id) == expected; });
    }

    Cache &cache = Cache::sharedInstance();
    std::shared_ptr<ThreadStore> threads;
    std::shared_ptr<CommitStore> commits;
    std::shared_ptr<CommitSync> sync;
    // Atomic because the test sets it while the service's handler may read it from another thread.
    std::atomic<int> elementCode = 200;
    std::mutex m_batchMutex;
    std::vector<QJsonArray> batches;
};

} // namespace

TEST_F(DispatchedCommitsTest, AMoveChangesTheStoredThreadAndUndoInTheViewItLeftPutsItBack)
{
    const Thread inList = dispatcherThread("t1", "list", R"(, "list": "L1")");
    // Stored before the move, since the commit queue applies the change to the stored row and not
    // to the object passed in.
    store({ inList });
    ASSERT_EQ(shown("t1"), "list-L1 m1 m2- m3-");

    dispatcher.handleMove(inList, MailBox(Kind::archive, "acc1"));
    // Archiving under the plain user moves the thread and leaves m2 and m3 unread.
    ASSERT_TRUE(becomes("t1", "archive m1 m2- m3-"));
    EXPECT_FALSE(stored("t1")->listId);

    // Undo from another view finds nothing; from the list's view of every
    // account it puts the thread back into its list.
    commits->tryUndo(MailBox(Kind::inbox).compareCode());
    // The expected result is no change, which a poll would accept at once. Draining the queue
    // first gives a wrongly matched undo the time to show itself.
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(shown("t1"), "archive m1 m2- m3-");
    // The view of L1 names no account, while the move was recorded as leaving list-L1-acc1. A view
    // of every account must therefore match moves out of that box for any single account.
    commits->tryUndo(listBox("L1").compareCode());
    ASSERT_TRUE(becomes("t1", "list-L1 m1 m2- m3-"));
    // Restoring the box is not enough: the move cleared the list id, and undo has to bring it
    // back.
    EXPECT_EQ(stored("t1")->listId, "L1");
}

TEST_F(DispatchedCommitsTest, UndoInOneAccountsViewLeavesTheMovesOfAnAccountWhoseIdStartsTheSame)
{
    // No messages, so the expected text is the box code alone.
    const Thread ofAcc10(object(R"({"id": "t10", "account": "acc10", "box": "inbox"})"));
    store({ ofAcc10 });
    const Commit move = dispatcher.handleMove(ofAcc10, MailBox(Kind::trash, "acc10"));
    // The text move-inbox-acc1 is a prefix of this identifier, so matching by prefix without
    // regard to where the account id ends would pick up the wrong account's move.
    EXPECT_EQ(move.identifier, "move-inbox-acc10-to-trash-acc10");
    ASSERT_TRUE(becomes("t10", "trash"));

    commits->tryUndo(MailBox(Kind::inbox, "acc1").compareCode());
    ASSERT_TRUE(drain(Queue::Commit));
    // Asks the lookup directly as well, which separates finding no commit from finding one and
    // failing to undo it.
    EXPECT_FALSE(commits->fetchLastReversibleCommit(MailBox(Kind::inbox, "acc1").compareCode()));
    EXPECT_EQ(shown("t10"), "trash");

    // The same commit is still there to be undone from its own account's view, so the earlier
    // attempt did not use it up.
    commits->tryUndo(MailBox(Kind::inbox, "acc10").compareCode());
    ASSERT_TRUE(becomes("t10", "inbox"));
}

TEST_F(DispatchedCommitsTest, AReadMarkTheServiceRejectsLeavesEachMessageAsItWas)
{
    const Thread inbox = dispatcherThread("t1", "inbox");
    store({ inbox });
    // Set before the operation, so the first batch to arrive is already answered with a rejection.
    elementCode = 400;

    const Commit read = dispatcher.handleReadStatus(inbox, true);
    // The stored thread shows every message read before the service has answered: the change is
    // applied locally first and delivered afterwards.
    ASSERT_TRUE(becomes("t1", "inbox m1 m2 m3"));
    // The worker has to be running before the clock moves; an advance made earlier could pass
    // before there is a delay to run out.
    ASSERT_TRUE(waitFor([&] { return sync->isRunning(); }));
    // Moves virtual time on by the delay between passes, so delivery goes ahead without the test
    // waiting for it in real time.
    clock.advance(CommitSync::passDelay);

    // Reads the commit back from the store until its status is Error. Until then the thread still
    // shows the optimistic change, so checking the rollback text straight away would say nothing
    // about its cause.
    ASSERT_TRUE(waitFor([&] {
        const std::optional<Commit> settled = cache.fetchSingle<Commit>(read.singleQuery());
        return settled && settled->status == CommitStatus::Error;
    }));
    // The rollback applies undoParams message by message. Clearing the flag for the whole thread
    // would give m1- here.
    ASSERT_TRUE(becomes("t1", "inbox m1 m2- m3-")) << "m1 was read before and stays read";
    std::lock_guard lock(m_batchMutex);
    // Fatal, because the next line indexes the first batch. One batch also means the rejected
    // commit had not been sent again by this point.
    ASSERT_EQ(batches.size(), 1u);
    // The commit stores its URL without a leading slash, and the batch request carries it with
    // one.
    EXPECT_EQ(batches[0][0].toObject().value("url").toString(), "/v2/threads/t1");
}
