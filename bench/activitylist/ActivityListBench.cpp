// The activity feed's list: a first page of 100 from the store, then 5,000
// created events through the list's gate, collapse, own test and
// update(item), into a delegate that counts its reports, beside the base
// list fed the same 5,100 items through update(item) directly, in the same
// run.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "Activity/ActivityDataSource.h"
#include "Activity/ActivityStore.h"
#include "Activity/ActivitySync.h"
#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/PublishSubject.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace orvanta;

namespace {

constexpr int firstPage = 100;
long g_events = 0;
std::shared_ptr<ActivityStore> g_store;

Activity benchActivity(int i)
{
    Activity activity;
    activity.id = QStringLiteral("activity-%1").arg(i);
    activity.type = i % 3 == 0 ? ActivityType::link : ActivityType::read;
    activity.threadId = QStringLiteral("thread-%1").arg(i);
    activity.recipient = QStringLiteral("Person %1 <person%1@example.invalid>").arg(i);
    activity.subject = QStringLiteral("Plans for the week, part %1").arg(i);
    activity.date = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(60 * i);
    activity.updatedDate = activity.date;
    return activity;
}

// The stored page (the oldest) and the events after it, newer.
std::vector<Activity> stored()
{
    std::vector<Activity> activities;
    for (int i = 0; i < firstPage; ++i)
        activities.push_back(benchActivity(i));
    return activities;
}
std::vector<Activity> arriving()
{
    std::vector<Activity> activities;
    for (int i = 0; i < g_events; ++i)
        activities.push_back(benchActivity(firstPage + i));
    return activities;
}

class CountingDelegate : public DataSourceDelegate {
public:
    void dataSourceWithInserted(const std::vector<qint64> &positions) override { reports += positions.size(); }
    void dataSourceWithUpdated(const std::vector<qint64> &positions) override { reports += positions.size(); }
    void dataSourceWithRemoved(const std::vector<qint64> &positions) override { reports += positions.size(); }
    std::size_t reports = 0;
};

class BaseList : public DataSource<ActivityDataSourceItem, ActivityDataSourceMode> {
public:
    static std::shared_ptr<BaseList> create(std::weak_ptr<DataSourceDelegate> delegate)
    {
        return std::shared_ptr<BaseList>(new BaseList(std::move(delegate)));
    }
    using DataSource::update;

private:
    explicit BaseList(std::weak_ptr<DataSourceDelegate> delegate)
        : DataSource(ActivityDataSourceMode::feed({}), std::move(delegate), "BaseList")
    {
    }
};

void BM_FeedList(benchmark::State &state)
{
    const std::vector<Activity> events = arriving();
    for (auto _ : state) {
        auto delegate = std::make_shared<CountingDelegate>();
        const std::shared_ptr<ActivityDataSource> list
            = ActivityDataSource::create(ActivityDataSourceMode::feed({}), delegate, { .activities = g_store.get() });
        while (list->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        for (const Activity &activity : events)
            g_store->emit(ActivityStoreAction::created(activity));
        while (list->count() < qint64(firstPage + events.size() + 1))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        list->cleanup();
        benchmark::DoNotOptimize(delegate->reports);
    }
    state.SetItemsProcessed(state.iterations() * (firstPage + g_events));
}

void BM_BaseList(benchmark::State &state)
{
    std::vector<ActivityDataSourceItem> items;
    for (const Activity &activity : stored())
        items.push_back(ActivityDataSourceItem::activity(activity));
    for (const Activity &activity : arriving())
        items.push_back(ActivityDataSourceItem::activity(activity));
    for (auto _ : state) {
        auto delegate = std::make_shared<CountingDelegate>();
        const std::shared_ptr<BaseList> list = BaseList::create(delegate);
        for (const ActivityDataSourceItem &item : items)
            list->update(item);
        list->update(ActivityDataSourceItem::loadMore());
        benchmark::DoNotOptimize(delegate->reports);
    }
    state.SetItemsProcessed(state.iterations() * (firstPage + g_events));
}

} // namespace

int main(int argc, char **argv)
{
    const bench::TemporaryDataHome home;
    QCoreApplication app(argc, argv);
    g_events = bench::benchSize(5000, 500);
    Cache::sharedInstance().saveBatch(stored());
    // An engine that never runs: nobody counts as signed in for it.
    g_store = ActivityStore::create<ActivityStore>(
        APISync<Activity>::create<ActivitySync>(APISyncDependencies {
            .api = API::create(),
            .keyValues = &KeyValueStore::sharedInstance(),
            .realtime = PublishSubject<RealTimeEvent>().asObservable(),
            .userHistory = {},
            .teamHistory = {},
            .hasSignedInUser = [] { return false; },
            .userTeam = [] { return std::optional<QString>(); },
            .loadedUserTeams = PublishSubject<std::optional<QString>>().asObservable(),
        }),
        ModelStoreDependencies { .api = nullptr, .cache = &Cache::sharedInstance(), .currentTeam = {} });

    const int repetitions = int(bench::benchSize(5, 2));
    bench::medianOf(benchmark::RegisterBenchmark("feed_list", BM_FeedList), benchmark::kMillisecond, repetitions);
    bench::medianOf(benchmark::RegisterBenchmark("base_list", BM_BaseList), benchmark::kMillisecond, repetitions);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bench::reportFigure("activity feed list, a first page of " + std::to_string(firstPage) + " then "
            + std::to_string(g_events) + " created events",
        { reporter.figures["feed_list"].realTime, "ms" },
        { reporter.figures["base_list"].realTime, "ms (the base list fed the same items by update(item))" },
        bench::Goal::atMost, 1.5);
    g_store.reset();
    return 0;
}
