// Clearing the local store: which rows and files go, which stay, and what the
// subsystems above hear, in which order, through their reset hooks.
#include "StoreTestSupport.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheResetHooks.h"
#include "Base/Store/CoreDataStackManager.h"
#include "Base/Store/EntityRegistry.h"
#include "KeyValue/KeyValueStore.h"

#include "support/TestCoreConfiguration.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The entities clearing names, as their subsystems describe them, for a
// process in which those subsystems have not registered them.
void registerIfMissing(const QString &name, std::vector<AttributeDescription> attributes)
{
    // Looks first, so a description that a subsystem has already registered stays in force.
    if (!EntityRegistry::instance().entity(name))
        EntityRegistry::instance().add(EntityDescription(name, std::move(attributes)));
}

// The registration is a side effect of initialising this constant, so it is done before a test
// opens the store. SetUp checks the value.
const bool entitiesRegistered = [] {
    const auto text = AttributeType::String;
    registerIfMissing("Thread", { { "id", text } });
    registerIfMissing("Message", { { "accountId", text }, { "id", text } });
    registerIfMissing("Activity", { { "id", text } });
    registerIfMissing("MessageTemplate", { { "id", text }, { "teamId", text } });
    registerIfMissing("Contact", { { "email", text }, { "type", text } });
    registerIfMissing("ContactGroup", { { "id", text } });
    registerIfMissing("Draft", { { "id", text }, { "needsResolve", AttributeType::Boolean } });
    return true;
}();

// Draft is left out because a history clear keeps some of its rows; the tests check drafts
// separately.
const QStringList clearedEntities = { "Thread", "Message", "Activity", "MessageTemplate", "Contact", "ContactGroup" };

void insertRow(const QString &entity, const QVariantMap &values)
{
    // The result holds either a context or an error. A failed ASSERT leaves only this helper, not
    // the test that called it.
    ContextOrError created = CoreDataStackManager::sharedManager().createPrivateQueueContext();
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ManagedObjectContext>>(created));
    auto &context = *std::get<std::unique_ptr<ManagedObjectContext>>(created);
    ManagedObject &row = context.insertNewObject(entity);
    for (auto it = values.begin(); it != values.end(); ++it)
        row.setValue(it.key(), it.value());
    // save() returns an optional error, so a false value means the row was written.
    ASSERT_FALSE(context.save());
}

qint64 rowCount(const QString &entity, const QString &predicate = {}, const QVariantList &arguments = {})
{
    // Without a predicate the query covers the whole table, which is how the tests ask for a
    // total.
    Query query { .entity = entity };
    if (!predicate.isEmpty())
        query.predicate = Predicate::format(predicate, arguments);
    return Cache::sharedInstance().count(query);
}

