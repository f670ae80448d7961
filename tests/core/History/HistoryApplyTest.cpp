// History pages applied to the real stores: the process-wide thread store
// (which installs the applier), a real store file, the commit store with its
// commits announced through the mail dispatcher, the contact bus and the
// group and note stores. Pages are built as History values and handed to the
// installed applier, or served to the engine by the service double.
#include "HistorySyncFixture.h"

#include "support/Json.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/Wait.h"

#include "Base/Commits/CommitStore.h"
#include "Base/Commits/ResourceType.h"
#include "Base/Store/Cache.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactNoteStore.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/ThreadStore.h"

#include <QJsonArray>
#include <QMutexLocker>

#include <algorithm>
#include <functional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Lower edge of the loaded range that savePagedRanges records for the mailboxes. The dates of the
// test threads are chosen around it: 2024-01-20 and 2024-02-01 fall inside the range, 2023-05-01
// falls before it.
const QDateTime inboxStart(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);

// A thread of account acc1 whose one message has the thread's id.
QJsonObject threadJson(const QString &id, const char *box, const char *subject,
    const char *date = "2024-02-01T10:00:00Z", bool sent = false, bool read = false)
{
    // The message id is the thread id with "-m" added, so t1 carries t1-m. The one date given is
    // used for the message and for all of the thread's own dates, so a thread lies inside or
    // outside the loaded range whichever of them is compared.
    const QJsonObject message { { "id", id + "-m" }, { "internal", date }, { "sent", sent }, { "read", read } };
    return QJsonObject { { "id", id }, { "account", "acc1" }, { "box", box }, { "status", "resolved" },
        { "subject", subject }, { "internal", date }, { "sort", date }, { "lastSent", date },
        { "messages", QJsonArray { message } } };
}

// The same, still to be read from its mailbox: its provider announces it.
QJsonObject unresolved(const QString &id, const char *subject)
{
    // Inserting an existing key replaces its value, so only the status differs from a threadJson
    // thread. That isolates its effect: in the row with t12 to t15, t13 is stored like t12 but
    // left out of the announced batch.
    QJsonObject thread = threadJson(id, "inbox", subject);
    thread.insert("status", "meta");
    return thread;
}

// Keeps the order of the records, which matters because the outcome for a thread named twice in a
// page depends on which record comes first.
QList<History> page(const QJsonArray &records)
{
    QList<History> result;
    for (const QJsonValue &record : records)
        result.append(History(record.toObject()));
    return result;
}

QString describeContact(const Contact &contact)
{
    return contact.email + QLatin1Char(':') + rawValue(contact.type);
}

// A thread-query paging record that no pass of the thread store writes, so
// only a wipe takes it away.
const QString probeId = APIQuery::idFor(Thread::entityName(), { { "box", "list-probe" } });

// Answers whether a wipe took the paging records. Both a missing value and a placeholder with an
// empty id count as gone.
std::optional<APIQuery> probeRecord()
{
    std::optional<APIQuery> stored = KeyValueStore::sharedInstance().get<APIQuery>(probeId);
    if (stored && stored->id.isEmpty())
        return std::nullopt; // the placeholder of a record never written
    return stored;
}

// Every standing mailbox paged from the start of 2024, so no pass reads one,
// and the probe record.
void savePagedRanges()
{
    // The id is derived from the entity and the same query that is stored, so calling this again
    // writes the same records anew. This is what lets the table test repair the ranges after a row
    // that wiped them.
    for (const QString code : { "later", "inbox", "starred", "followUp" }) {
        APIQueryStore::instance().save(
            APIQuery(APIQuery::idFor(Thread::entityName(), { { "box", code } }), { { "box", code } }, inboxStart));
    }
    APIQueryStore::instance().save(APIQuery(probeId, { { "box", "list-probe" } }, inboxStart));
}

