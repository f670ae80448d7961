// The store's steps for each engine action, on the real local store.
#include "SyncFixture.h"

#include "Observables/BlockingLatch.h"
#include "support/QueueWait.h"

#include <thread>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Feeds engine actions to a memo store and checks two results: what the store publishes, collected
// in storeLog, and which rows the local store then holds. Most tests go through apply, which emits
// on the calling thread, so the outcome can be checked on the next line without waiting. The
// confirmed deletion instead passes through the service double and the Sync queue, and so has to
// wait. The later tests hold a store inside its step while its owner lets go, and check which
// action cases carry a model.
class APIStoreTest : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // Leftover rows would turn an expected created into updated, so they go before the engine
        // is made.
        clearStoredMemos();
        makeEngine(false);
    }

    // Emits as if the engine had produced the action; the store's step has run when this returns.
    void apply(const APISyncAction<Memo> &action) { engine->emit(action); }

    Memo memo(const char *id, int minute, const char *title = "") const
    {
        return Memo(QString::fromLatin1(id), at(minute), QString::fromLatin1(title));
    }

    // One id=title line per row, ordered by id because storedMemos returns them so.
    QStringList stored() const
    {
        QStringList lines;
        for (const Memo &m : storedMemos())
            lines << m.id + QLatin1Char('=') + m.title;
        return lines;
    }
};

TEST_F(APIStoreTest, SingleRecordKeepsTheNewerCopy)
{
    struct Step {
        Memo record;
        QString published; // empty: nothing
        QString storedTitle;
    };
    // Each step starts from the row the one before left. Against the stored minute 12, minute 11
    // is dropped without an action, while an equal minute 12 still replaces the title: only a
    // strictly older copy loses.
    const std::vector<Step> steps = {
        { memo("a", 10, "first"), "created a", "first" },
        { memo("a", 12, "newer"), "updated a", "newer" },
        { memo("a", 11, "older"), "", "newer" },
        { memo("a", 12, "same date"), "updated a", "same date" },
    };
    for (const Step &step : steps) {
        storeLog.clear();
        apply(APISyncAction<Memo>::new_(step.record));
        EXPECT_EQ(storeLog.all(), step.published.isEmpty() ? QStringList() : QStringList({ step.published }))
            << step.record.title.toStdString();
        EXPECT_EQ(stored(), QStringList({ QStringLiteral("a=") + step.storedTitle }));
    }
}

TEST_F(APIStoreTest, PageReplacesByIdAndTellsCreatedFromUpdated)
{
    apply(APISyncAction<Memo>::new_(memo("b", 5, "old b")));
    storeLog.clear();
    apply(APISyncAction<Memo>::newBatch({ memo("a", 9, "a"), memo("b", 8, "new b"), memo("c", 7, "c") }));
    EXPECT_EQ(storeLog.all(), QStringList({ "created a", "updated b", "created c" }));
    // A resumed pass repeats records: still one row each.
    storeLog.clear();
    apply(APISyncAction<Memo>::newBatch({ memo("c", 7, "c again"), memo("d", 6, "d") }));
    EXPECT_EQ(storeLog.all(), QStringList({ "updated c", "created d" }));
    EXPECT_EQ(stored(), QStringList({ "a=a", "b=new b", "c=c again", "d=d" }));
    EXPECT_EQ(store->count(), 4);
}

TEST_F(APIStoreTest, DeletedPublishesTheRecordAsItWasStored)
{
    apply(APISyncAction<Memo>::new_(memo("a", 5, "stored title")));
    storeLog.clear();
    Lines deletedTitles;
    store
        ->subscribeNext([&](const APIStoreAction<Memo, MemoStoreEvent> &action) {
            if (action.kind() == APIStoreAction<Memo, MemoStoreEvent>::Case::deleted)
                deletedTitles.add(action.model()->title);
        })
        .addTo(store->forever());
    // The action carries only an id. x has no row, so nothing is published for it; for a the title
    // can only come from the row, which the store therefore has to read before removing it.
    apply(APISyncAction<Memo>::deleted(QStringLiteral("x")));
    apply(APISyncAction<Memo>::deleted(QStringLiteral("a")));
    EXPECT_EQ(storeLog.all(), QStringList({ "deleted a" }));
    EXPECT_EQ(deletedTitles.all(), QStringList({ "stored title" }));
    EXPECT_FALSE(store->fetch(QStringLiteral("a")));
}