// Every hook records its name into one journal, in the order they ran.
class Journal {
public:
    void add(const QString &entry)
    {
        // Held by add and take alike, so hooks may record from whichever thread they run on.
        std::lock_guard lock(m_mutex);
        m_entries << entry;
    }
    // What was recorded since the last take.
    QStringList take()
    {
        std::lock_guard lock(m_mutex);
        // Hands over the list and empties it in one step under the lock. An entry added meanwhile
        // lands either in this list or in the next one, and is not lost between them.
        return std::exchange(m_entries, {});
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_entries;
};

// Turns hooks into the strings the journal records, so an expected list can be compared with it
// directly, order included.
QStringList names(std::initializer_list<CacheResetHooks::Hook> hooks)
{
    QStringList list;
    for (const auto hook : hooks)
        list << CacheResetHooks::name(hook);
    return list;
}

// The eleven hooks that a history or full clear runs, in the order they must run. Reordering the
// list changes what the tests demand.
const QStringList allCleared = names({ CacheResetHooks::DraftSyncCleared, CacheResetHooks::ActivitySyncCleared,
    CacheResetHooks::MessageTemplateSyncCleared, CacheResetHooks::TeamTemplateSyncCleared,
    CacheResetHooks::TeamHistorySyncCleared, CacheResetHooks::HistorySyncCleared, CacheResetHooks::ContactSyncCleared,
    CacheResetHooks::TeamContactSyncCleared, CacheResetHooks::ContactGroupSyncCleared,
    CacheResetHooks::TeamContactGroupSyncCleared, CacheResetHooks::ContactNoteSyncCleared });
// Kept apart because clears of contacts and of thread queries also end with this hook, without the
// full list before it. A team clear does not run it.
const QStringList tail = names({ CacheResetHooks::ThreadStoreReset });

class CacheClearTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(entitiesRegistered);
        configuration = TestCoreConfiguration::configure();
        // Every slot is set anew for each test. The closures hold this fixture, and some tests
        // install ones that hold their own locals, so those of the previous test must be replaced
        // before anything is cleared.
        for (int hook = 0; hook < CacheResetHooks::count; ++hook) {
            const auto which = CacheResetHooks::Hook(hook);
            CacheResetHooks::instance().set(which, [this, which] {
                // The application is asked to synchronise only after the
                // thread store's reset.
                const bool synced = configuration->syncCalls().size() > syncsBefore;
                journal.add(CacheResetHooks::name(which) + (synced ? " after sync" : ""));
            });
        }
        // Read last, so whatever configuring the test recorded is not counted as the work of a
        // clear.
        syncsBefore = configuration->syncCalls().size();
    }

    // The sync(false) calls of the clearing under test.
    std::vector<bool> newSyncCalls() const
    {
        const std::vector<bool> calls = configuration->syncCalls();
        // Cuts off the calls made before the baseline: with three recorded then and four now, one
        // element is left.
        return std::vector<bool>(calls.begin() + qsizetype(syncsBefore), calls.end());
    }

    Cache &cache = Cache::sharedInstance();
    std::shared_ptr<TestCoreConfiguration> configuration;
    // Length of the recorded sync calls at the last baseline. The table test moves it forward
    // before each case.
    std::size_t syncsBefore = 0;
    Journal journal;
};

// Key-value records other subsystems write, and which clearings take them.
const QStringList keyValueKeys
    = { "team-t1.templates", "team-t2.templates", "query.Thread.inbox", "apiSyncHistory-history",
          "apiSyncHistory-drafts", "apiSyncHistory-activities", "apiSyncHistory-templates", "apiSyncHistory-contacts",
          "apiSyncHistory-contactGroup", "apiSyncHistory-team-contacts", "apiSyncHistory-team-contactGroup",
          "apiSyncHistory-contactNotes-full", "apiSyncHistory-team-contactNotes-t1-full", "settings.signature" };