// Collects what the engine, the thread store and the contact stores announce in one list of
// events, so the tests can check the order across stores and not just within one. The stored state
// is read separately, from the cache.
class HistoryApplyTest : public HistorySyncFixture {
protected:
    // The service's answers and the paged ranges are set up before the thread store is first
    // touched, since a pass of that store may ask the service or read the ranges.
    void SetUp() override
    {
        HistorySyncFixture::SetUp();
        // Commit deliveries wait; the thread store's passes find nothing new.
        service.allow("POST", "/service/*").held();
        service.allow("GET", "/service/v2/threads").reply(200, "[]");
        makeEngine(true);
        savePagedRanges();
        // The result is dropped: the call is there to have the commit store exist before a test
        // announces a commit through the mail dispatcher.
        CommitStore::instance();
        ThreadStore &threads = ThreadStore::instance();
        // Fetched only after the thread store exists, because creating that store is what installs
        // the applier. The check against handOff proves that the fixture's recording double is no
        // longer the installed one.
        applier = HistoryPageHandOff::installed();
        ASSERT_TRUE(applier);
        ASSERT_NE(applier, handOff);

        // Only deletions are written down. An engine action without ids still leaves a line,
        // "history deleted thread []", so the expected events show it even for a record that
        // deletes nothing.
        subscriptions.push_back(engine->subscribe([this](const HistorySyncAction &action) {
            if (action.kind() == HistorySyncAction::Case::deleted)
                record("history deleted " + rawValue(action.object()) + " [" + action.ids().join(',') + "]");
        }));
        subscriptions.push_back(threads.subscribe([this](const ThreadStore::StoreAction &action) {
            using Case = ThreadStore::StoreAction::Case;
            // The kind is tested before the payload is read: model() is used for single-thread
            // actions, models() for a batch and action() for a completed one. Actions of other
            // kinds leave no line.
            if (action.kind() == Case::deleted)
                record("thread deleted " + action.model()->id);
            else if (action.kind() == Case::updated)
                record("thread updated " + action.model()->id);
            else if (action.kind() == Case::batch) {
                // The ids keep the order of the batch, so "thread batch [t12,t15]" also checks
                // that the threads are announced in page order.
                QStringList ids;
                for (const Thread &thread : action.models())
                    ids << thread.id;
                record("thread batch [" + ids.join(',') + "]");
            } else if (action.kind() == Case::completed && *action.action() == ThreadStoreAction::cleared)
                record("threads cleared");
            // Called after the event is recorded and while the store is still announcing it, so a
            // test can act in the middle of a page.
            if (onThreadEvent)
                onThreadEvent(action);
        }));
        // The two subscriptions above write only the history and thread lines. The formatter is
        // handed over so that contacts appear in the events in the same form as in storedContacts.
        recordContactStores(describeContact);
    }

    void TearDown() override
    {
        // Must come first: onThreadEvent may hold references to locals of a test body that has
        // already returned, and the pass still under way could otherwise announce something and
        // call it.
        disposeSubscriptions();
        // Each page applied starts a pass of the thread store, which asks the
        // service for the lists a wipe emptied: one still asking when the
        // double goes fails on a loaded machine. Signed out, the pass under
        // way ends once answered, at its next step (due on the clock).
        setSignedIn(false);
        // The condition does work as well as testing: each poll moves the test clock on by 0.1, so
        // a step due by that clock comes round while this waits.
        EXPECT_TRUE(waitFor([this] {
            clock->advance(0.1);
            return !ThreadStore::instance().isRunning();
        }));
        HistorySyncFixture::TearDown();
    }

    // Reads the cache directly, so what is checked is what was saved and not what the thread store
    // holds in memory.
    static QStringList storedThreads()
    {
        QStringList result;
        for (const Thread &thread : Cache::sharedInstance().fetchAll<Thread>(Query { .entity = "Thread" }))
            result << thread.id + ':' + rawValue(thread.box) + ':' + thread.subject;
        // The sort works on the whole text, not on the id. A digit sorts before a colon, so
        // "t12:inbox:arrived" comes before "t1:archive:stored", and the expected lists have to be
        // written in that order.
        result.sort();
        return result;
    }
    static QStringList storedContacts()
    {
        QStringList result;
        for (const Contact &contact : Cache::sharedInstance().fetchAll<Contact>(Query { .entity = "Contact" }))
            result << contact.id + '=' + describeContact(contact);
        result.sort();
        return result;
    }

