// Per-thread connections, their registry, and closing the store so its files
// can be deleted with no handle open on them.
#include "StoreTestSupport.h"

#include "support/Wait.h"

#include "Base/Store/Cache.h"
#include "Base/Store/CoreDataStackManager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Tables are cleared before each test, but the manager and the cache are shared by the whole
// process, so the store generation and open connections carry over between tests. That is why the
// tests compare with a generation or handle count read beforehand.
class StoreConnectionsTest : public ::testing::Test {
protected:
    void SetUp() override { clearTestTables(); }

    CoreDataStackManager &manager = CoreDataStackManager::sharedManager();
    Cache &cache = Cache::sharedInstance();
};

TEST_F(StoreConnectionsTest, ClosingTheStoreClosesEveryThreadsConnection)
{
    // Both workers stay alive between run calls, which keeps their connections open while this
    // thread closes the store. Each run has finished its job by the time it returns, so the
    // results can be read directly afterwards.
    JobThread first;
    JobThread second;
    first.run([&] { cache.save(Note::make("from first")); });
    second.run([&] { cache.save(Note::make("from second")); });
    ASSERT_EQ(cache.count(Query { .entity = Note::entityName() }), 2);
    const QString path = storePath();
    ASSERT_GE(openStoreDescriptors(path, "-wal"), 3); // this thread's and both workers'

    const quint64 generation = manager.storeGeneration();
    // Starting at -1 makes the check for 0 fail if the callback never runs.
    int openInside = -1;
    const bool ran = manager.runWithStoreClosed([&] {
        // The handles are counted inside the callback because any thread may reopen the store once
        // runWithStoreClosed returns.
        openInside
            = openStoreDescriptors(path) + openStoreDescriptors(path, "-wal") + openStoreDescriptors(path, "-shm");
        // The journal and shared-memory files go together with the main file, so that no stale
        // journal lies beside the database created next.
        for (const char *suffix : { "", "-wal", "-shm" })
            QFile::remove(path + suffix);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(openInside, 0);
    EXPECT_EQ(manager.storeGeneration(), generation + 1);

    // Every thread reopens on its next call and finds a new, empty store.
    qint64 seenByFirst = -1;
    // This is the same thread that saved a note earlier. Reading 0 shows that it reached the new
    // file instead of going on with a handle to the deleted one.
    first.run([&] { seenByFirst = cache.count(Query { .entity = Note::entityName() }); });
    EXPECT_EQ(seenByFirst, 0);
    second.run([&] { EXPECT_TRUE(cache.save(Note::make("after"))); });
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName() }), QStringList({ "after" }));
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(StoreConnectionsTest, ClosingWaitsForOpenContextsAndHoldsNewOnesBack)
{
    ASSERT_TRUE(cache.save(Note::make("kept")));
    const quint64 generation = manager.storeGeneration();

    // The counter numbers the two events in the order they happen: closing takes 1 and the late
    // count takes 2. A value of -1 means the event has not happened yet.
    std::atomic<int> sequence = 0;
    std::atomic<bool> released = false;
    std::atomic<int> closedAt = -1;
    std::atomic<int> lateContextAt = -1;
    std::atomic<bool> sawRelease = false;

    std::mutex mutex;
    std::condition_variable changed;
    bool holderHasContext = false;
    bool letGo = false;

    std::thread holder([&] {
        ContextOrError created = manager.createPrivateQueueContext();
        // Not an ASSERT: leaving early would keep the test waiting forever.
        EXPECT_TRUE(std::holds_alternative<std::unique_ptr<ManagedObjectContext>>(created));
        {
            std::unique_lock lock(mutex);
            holderHasContext = true;
            changed.notify_all();
            // Waiting gives up the mutex, which lets the main thread see holderHasContext and
            // later set letGo. The condition is rechecked on every wakeup, so a spurious one does
            // not end the wait.
            changed.wait(lock, [&] { return letGo; });
        }
        // The flag is set before the context is dropped. In the other order the closer could run
        // in between and read false although it had waited correctly.
        released = true;
        created = StoreError {}; // drops the context
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holderHasContext; });
    }

    std::thread closer([&] {
        manager.runWithStoreClosed([&] {
            sawRelease = released.load();
            closedAt = ++sequence;
        });
    });
    // The generation moves as soon as closing starts; closing then waits.
    ASSERT_TRUE(waitFor([&] { return manager.storeGeneration() == generation + 1; }));
    // The holder still has its context here, so the callback must not have run even though the
    // generation has already moved.
    EXPECT_EQ(closedAt.load(), -1);

    // This thread starts after closing has begun, so its count has to wait for the callback to
    // finish. It then finds the one kept note, as this callback deletes no files.
    std::thread late([&] {
        qint64 count = cache.count(Query { .entity = Note::entityName() });
        lateContextAt = ++sequence;
        EXPECT_EQ(count, 1);
    });

    {
        // Changing letGo under the mutex keeps the change from falling between the holder's check
        // and its sleep, where the notification would be lost.
        std::lock_guard lock(mutex);
        letGo = true;
    }
    changed.notify_all();
    holder.join();
    closer.join();
    late.join();

    EXPECT_TRUE(sawRelease.load());
    EXPECT_EQ(closedAt.load(), 1);
    EXPECT_EQ(lateContextAt.load(), 2);
}