TEST_F(CacheClearTest, EachKindRemovesItsRecordsRunsItsHooksAndAsksForOneSync)
{
    // Every key of the list above that starts with "apiSyncHistory-". A history clear takes all
    // ten, while the team templates and the signature stay.
    const QStringList everyCheckpoint = { "apiSyncHistory-history", "apiSyncHistory-drafts",
        "apiSyncHistory-activities", "apiSyncHistory-templates", "apiSyncHistory-contacts",
        "apiSyncHistory-contactGroup", "apiSyncHistory-team-contacts", "apiSyncHistory-team-contactGroup",
        "apiSyncHistory-contactNotes-full", "apiSyncHistory-team-contactNotes-t1-full" };
    // The hooks are compared in exact order. The removed keys are the full set: a key from
    // keyValueKeys that is not named here must survive the case.
    struct Case {
        const char *label;
        CacheClearType type;
        QStringList hooks;
        QStringList removed;
    } cases[] = {
        { "team", CacheClearType::team("t1"),
            names({ CacheResetHooks::TeamStoreCurrentTeam, CacheResetHooks::TeamTemplateSyncTeam,
                CacheResetHooks::TeamHistorySyncTeam, CacheResetHooks::TeamContactSyncTeam,
                CacheResetHooks::TeamContactGroupSyncTeam }),
            { "team-t1.templates" } },
        { "personal contacts", CacheClearType::contacts(ContactType::personal),
            names({ CacheResetHooks::ContactSyncCleared }) + tail, { "apiSyncHistory-contacts" } },
        { "team contacts", CacheClearType::contacts(ContactType::team),
            names({ CacheResetHooks::TeamContactSyncCleared }) + tail, { "apiSyncHistory-team-contacts" } },
        { "enriched contacts", CacheClearType::contacts(ContactType::enriched), tail, {} },
        { "computed contacts", CacheClearType::contacts(ContactType::computed), tail, {} },
        { "generated contacts", CacheClearType::contacts(ContactType::generated), tail, {} },
        { "thread queries", CacheClearType::apiQuery(), tail, { "query.Thread.inbox" } },
        // "apiSyncHistory-team-contact" also takes the team contacts' records.
        { "history", CacheClearType::history(), allCleared + tail,
            QStringList { "query.Thread.inbox" } + everyCheckpoint },
    };
    KeyValueStore &keyValues = KeyValueStore::sharedInstance();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // All keys are written again for each case, since the case before has removed some of
        // them.
        for (const QString &key : keyValueKeys)
            keyValues.save(key, QStringLiteral("stored"));
        syncsBefore = configuration->syncCalls().size();

        cache.clear(c.type);

        // Taking the entries also empties the journal, so the next case starts with nothing
        // recorded.
        EXPECT_EQ(journal.take(), c.hooks);
        // A team clear asks for no synchronisation. Each other kind asks exactly once, with false.
        const bool teamOnly = c.type.kind() == CacheClearType::Kind::team;
        EXPECT_EQ(newSyncCalls(), teamOnly ? std::vector<bool> {} : std::vector<bool> { false });
        // Keys that look alike are told apart here: clearing personal contacts takes
        // "apiSyncHistory-contacts" but must leave "apiSyncHistory-contactGroup" and
        // "apiSyncHistory-team-contacts".
        for (const QString &key : keyValueKeys) {
            EXPECT_EQ(keyValues.get(key).has_value(), !c.removed.contains(key)) << key.toStdString();
            // The row itself, not only the memory in front of it.
            EXPECT_EQ(rowCount("KeyValue", "key == %@", { key }), c.removed.contains(key) ? 0 : 1) << key.toStdString();
        }
    }
}

TEST_F(CacheClearTest, TeamDeletesOnlyThatTeamsTemplates)
{
    insertRow("MessageTemplate", { { "id", "a" }, { "teamId", "t1" } });
    insertRow("MessageTemplate", { { "id", "b" }, { "teamId", "t1" } });
    insertRow("MessageTemplate", { { "id", "c" }, { "teamId", "t2" } });
    // Has no teamId at all, as a template outside a team would; the absent value must not match
    // "t1".
    insertRow("MessageTemplate", { { "id", "private" } });
    // A team id with a quote and SQL text in it. Pasted into a statement, it could widen the
    // condition to every row; as a plain value it is just another id that differs from "t1".
    insertRow("MessageTemplate", { { "id", "quote" }, { "teamId", "t1' OR 1=1 --" } });

    cache.clear(CacheClearType::team("t1"));

    EXPECT_EQ(rowCount("MessageTemplate", "teamId == %@", { "t1" }), 0);
    // Five rows went in and "a" and "b" are gone, which leaves "c", "private" and "quote".
    EXPECT_EQ(rowCount("MessageTemplate"), 3);
    EXPECT_EQ(rowCount("MessageTemplate", "id == %@", { "private" }), 1);
}

TEST_F(CacheClearTest, ContactsOfOneKindGoWithEveryComputedContact)
{
    const ContactType kinds[] = { ContactType::team, ContactType::personal, ContactType::enriched,
        ContactType::computed, ContactType::generated };
    for (const ContactType cleared : kinds) {
        SCOPED_TRACE(rawValue(cleared).toStdString());
        // Empties the table so that each round starts with exactly one contact of each kind.
        cache.delete_(Query { .entity = "Contact" });
        for (const ContactType kind : kinds)
            insertRow("Contact", { { "email", rawValue(kind) + "@example.com" }, { "type", rawValue(kind) } });

        cache.clear(CacheClearType::contacts(cleared));

        for (const ContactType kind : kinds) {
            // Computed contacts go with every kind. Clearing team contacts therefore removes two
            // of the five rows, while clearing computed contacts removes only one.
            const bool gone = kind == cleared || kind == ContactType::computed;
            EXPECT_EQ(rowCount("Contact", "type == %@", { rawValue(kind) }), gone ? 0 : 1)
                << rawValue(kind).toStdString();
        }
    }
}