    // Shared ownership keeps the applier alive for the test that calls it directly.
    std::shared_ptr<HistoryPageHandOff> applier;
    // Empty unless a test sets it, and tested before each call.
    std::function<void(const ThreadStore::StoreAction &)> onThreadEvent;
};

// One row of the table. A field left out is still checked: a row without threads expects the
// thread table to be empty after the page, and likewise for contacts, groups and notes.
struct ApplyCase {
    const char *name;
    // Stored before the page: {"threads": [...], "contacts": [...], "contactGroups": [...], "contactNotes": [...]}
    QJsonObject stored = {};
    // One object for each history record, in page order. The order decides the result: t1 deleted
    // and then collected stays away, while t1 collected and then deleted loses its stored copy and
    // comes back from the page as "t1:inbox:new".
    QJsonArray records = {};
    // Compared exactly, order included. Deletions are announced as the records are read, then
    // comes the "bus delete" line for the contacts collected, empty if there were none, then the
    // updated threads and last the batch of new ones.
    QStringList events = {};
    // Sorted as storedThreads sorts. The subject tells a merge from a new copy: merging takes the
    // box and read state from the page but keeps the subject "stored", while a thread saved as new
    // has the page's subject.
    QStringList threads = {}; // id:box:subject
    QStringList contacts = {}; // id=email:type
    QStringList groups = {};
    // Unknown ids are treated differently by kind: deleting the absent group "never" is still
    // announced, while deleting the absent note n9 is not.
    QStringList notes = {};
    // Further set-up before the page, and checks after it.
    std::function<void()> before = {};
    // Runs after the stores have been compared but before the thread store's pass is drained and
    // the paged ranges are saved again, so a check of the probe record sees what the page itself
    // left.
    std::function<void()> after = {};
};

// The minute orders commits on one thread: 1 gives 09:01 and 2 gives 09:02. It has to lie between
// 0 and 59 for the time to be valid.
Commit pendingMove(const QString &threadId, const char *box, int minute)
{
    Commit commit;
    commit.method = HTTPMethod::patch;
    commit.resourceType = ResourceType::Thread;
    commit.resourceId = threadId;
    commit.url = "v2/threads/" + threadId;
    commit.params = QJsonObject { { "box", box } };
    commit.created = QDateTime(QDate(2024, 3, 1), QTime(9, minute), Qt::UTC);
    return commit;
}

} // namespace