TEST_F(APIStoreTest, FullPassRemovesWhatItDidNotBringOnlyWhenItEnds)
{
    Memo pending = memo("p", 1, "pending");
    // needsResolve keeps p from being removed at the end of the pass, though no page brings it.
    pending.needsResolve = true;
    Cache::sharedInstance().save(pending);
    apply(APISyncAction<Memo>::newBatch({ memo("a", 9), memo("b", 8), memo("c", 7) }));
    storeLog.clear();

    // Progress markers of other passes change nothing.
    apply(APISyncAction<Memo>::incrementalSync());
    apply(APISyncAction<Memo>::completedIncremental());
    apply(APISyncAction<Memo>::completedFull()); // no full pass seen start
    EXPECT_TRUE(storeLog.all().isEmpty());
    EXPECT_EQ(store->count(), 4);

    // From here the store notes which ids arrive: a, then n, then c. At completedFull the rows are
    // a, b, c, n and p; p awaits resolution, so b is the only one left to delete.
    apply(APISyncAction<Memo>::full(std::nullopt));
    apply(APISyncAction<Memo>::newBatch({ memo("a", 9) }));
    apply(APISyncAction<Memo>::new_(memo("n", 12))); // saved meanwhile
    EXPECT_EQ(storeLog.all(), QStringList({ "updated a", "created n" })) << "nothing removed before the end";
    apply(APISyncAction<Memo>::newBatch({ memo("c", 7) }));
    apply(APISyncAction<Memo>::completedFull());
    EXPECT_EQ(storeLog.all(), QStringList({ "updated a", "created n", "updated c", "deleted b" }));
    EXPECT_EQ(idsOf(storedMemos()), QStringList({ "a", "c", "n", "p" }));

    // Once ended, another completedFull removes nothing more.
    storeLog.clear();
    apply(APISyncAction<Memo>::completedFull());
    EXPECT_TRUE(storeLog.all().isEmpty());
}

TEST_F(APIStoreTest, FullPassRemovesEveryRecordItDidNotBringInStoreOrder)
{
    Memo pending = memo("p", 1, "pending");
    pending.needsResolve = true;
    // Saved in the order e, b, p, a, d, so deletions in store order read e, b, d, where sorting by
    // id would give b, d, e.
    Cache::sharedInstance().saveBatch(
        std::vector<Memo> { memo("e", 2, "e"), memo("b", 3, "b"), pending, memo("a", 4, "a"), memo("d", 5, "d") });
    Lines deletedTitles;
    store
        ->subscribeNext([&](const APIStoreAction<Memo, MemoStoreEvent> &action) {
            if (action.kind() == APIStoreAction<Memo, MemoStoreEvent>::Case::deleted)
                deletedTitles.add(action.model()->title);
        })
        .addTo(store->forever());

    apply(APISyncAction<Memo>::full(std::nullopt));
    apply(APISyncAction<Memo>::newBatch({ memo("a", 4, "a") }));
    storeLog.clear();
    apply(APISyncAction<Memo>::completedFull());
    EXPECT_EQ(storeLog.all(), QStringList({ "deleted e", "deleted b", "deleted d" }));
    EXPECT_EQ(deletedTitles.all(), QStringList({ "e", "b", "d" }));
    EXPECT_EQ(idsOf(storedMemos()), QStringList({ "a", "p" }));
}