// The engines are marked before anything is deleted, so no running pass
// writes back what it fetched; the thread store is reset after.
TEST_F(CacheClearTest, HistoryMarksTheEnginesFirstAndKeepsDraftsAwaitingResolution)
{
    // Puts one row into each entity, so that the zero counts at the end show a deletion and not a
    // table that was empty anyway.
    for (const QString &entity : clearedEntities) {
        if (entity == "Message")
            insertRow(entity, { { "accountId", "acc" }, { "id", "m1" } });
        else if (entity == "Contact")
            insertRow(entity, { { "email", "x@example.com" }, { "type", "personal" } });
        else
            insertRow(entity, { { "id", entity.toLower() } });
    }
    insertRow("Draft", { { "id", "pending" }, { "needsResolve", true } });
    insertRow("Draft", { { "id", "resolved" }, { "needsResolve", false } });

    // A count is never -1, so this value left in place would show that the hook did not run.
    std::atomic<qint64> threadsWhenMarked = -1;
    std::atomic<qint64> threadsWhenReset = -1;
    // Replaces the journal entry for this hook. Counting inside the hook captures the store at
    // that moment: one thread while the engines are being marked, none by the time the thread
    // store is reset.
    CacheResetHooks::instance().set(CacheResetHooks::DraftSyncCleared, [&] { threadsWhenMarked = rowCount("Thread"); });
    CacheResetHooks::instance().set(CacheResetHooks::ThreadStoreReset, [&] { threadsWhenReset = rowCount("Thread"); });

    cache.clear(CacheClearType::history());

    EXPECT_EQ(threadsWhenMarked.load(), 1);
    EXPECT_EQ(threadsWhenReset.load(), 0);
    for (const QString &entity : clearedEntities)
        EXPECT_EQ(rowCount(entity), 0) << entity.toStdString();
    // Of the two drafts, the one with needsResolve set stays and the other goes with the history.
    EXPECT_EQ(rowCount("Draft", "id == %@", { "pending" }), 1);
    EXPECT_EQ(rowCount("Draft", "id == %@", { "resolved" }), 0);
}

// A store file also written by a build whose model has entities this one
// lacks: a history clear empties their tables as well, and keeps the commit
// queue, the other key-value records and the schema record.
TEST_F(CacheClearTest, HistoryEmptiesEveryStoredTableRegisteredOrNot)
{
    // The second name contains double quotes, so a clear that puts table names into SQL without
    // escaping them would fail on it.
    const QStringList unknownTables = { "Reminder", "Saved \"Search\"" };
    // Rows left by other tests would spoil the exact counts of 1 below.
    for (const char *kept : { "Commit", "Draft" })
        cache.delete_(Query { .entity = kept });
    insertRow("ContactNote", { { "id", "note" }, { "contact", "c1" } });
    insertRow("Thread", { { "id", "t" } });
    insertRow("Commit", { { "id", "queued" }, { "status", "ready" } });
    insertRow("Draft", { { "id", "awaiting" }, { "needsResolve", true } });
    KeyValueStore::sharedInstance().save(QStringLiteral("settings.signature"), QStringLiteral("stored"));
    {
        RawDatabase raw(storePath());
        for (const QString &table : unknownTables) {
            // Confirms that the name is really unknown to the registry; otherwise the test would
            // exercise only the path for registered entities.
            ASSERT_FALSE(EntityRegistry::instance().entity(table)) << table.toStdString();
            QString quoted = table;
            // SQL writes a double quote inside a quoted name as two, so Saved "Search" becomes
            // "Saved ""Search""" in the statement.
            quoted.replace("\"", "\"\"");
            ASSERT_TRUE(raw.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (id TEXT); "
                                                "INSERT INTO \"%1\" VALUES ('a'), ('b');")
                                     .arg(quoted)))
                << raw.lastError().toStdString();
        }
    }

    cache.clear(CacheClearType::history());

    // Counts straight from the file. Cache reports 0 for an entity missing from the model, which
    // would make the check pass even with the rows still there.
    RawDatabase raw(storePath());
    const auto rows = [&](const QString &table) {
        QString quoted = table;
        quoted.replace("\"", "\"\"");
        return raw.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(quoted)).toLongLong();
    };
    for (const QString &table : unknownTables + QStringList { "ContactNote", "Thread" })
        EXPECT_EQ(rows(table), 0) << table.toStdString();
    EXPECT_EQ(rows("Commit"), 1);
    // This draft survives because needsResolve is true, by the same rule as in the test above.
    EXPECT_EQ(rows("Draft"), 1);
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM KeyValue WHERE key = 'settings.signature'").toLongLong(), 1);
    EXPECT_EQ(rows("orvanta_schema"), 1);
}