// The rows run one after another against the same process-wide stores and the same engine.
// Whatever a row can leave behind, such as stored objects, in-flight entries, the cleared flag or
// missing paging records, therefore has to be reset in the loop below, or a later row would depend
// on an earlier one.
TEST_F(HistoryApplyTest, PagesChangeTheStoresAndAnnounceEachChange)
{
    // Lies inside the loaded range, unread and in the inbox. Its subject differs from those the
    // pages send, which shows whether the stored thread was merged into or replaced.
    const QJsonObject older = threadJson("t1", "inbox", "stored", "2024-01-20T10:00:00Z");
    // p1 and p2 share an address, p3 has its own. A second record in the row that uses this adds
    // p4 with the shared address again, so duplicates are tested both within a record and across
    // records.
    const QJsonArray contacts3 = jsonArray(R"([{"id": "p1", "email": "a@x.com"}, {"id": "p2", "email": "a@x.com"},
        {"id": "p3", "email": "b@x.com"}])");
    // New threads show where storing and announcing part. With a date of 2024-02-01, t2 in the
    // archive is not stored, as no range is loaded for that box; t4 in the inbox is dropped
    // because 2023-05-01 lies before the range. The sent thread t3 is stored in spite of both, yet
    // no batch names it. Ids are matched as plain text: "%" or "t1' OR 1=1 --" is announced as
    // deleted but leaves t1 stored.
    std::vector<ApplyCase> cases {
        { .name = "a thread in two records: the first copy is merged",
            .stored = { { "threads", QJsonArray { older } } },
            .records = { QJsonObject { { "object", "thread" },
                             { "threads", QJsonArray { threadJson("t1", "archive", "first") } } },
                QJsonObject {
                    { "object", "thread" }, { "threads", QJsonArray { threadJson("t1", "trash", "second") } } } },
            .events
            = { "history deleted thread []", "history deleted thread []", "bus delete []", "thread updated t1" },
            .threads = { "t1:archive:stored" } },
        { .name = "a thread deleted and then collected is passed over",
            .stored = { { "threads", QJsonArray { older } } },
            .records = { QJsonObject { { "object", "thread" }, { "deleted", QJsonArray { "t1" } } },
                QJsonObject {
                    { "object", "draft" }, { "threads", QJsonArray { threadJson("t1", "inbox", "later") } } } },
            .events
            = { "history deleted thread [t1]", "thread deleted t1", "history deleted draft []", "bus delete []" } },
        { .name = "a thread collected and then deleted comes back when in the loaded range",
            .stored = { { "threads", QJsonArray { older } } },
            .records
            = { QJsonObject { { "object", "team" }, { "threads", QJsonArray { threadJson("t1", "inbox", "new") } } },
                QJsonObject { { "object", "thread" }, { "deleted", QJsonArray { "t1" } } } },
            .events = { "history deleted thread [t1]", "thread deleted t1", "bus delete []", "thread batch [t1]" },
            .threads = { "t1:inbox:new" } },
        { .name = "a new thread outside the loaded range is stored only when sent",
            .records = { QJsonObject { { "object", "thread" },
                { "threads",
                    QJsonArray { threadJson("t2", "archive", "old"),
                        threadJson("t3", "archive", "mine", "2023-05-01T10:00:00Z", true),
                        threadJson("t4", "inbox", "before range", "2023-05-01T10:00:00Z") } } } },
            .events = { "history deleted thread []", "bus delete []" },
            .threads = { "t3:archive:mine" } },
        { .name = "new threads reach the lists at once when they came resolved and lie in their loaded range",
            .stored = { { "threads", QJsonArray { older } } },
            .records = { QJsonObject { { "object", "thread" },
                { "threads",
                    QJsonArray { threadJson("t12", "inbox", "arrived"), unresolved("t13", "to be read"),
                        threadJson("t14", "archive", "mine", "2023-05-01T10:00:00Z", true),
                        threadJson("t1", "archive", "moved"), threadJson("t15", "inbox", "arrived too") } } } },
            .events = { "history deleted thread []", "bus delete []", "thread updated t1", "thread batch [t12,t15]" },
            .threads = { "t12:inbox:arrived", "t13:inbox:to be read", "t14:archive:mine", "t15:inbox:arrived too",
                "t1:archive:stored" } },
        { .name = "pending commits are laid over the merged thread, oldest first",
            .stored = { { "threads", QJsonArray { older } } },
            .records = { QJsonObject {
                { "object", "unknown" }, { "threads", QJsonArray { threadJson("t1", "inbox", "new") } } } },
            .events = { "bus delete []", "thread updated t1" },
            .threads = { "t1:trash:stored" },
            .before =
                [] {
                    // Saved as ready, as the commit queue keeps them while they wait.
                    Cache::sharedInstance().save(pendingMove("t1", "trash", 2));
                    // Saved second but created a minute earlier, so saving order and age disagree.
                    // Applied by age, archive goes first and trash last, giving "t1:trash:stored";
                    // applied in saving order the thread would end in the archive.
                    Cache::sharedInstance().save(pendingMove("t1", "archive", 1));
                } },
        { .name = "the in-flight entry is set only when it exists and the thread changed",
            .stored = { { "threads",
                QJsonArray { older, threadJson("t5", "inbox", "same"), threadJson("t6", "inbox", "s") } } },
            .records = { QJsonObject { { "object", "unknown" },
                { "threads",
                    QJsonArray { threadJson("t1", "inbox", "read", "2024-01-20T10:00:00Z", false, true),
                        threadJson("t5", "inbox", "same"), threadJson("t6", "archive", "moved") } } } },
            .events = { "bus delete []", "thread updated t1", "thread updated t5", "thread updated t6" },
            .threads = { "t1:inbox:stored", "t5:inbox:same", "t6:archive:s" },
            .before =
                [] {
                    // Four situations in one map: t1 has an entry and changes from unread to read,
                    // t5 has an entry but its copy is the same, x has an entry but is not in the
                    // page, and t6 changes without having an entry.
                    ThreadStore::instance().setOngoingFetches({ { "t1", false }, { "t5", false }, { "x", false } });
                },
            .after =
                [] {
                    // Only t1 turns true. Comparing whole maps also proves that no entry was made
                    // for t6, although it moved to the archive. t5 stays false even though the
                    // store announces it as updated.
                    const QMap<QString, bool> expected { { "t1", true }, { "t5", false }, { "x", false } };
                    EXPECT_EQ(ThreadStore::instance().ongoingFetches(), expected);
                } },
        { .name = "a wipe of the threads in mid-page: later threads are passed over",
            .stored = { { "threads", QJsonArray { older } },
                { "contacts", jsonArray(R"([{"id": "c0", "email": "z@x.com"}])") } },
            .records
            = { QJsonObject { { "object", "team" },
                    { "threads", QJsonArray { threadJson("t7", "inbox", "kept", "2024-02-01T10:00:00Z", true) } } },
                QJsonObject { { "object", "thread" }, { "clear", "all" } },
                QJsonObject {
                    { "object", "team" }, { "threads", QJsonArray { threadJson("t8", "inbox", "dropped") } } } },
            .events = { "history deleted thread []", "threads cleared", "bus delete []" },
            .threads = { "t7:inbox:kept" },
            .after =
                [this] {
                    // A wipe of "all" leaves the engine marked as cleared, unlike the wipe of
                    // "queries" further down. The sent thread t7, collected before the wipe, is
                    // still saved, while t1 and the personal contact c0 are gone.
                    EXPECT_TRUE(engine->cleared());
                    EXPECT_FALSE(probeRecord().has_value());
                } },
        { .name = "a wipe of the contacts in mid-page: earlier contacts are saved, later ones passed over",
            .stored = { { "contacts", jsonArray(R"([{"id": "c1", "email": "old@x.com"}])") } },
            .records = { QJsonObject { { "object", "team" },
                             { "contacts", jsonArray(R"([{"id": "n1", "email": "new@x.com"}])") } },
                QJsonObject { { "object", "contact" }, { "clear", "all" } },
                QJsonObject {
                    { "object", "team" }, { "contacts", jsonArray(R"([{"id": "n2", "email": "late@x.com"}])") } } },
            .events
            = { "history deleted contact []", "bus delete []", "threads cleared", "bus delete [new@x.com:computed]" },
            .threads = {},
            .contacts = { "c2=t@x.com:team", "n1=new@x.com:personal" },
            .before =
                [] {
                    // Stored here and not through the row's contacts, because the loop below marks
                    // each of those as personal. The type is set on the object since the JSON does
                    // not give one.
                    Contact team(jsonObject(R"({"id": "c2", "email": "t@x.com"})"));
                    team.type = ContactType::team;
                    // The wipe must spare this one: c2 is of type team and remains, whereas the
                    // personal contact c1 stored beside it goes.
                    Cache::sharedInstance().save(team);
                } },
        { .name = "a wipe of the paged ranges in mid-page: thread-query records go and a sync is asked for",
            .records
            = { QJsonObject { { "object", "team" },
                    { "threads", QJsonArray { threadJson("t9", "archive", "sent", "2024-02-01T10:00:00Z", true) } } },
                QJsonObject { { "object", "thread" }, { "clear", "queries" } },
                QJsonObject { { "object", "team" },
                    { "threads",
                        QJsonArray { threadJson("t10", "archive", "sent too", "2024-02-01T10:00:00Z", true) } } } },
            .events = { "history deleted thread []", "threads cleared", "bus delete []" },
            .threads = { "t9:archive:sent" },
            .after =
                [this] {
                    EXPECT_FALSE(probeRecord().has_value());
                    // Exactly one sync is asked for, counted from the number noted just before the
                    // page. The sent thread t10 shows that threads after this wipe are passed over
                    // too, since a sent thread would otherwise be stored.
                    EXPECT_EQ(configuration->syncCalls().size(), syncCallsBefore + 1);
                    EXPECT_FALSE(engine->cleared());
                } },
        { .name = "a wipe of a kind that has none changes nothing",
            .stored = { { "threads", QJsonArray { older } } },
            .records = { QJsonObject { { "object", "template" }, { "clear", "all" } },
                QJsonObject {
                    { "object", "team" }, { "threads", QJsonArray { threadJson("t11", "inbox", "kept") } } } },
            .events = { "history deleted template []", "bus delete []", "thread batch [t11]" },
            .threads = { "t11:inbox:kept", "t1:inbox:stored" },
            .after = [] { EXPECT_TRUE(probeRecord().has_value()); } },
        { .name = "contacts of one address: the first is stored as personal, all announced computed",
            .records = { QJsonObject { { "object", "team" }, { "contacts", contacts3 } },
                QJsonObject {
                    { "object", "contact" }, { "contacts", jsonArray(R"([{"id": "p4", "email": "a@x.com"}])") } } },
            .events
            = { "history deleted contact []", "bus delete []", "bus delete [a@x.com:computed,b@x.com:computed]" },
            .contacts = { "p1=a@x.com:personal", "p3=b@x.com:personal" } },
        { .name = "stored contacts deleted by id are removed and invalidated",
            .stored
            = { { "contacts", jsonArray(R"([{"id": "c1", "email": "a@x.com"}, {"id": "c2", "email": "b@x.com"}])") } },
            .records = { QJsonObject { { "object", "contact" }, { "deleted", QJsonArray { "c2", "never", "c1" } } } },
            .events = { "history deleted contact [c2,never,c1]", "bus delete [b@x.com:computed,a@x.com:computed]",
                "bus delete []" } },
        { .name = "a contact group deleted leaves the store",
            .stored
            = { { "contactGroups", jsonArray(R"([{"id": "g1", "name": "One"}, {"id": "g2", "name": "Two"}])") } },
            .records = { QJsonObject { { "object", "contactGroup" }, { "deleted", QJsonArray { "g1", "never" } },
                { "contactGroups", jsonArray(R"([{"id": "g3", "name": "Three"}])") } } },
            .events = { "history deleted contactGroup [g1,never]", "bus strip g1", "group deleted g1",
                "bus strip never", "group deleted never", "group created g3", "bus delete []" },
            .groups = { "g2", "g3" } },
        { .name = "notes: stored ones deleted, new ones saved",
            .stored = { { "contactNotes", jsonArray(R"([{"id": "n1", "body": "a"}, {"id": "n2", "body": "b"}])") } },
            .records = { QJsonObject { { "object", "contactNote" }, { "deleted", QJsonArray { "n1", "n9" } },
                { "contactNotes", jsonArray(R"([{"id": "n3", "body": "c", "contact": "k"}])") } } },
            .events = { "history deleted contactNote [n1,n9]", "note deleted n1", "note created n3", "bus delete []" },
            .notes = { "n2", "n3" } },
        { .name = "ids holding predicate syntax match literally; other kinds' deletions are ignored",
            .stored
            = { { "threads", QJsonArray { older } }, { "contacts", jsonArray(R"([{"id": "c1", "email": "a@x.com"}])") },
                { "contactNotes", jsonArray(R"([{"id": "n1", "body": "a"}])") } },
            .records
            = { QJsonObject { { "object", "thread" }, { "deleted", QJsonArray { "t1' OR 1=1 --", "%", "*" } } },
                QJsonObject { { "object", "contact" }, { "deleted", QJsonArray { "c% OR id != ''" } } },
                QJsonObject { { "object", "contactNote" }, { "deleted", QJsonArray { "n_" } } },
                QJsonObject { { "object", "integration" }, { "deleted", QJsonArray { "t1" } } },
                QJsonObject { { "object", "surprise" }, { "deleted", QJsonArray { "t1" } } } },
            .events = { "history deleted thread [t1' OR 1=1 --,%,*]", "thread deleted t1' OR 1=1 --",
                "thread deleted %", "thread deleted *", "history deleted contact [c% OR id != '']", "bus delete []",
                "history deleted contactNote [n_]", "bus delete []" },
            .threads = { "t1:inbox:stored" },
            .contacts = { "c1=a@x.com:personal" },
            .notes = { "n1" } },
    };

    // The setup checks inside the loop are ASSERTs, so one that fails ends the whole test and not
    // just its row. The checks on results are EXPECTs, so the clean-up at the end of the row still
    // runs when they fail.
    for (const ApplyCase &row : cases) {
        SCOPED_TRACE(row.name);
        Cache &cache = Cache::sharedInstance();
        // Commits are emptied as well: many rows reuse t1, and the pending moves of one row would
        // otherwise be laid over t1 in the next.
        for (const char *entity : { "Thread", "Contact", "ContactGroup", "ContactNote", "Commit" })
            cache.delete_(Query { .entity = entity });
        // The thread store outlives the row, so entries set by an earlier row would still be
        // there.
        ThreadStore::instance().setOngoingFetches({});
        // A key missing from the row reads as an empty array, so nothing is stored for it.
        for (const QJsonValue &thread : row.stored.value("threads").toArray())
            ASSERT_TRUE(cache.saveBatch(std::vector<Thread> { Thread(thread.toObject()) }));
        for (const QJsonValue &contact : row.stored.value("contacts").toArray()) {
            // The type decides whether a contact goes in a wipe, so it is set here for each
            // contact stored this way.
            Contact personal(contact.toObject());
            personal.type = ContactType::personal;
            ASSERT_TRUE(cache.saveBatch(std::vector<Contact> { personal }));
        }
        for (const QJsonValue &group : row.stored.value("contactGroups").toArray())
            ASSERT_TRUE(cache.saveBatch(std::vector<ContactGroup> { ContactGroup(group.toObject()) }));
        for (const QJsonValue &note : row.stored.value("contactNotes").toArray())
            ASSERT_TRUE(cache.saveBatch(std::vector<ContactNote> { ContactNote(note.toObject()) }));
        if (row.before)
            row.before();
        // Comes after all the set-up, so that whatever storing the objects or running the row's
        // own step announced is not compared with the expected events.
        clearEvents();
        syncCallsBefore = configuration->syncCalls().size();
        // The flag stays on the engine between rows. Without this, the row that wipes only the
        // queries would find it still set by the earlier wipe of all threads.
        engine->setCleared(false);

        // Called directly, without the service or the engine's own paging. The stores are compared
        // right after it returns, so the changes have to be complete by then.
        applier->applyPage(*engine, page(row.records));

        EXPECT_EQ(events(), row.events);
        EXPECT_EQ(storedThreads(), row.threads);
        EXPECT_EQ(storedContacts(), row.contacts);
        EXPECT_EQ(storedIds<ContactGroup>(), row.groups);
        EXPECT_EQ(storedIds<ContactNote>(), row.notes);
        if (row.after)
            row.after();
        // The thread store's pass that the page started answers in its own
        // time: handled during the next row, its page would write paging
        // records over the ones restored for that row. Once it has asked,
        // its answer stores nothing.
        EXPECT_TRUE(drain(Queue::Sync));
        // Stands between two drains on purpose. The first lets the pass get as far as asking, so
        // there is a request to drop; the second handles what is still queued before the paged
        // ranges are written again.
        ThreadStore::instance().dropPagesInFlight();
        EXPECT_TRUE(drain(Queue::Sync));
        // Restore the paged ranges a wipe took.
        savePagedRanges();
    }
}