TEST_F(StoreConnectionsTest, ClosingIsRefusedOnAThreadWithAnOpenContext)
{
    bool ran = false;
    {
        ContextOrError created = manager.createPrivateQueueContext();
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ManagedObjectContext>>(created));
        // Waiting here would never end, because the context being waited for belongs to the
        // waiting thread. The call returns false without running the callback, and succeeds once
        // the scope has destroyed the context.
        EXPECT_FALSE(manager.runWithStoreClosed([&] { ran = true; }));
        EXPECT_FALSE(ran);
    }
    EXPECT_TRUE(manager.runWithStoreClosed([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

// Each open connection keeps its own handle on the journal; SQLite may keep
// a closed connection's handle on the main file for reuse, so that is not
// counted.
TEST_F(StoreConnectionsTest, AThreadsConnectionClosesWhenTheThreadEnds)
{
    ASSERT_TRUE(cache.save(Note::make("main")));
    const QString path = storePath();
    const int before = openStoreDescriptors(path, "-wal");
    int during = 0;
    {
        JobThread worker;
        worker.run([&] {
            // The count itself is ignored; the call is there to make the worker open its
            // connection.
            cache.count(Query { .entity = Note::entityName() });
            during = openStoreDescriptors(path, "-wal");
        });
    }
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(openStoreDescriptors(path, "-wal"), before);
}

TEST_F(StoreConnectionsTest, TwoContextsOnOneThreadReadButDoNotBothWrite)
{
    ContextOrError first = manager.createPrivateQueueContext();
    ContextOrError second = manager.createPrivateQueueContext();
    auto &a = *std::get<std::unique_ptr<ManagedObjectContext>>(first);
    auto &b = *std::get<std::unique_ptr<ManagedObjectContext>>(second);

    Note::make("a").managedObject(a);
    // These calls return an optional error, so an empty result means success. After this save the
    // other context must see the row.
    ASSERT_FALSE(a.save().has_value());
    std::vector<ManagedObject> rows;
    ASSERT_FALSE(b.execute(FetchRequest { .entityName = Note::entityName() }, &rows).has_value());
    EXPECT_EQ(rows.size(), 1u);

    // A writer on this thread would wait for itself; the second is refused.
    qint64 deleted = 0;
    // The delete leaves this context writing until its save below. In between the second context
    // is refused at once, and after the save the same delete goes through.
    ASSERT_FALSE(a.deleteObjects(FetchRequest { .entityName = Note::entityName() }, &deleted).has_value());
    const std::optional<StoreError> refused
        = b.deleteObjects(FetchRequest { .entityName = Note::entityName() }, &deleted);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->description.contains("another context of this thread is writing"));
    ASSERT_FALSE(a.save().has_value());
    EXPECT_FALSE(b.deleteObjects(FetchRequest { .entityName = Note::entityName() }, &deleted).has_value());
}

// A context counted before a clear began works on the files about to go; the
// store the clear leaves behind must still get its tables at the next use.
TEST_F(StoreConnectionsTest, EveryThreadKeepsWorkingAcrossClearsMadeWhileItUsesTheStore)
{
    std::atomic<bool> stop = false;
    std::atomic<int> failures = 0;
    std::vector<std::thread> users;
    for (int n = 0; n < 3; ++n) {
        users.emplace_back([&, n] {
            const QString id = QStringLiteral("user-%1").arg(n);
            while (!stop) {
                ContextOrError created = manager.createPrivateQueueContext();
                auto *context = std::get_if<std::unique_ptr<ManagedObjectContext>>(&created);
                qint64 count = 0;
                // The count returns an error when it fails, so an engaged result adds a failure,
                // as does a context that could not be created.
                if (!context || (*context)->count(FetchRequest { .entityName = Note::entityName() }, &count))
                    ++failures;
                created = StoreError {}; // this thread holds no context while it saves
                // Only a failed write counts: whether the row already exists depends on when the
                // last clear ran.
                if (cache.write(Note::make(id)) == Cache::SaveResult::failed)
                    ++failures;
            }
        });
    }

    int brokenAt = -1;
    for (int clear = 0; clear < 500 && brokenAt < 0; ++clear) {
        // A fatal assertion in this loop would return with the user threads still joinable, and
        // destroying them would end the process. Failures are therefore recorded in brokenAt and
        // checked after the joins.
        EXPECT_TRUE(cache.nuke().empty());
        ContextOrError created = manager.createPrivateQueueContext();
        auto *context = std::get_if<std::unique_ptr<ManagedObjectContext>>(&created);
        qint64 count = 0;
        const bool counted = context && !(*context)->count(FetchRequest { .entityName = Note::entityName() }, &count);
        created = StoreError {};
        if (!counted || cache.write(Note::make("probe")) == Cache::SaveResult::failed)
            brokenAt = clear;
    }
    stop = true;
    for (std::thread &user : users)
        user.join();

    EXPECT_EQ(brokenAt, -1) << "the store stopped working after clear " << brokenAt;
    EXPECT_EQ(failures.load(), 0);
    // The filter is needed because the user threads may have written their own rows since the last
    // clear. One probe row remains, as each clear removes the one before it.
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName(), .predicate = Predicate::format("id == %@", { "probe" }) }),
        QStringList({ "probe" }));
}