// The sync engines' guarded setters wait on the lock queue; clearing from a
// work queue must get through them.
TEST_F(CacheClearTest, ClearsFromAWorkQueueThroughGuardedSetters)
{
    std::atomic<int> flagsSet = 0;
    // Walks neighbouring enum values, so the expected total of 10 depends on their order in the
    // enum. ContactNoteSyncCleared lies outside this range.
    for (int hook = CacheResetHooks::DraftSyncCleared; hook <= CacheResetHooks::TeamContactGroupSyncCleared; ++hook) {
        // Each hook blocks until the lock queue has run its block. If the clear itself occupied
        // that queue while running hooks, this would never return.
        CacheResetHooks::instance().set(
            CacheResetHooks::Hook(hook), [&] { Queue(Queue::Lock).queue().sync([&] { ++flagsSet; }); });
    }
    insertRow("Thread", { { "id", "t" } });

    // Blocks the test thread until the clear has finished on the history queue, so the counts
    // below need no further wait.
    Queue(Queue::History).queue().sync([&] { cache.clear(CacheClearType::history()); });

    EXPECT_EQ(flagsSet.load(), 10);
    EXPECT_EQ(rowCount("Thread"), 0);
}

// Clearing everything marks the engines, deletes the store files and then
// resets the thread store, which already finds an empty store.
TEST_F(CacheClearTest, NukeDeletesTheStoreBeforeTheThreadStoreIsReset)
{
    insertRow("Thread", { { "id", "t" } });
    KeyValueStore &keyValues = KeyValueStore::sharedInstance();
    keyValues.save(QStringLiteral("settings.signature"), QStringLiteral("stored"));
    const QString path = storePath();
    // The file must exist beforehand, or its absence after the clear would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(path));
    // Starts as true so that the check below fails if the hook never runs.
    std::atomic<bool> storeThereAtReset = true;
    // Takes the place of the fixture's hook, so it has to record its own name to keep the journal
    // complete.
    CacheResetHooks::instance().set(CacheResetHooks::ThreadStoreReset, [&] {
        storeThereAtReset = QFileInfo::exists(path);
        journal.add(CacheResetHooks::name(CacheResetHooks::ThreadStoreReset));
    });

    cache.clear(CacheClearType::nuke());

    EXPECT_EQ(journal.take(), allCleared + tail);
    EXPECT_FALSE(storeThereAtReset.load());
    // SQLite keeps the "-wal" and "-shm" files beside the store. They have to go with it, since a
    // leftover log does not belong to the fresh store.
    for (const char *suffix : { "", "-wal", "-shm" })
        EXPECT_FALSE(QFileInfo::exists(path + suffix)) << suffix;
    // Has to come after the checks for missing files, because reading opens the store again.
    EXPECT_EQ(rowCount("Thread"), 0);
    EXPECT_EQ(newSyncCalls(), std::vector<bool> { false });
    // The shared key-value store forgot what the deleted files held.
    EXPECT_FALSE(keyValues.get(QStringLiteral("settings.signature")).has_value());
    EXPECT_TRUE(QFileInfo::exists(path)); // counting made a fresh store
}

} // namespace
