// The activity store's own signal: completed(firstBatch) once a run, after
// the events of the run's first write, from engine actions published on an
// idle engine over a real store file.
#include "Activity/ActivityStore.h"
#include "Base/Store/Cache.h"

#include "support/IdleActivityStore.h"
#include "support/QtPrinters.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <mutex>

using namespace orvanta;
using namespace orvanta::test;

namespace {

using SyncAction = APISyncAction<Activity>;

// The activities made here differ by id alone, with one fixed date for all, so an expected event
// can be named by its id and nothing rests on date order.
Activity opened(const char *id)
{
    Activity activity;
    activity.id = id;
    activity.type = ActivityType::read;
    activity.date = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    activity.updatedDate = activity.date;
    return activity;
}

// Turns an action into a short text, so that a whole run can be compared as one list, order
// included. Of the completed actions, firstBatch alone gets a text of its own; the others read
// "completed". The return after the switch serves a kind outside the listed cases.
QString describe(const ActivityStoreAction &action)
{
    switch (action.kind()) {
    case ActivityStoreAction::Case::created:
        return "created " + action.model()->id;
    case ActivityStoreAction::Case::updated:
        return "updated " + action.model()->id;
    case ActivityStoreAction::Case::deleted:
        return "deleted " + action.model()->id;
    case ActivityStoreAction::Case::completed:
        return *action.action() == ActivityAction::firstBatch ? "firstBatch" : "completed";
    case ActivityStoreAction::Case::cleared:
        return "cleared";
    }
    return {};
}

class ActivityFirstRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The subscription belongs to the store held at this moment. A test that puts another
        // store in its place has to call SetUp again, or the new store's events go unheard.
        store
            ->subscribeNext([this](const ActivityStoreAction &action) {
                // The same mutex guards this append, the copy in heard() and the clear between
                // cases, so the handler may run on a thread other than the test's.
                std::lock_guard lock(mutex);
                events << describe(action);
            })
            .addTo(store->forever());
    }
    QStringList heard()
    {
        std::lock_guard lock(mutex);
        return events;
    }

    // Members are built in this order: the clock is installed before the engine and the store
    // exist, and the store needs the engine.
    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<ActivitySync> engine = idleActivityEngine();
    std::shared_ptr<ActivityStore> store = activityStoreOver(engine);
    std::mutex mutex;
    QStringList events;
};

TEST_F(ActivityFirstRunTest, EachRunSignalsItsFirstWriteOnce)
{
    struct Case {
        const char *name;
        std::vector<SyncAction> actions;
        QStringList events;
    };
    // Each row gives the engine's actions and the exact events they must cause. In "a second page"
    // the signal stands between "created a" and "created b", so the second write brings none;
    // full() starts a new run, whose next write signals again. An empty page still counts as a
    // first write, while the incremental start and end do not use the signal up.
    const std::vector<Case> cases {
        { "a page", { SyncAction::newBatch({ opened("a"), opened("b") }) },
            { "created a", "created b", "firstBatch" } },
        { "an empty page", { SyncAction::newBatch({}) }, { "firstBatch" } },
        { "a second page", { SyncAction::newBatch({ opened("a") }), SyncAction::newBatch({ opened("b") }) },
            { "created a", "firstBatch", "created b" } },
        { "a full pass begins",
            { SyncAction::newBatch({ opened("a") }), SyncAction::full(std::nullopt),
                SyncAction::newBatch({ opened("b") }) },
            { "created a", "firstBatch", "created b", "firstBatch" } },
        { "a first record", { SyncAction::new_(opened("a")), SyncAction::new_(opened("b")) },
            { "created a", "firstBatch", "created b" } },
        { "a page of a stored one",
            { SyncAction::newBatch({ opened("a") }), SyncAction::full(std::nullopt),
                SyncAction::newBatch({ opened("a"), opened("b") }) },
            { "created a", "firstBatch", "updated a", "created b", "firstBatch" } },
        { "what is not a write",
            { SyncAction::incrementalSync(), SyncAction::completedIncremental(),
                SyncAction::newBatch({ opened("a") }) },
            { "created a", "firstBatch" } },
    };
    for (const Case &c : cases) {
        // Each case on a new store over an empty file.
        ASSERT_TRUE(Cache::sharedInstance().delete_(Query { .entity = Activity::entityName() }));
        // The inner assignment runs first, so the engine member is the one the new store listens
        // to and the loop below emits on. The file was emptied before that: a leftover "a" would
        // be reported as updated, not created.
        store = activityStoreOver(engine = idleActivityEngine());
        {
            std::lock_guard lock(mutex);
            events.clear();
        }
        SetUp();
        for (const SyncAction &action : c.actions)
            engine->emit(action);
        // Nothing is waited for, so this rests on the events having been delivered by the time
        // emit returns.
        EXPECT_EQ(heard(), c.events) << c.name;
    }
}

TEST_F(ActivityFirstRunTest, AFullPassEmptiesNothingAsItStartsAndRemovesWhatItDidNotBring)
{
    engine->emit(SyncAction::newBatch({ opened("kept"), opened("gone") }));
    // Starting the full pass removes nothing, and neither does its page: the count stays at 2
    // until completedFull. Only then is "gone" deleted, as the pass brought "kept" alone.
    engine->emit(SyncAction::full(std::nullopt));
    EXPECT_EQ(store->count(), 2);
    engine->emit(SyncAction::newBatch({ opened("kept") }));
    EXPECT_EQ(store->count(), 2);
    engine->emit(SyncAction::completedFull());
    EXPECT_EQ(heard(),
        (QStringList { "created kept", "created gone", "firstBatch", "updated kept", "firstBatch", "deleted gone" }));
    const std::vector<Activity> left = store->fetchAll();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().id, "kept");
}

} // namespace