TEST_F(APIStoreTest, DeleteWaitsForTheServiceToConfirm)
{
    apply(APISyncAction<Memo>::new_(memo("a", 5)));
    storeLog.clear();
    ServiceExpectation held = service.expect("DELETE", QStringLiteral("/service/v1/memos/a")).held();
    store->delete_(memo("a", 5));
    ASSERT_TRUE(service.waitForRequests(1));
    // Lets work already queued finish first, so an early deletion would show in the checks below.
    drain(Queue::Sync);
    EXPECT_TRUE(storeLog.all().isEmpty());
    EXPECT_TRUE(store->fetch(QStringLiteral("a")));
    held.release();
    ASSERT_TRUE(waitForEngine(QStringLiteral("deleted a")));
    drain(Queue::Sync);
    EXPECT_EQ(storeLog.all(), QStringList({ "deleted a" }));
    EXPECT_FALSE(store->fetch(QStringLiteral("a")));
}

// A memo store whose step for a record waits until the test lets it go, then
// goes on using the store.
class HeldMemoStore : public MemoStore {
public:
    // Shared with the test, which still has to signal release after its own pointer to the store
    // is gone.
    struct Hooks {
        detail::BlockingLatch entered;
        detail::BlockingLatch release;
    };

    HeldMemoStore(std::shared_ptr<APISync<Memo>> sync, std::shared_ptr<Hooks> hooks)
        : MemoStore(std::move(sync))
        , m_hooks(std::move(hooks))
    {
    }

protected:
    void handleSave(const Memo &model) override
    {
        m_hooks->entered.signal();
        // The wait is bounded, so a test that fails before signalling cannot block the engine
        // thread for good.
        m_hooks->release.wait(std::chrono::duration_cast<std::chrono::milliseconds>(eventDeadline));
        // Touches a member after the wait: had the store been destroyed meanwhile, this would
        // write to freed memory.
        m_handled.push_back(model.id);
        MemoStore::handleSave(model);
    }

private:
    const std::shared_ptr<Hooks> m_hooks;
    std::vector<QString> m_handled;
};

TEST_F(APIStoreTest, StoreLetGoDuringAStepOnTheEngineThreadLivesUntilTheStepEnds)
{
    auto hooks = std::make_shared<HeldMemoStore::Hooks>();
    std::shared_ptr<HeldMemoStore> held = MemoStore::create<HeldMemoStore>(engine, hooks);
    const std::weak_ptr<HeldMemoStore> watched = held;
    // Emitting runs the step on the emitting thread, which blocks in handleSave, so it needs a
    // thread besides the test's.
    std::thread engineThread([&] { apply(APISyncAction<Memo>::new_(memo("a", 5, "held"))); });
    // The step must be inside handleSave before the pointer is dropped; earlier, the store could
    // simply be gone when the action arrives.
    ASSERT_TRUE(hooks->entered.wait(std::chrono::duration_cast<std::chrono::milliseconds>(eventDeadline)));
    held.reset(); // the owner lets go while the step runs
    hooks->release.signal();
    engineThread.join();
    EXPECT_TRUE(watched.expired()) << "the engine keeps no store alive after its step";
    EXPECT_EQ(stored(), QStringList({ "a=held" }));
}

TEST(APIStoreActionTest, ModelOfEachCase)
{
    using Action = APIStoreAction<Memo, MemoStoreEvent>;
    const Memo a(QStringLiteral("a"), at(1));
    EXPECT_EQ(Action::created(a).model(), a);
    EXPECT_EQ(Action::updated(a).model(), a);
    EXPECT_EQ(Action::deleted(a).model(), a);
    EXPECT_FALSE(Action::cleared().model());
    EXPECT_FALSE(Action::completed(MemoStoreEvent::none).model());
    EXPECT_EQ(*Action::completed(MemoStoreEvent::none).action(), MemoStoreEvent::none);
}

} // namespace