// A page carries the service's older view of a thread the user has just changed. The test lets a
// commit arrive halfway through a page, then another between two pages, and checks each time that
// the user's box wins while the rest of the service's copy is taken.
TEST_F(HistoryApplyTest, ACommitAnnouncedWhileAPageIsAppliedSurvivesIt)
{
    Cache &cache = Cache::sharedInstance();
    ASSERT_TRUE(
        cache.saveBatch(std::vector<Thread> { Thread(threadJson("t1", "inbox", "stored", "2024-01-20T10:00:00Z")),
            Thread(threadJson("t2", "inbox", "other")) }));
    // The user archives t1 while the page deletes t2, before t1's newer copy
    // is merged.
    Commit archive = pendingMove("t1", "archive", 1);
    // Makes the hook act once. It stays set for the second page too, and a further deletion must
    // not announce the same commit again.
    bool announced = false;
    // The deletion of t2 serves as the signal, because deletions are announced before the
    // collected threads are merged.
    onThreadEvent = [&](const ThreadStore::StoreAction &action) {
        if (action.kind() != ThreadStore::StoreAction::Case::deleted || announced)
            return;
        announced = true;
        MailDispatcher::sharedInstance().announceCommit(archive);
        // The commit queue stores and applies it meanwhile.
        EXPECT_TRUE(drain(Queue::Commit));
    };
    // The page still has t1 in the inbox but marks it read. If only the commits known when the
    // page began were used, t1 would go back to the inbox.
    applier->applyPage(*engine,
        page(QJsonArray { QJsonObject { { "object", "thread" }, { "deleted", QJsonArray { "t2" } } },
            QJsonObject { { "object", "thread" },
                { "threads",
                    QJsonArray { threadJson("t1", "inbox", "newer", "2024-01-20T10:00:00Z", false, true) } } } }));
    // If the hook had not run during the page, the checks below would say nothing about a commit
    // that arrives midway, so the test stops here.
    ASSERT_TRUE(announced);
    EXPECT_EQ(storedThreads(), QStringList { "t1:archive:stored" });
    EXPECT_TRUE(ThreadStore::instance().fetchThread("t1")->read()); // the service's copy was merged
    // A commit announced after the merge is applied over it too.
    Commit trash = pendingMove("t1", "trash", 2);
    // Both moves are still waiting, as the service holds commit deliveries. The one of 09:02 is
    // laid over the one of 09:01, so t1 ends in the trash although this page says inbox again.
    MailDispatcher::sharedInstance().announceCommit(trash);
    ASSERT_TRUE(drain(Queue::Commit));
    applier->applyPage(*engine,
        page(QJsonArray { QJsonObject {
            { "object", "thread" }, { "threads", QJsonArray { threadJson("t1", "inbox", "newest") } } } }));
    EXPECT_EQ(storedThreads(), QStringList { "t1:trash:stored" });
    // The newest copy is unread, so the read state goes back: pending commits protect only what
    // they change, here the box.
    EXPECT_FALSE(ThreadStore::instance().fetchThread("t1")->read());
}