// A thread that already holds a context may open another while a clear waits
// for it; that one still belongs to the files being cleared.
TEST_F(StoreConnectionsTest, AContextOpenedWhileAClearWaitsLeavesTheNextStoreWhole)
{
    const quint64 generation = manager.storeGeneration();
    std::mutex mutex;
    std::condition_variable changed;
    bool holderHasContext = false;
    bool letGo = false;
    std::atomic<bool> innerOpened = false;

    std::thread holder([&] {
        ContextOrError outer = manager.createPrivateQueueContext();
        EXPECT_TRUE(std::holds_alternative<std::unique_ptr<ManagedObjectContext>>(outer));
        {
            std::unique_lock lock(mutex);
            holderHasContext = true;
            changed.notify_all();
            changed.wait(lock, [&] { return letGo; });
        }
        // The outer context is still open, so the clear cannot proceed. Holding this second one
        // back as if it came from a new thread would leave each side waiting for the other.
        ContextOrError inner = manager.createPrivateQueueContext();
        innerOpened = std::holds_alternative<std::unique_ptr<ManagedObjectContext>>(inner);
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return holderHasContext; });
    }
    std::thread closer([&] { EXPECT_TRUE(cache.nuke().empty()); });
    // The clear has begun and waits for the holder's context.
    ASSERT_TRUE(waitFor([&] { return manager.storeGeneration() == generation + 1; }));
    {
        std::lock_guard lock(mutex);
        letGo = true;
    }
    changed.notify_all();
    holder.join();
    closer.join();

    EXPECT_TRUE(innerOpened.load());
    // A result of created shows both that the earlier rows are gone and that the new store has its
    // tables.
    EXPECT_EQ(cache.write(Note::make("after")), Cache::SaveResult::created);
    EXPECT_EQ(noteIds(Query { .entity = Note::entityName() }), QStringList({ "after" }));
}

} // namespace