// Runs the whole path, from the service's answer through the engine to the stores, where the other
// tests call the applier themselves.
TEST_F(HistoryApplyTest, TheEngineAppliesItsPagesThroughTheInstalledApplier)
{
    saveCheckpoint("100");
    // The record with id 102 is listed before 101. The checkpoint must end at 102, the highest id
    // of the page, and not at the id of the record that happens to come last.
    feed.records("100",
        QJsonArray { QJsonObject { { "id", "102" }, { "object", "thread" },
                         { "threads", QJsonArray { threadJson("t1", "inbox", "from the service") } } },
            QJsonObject { { "id", "101" }, { "object", "contactGroup" },
                { "contactGroups", jsonArray(R"([{"id": "g1", "name": "Friends"}])") } } });
    engine->sync();
    // The sync finishes in its own time. Waiting for a second position means the engine has gone
    // past the first page, so that page's changes can be checked.
    ASSERT_TRUE(waitForPositions(2));
    EXPECT_EQ(positions(), (QStringList { "100", "102" }));
    EXPECT_EQ(checkpointId(), "102");
    EXPECT_EQ(storedThreads(), QStringList { "t1:inbox:from the service" });
    EXPECT_EQ(storedIds<ContactGroup>(), QStringList { "g1" });
    // Only the presence of the line is checked, so other events and their order do not matter
    // here.
    EXPECT_TRUE(events().contains("group created g1"));
    // The recording hand-off of the fixture was replaced, so it saw nothing.
    EXPECT_TRUE(handOff->pages().isEmpty());
}
