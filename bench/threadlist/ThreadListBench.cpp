// The first load of a mailbox's thread list: 5,000 stored threads of an
// account's inbox, from set() until the list holds every row (one batch,
// sorted in the rows' order), beside the thread store's local fetch of the
// same box alone in the same run.
#include "../BenchSize.h"
#include "../BenchSupport.h"
#include "../RawThreads.h"

#include "Base/Lists/DataSourceDelegate.h"
#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Mail/Stores/APIQueryStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "ThreadList/ThreadsDataSource.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

using namespace orvanta;

long g_count = 0;
std::shared_ptr<ThreadStore> g_store;
const MailBox g_box(MailBox::Kind::inbox, QStringLiteral("acc1"));

// Counts the reports, as a table would take them.
class CountingDelegate : public DataSourceDelegate {
public:
    void dataSourceWithInserted(const std::vector<qint64> &positions) override { inserted += positions.size(); }
    void dataSourceWithUpdated(const std::vector<qint64> &) override { }
    void dataSourceWithRemoved(const std::vector<qint64> &) override { }
    std::size_t inserted = 0;
};

void fillBox()
{
    std::mt19937 random(20240501);
    std::vector<Thread> threads;
    for (long i = 0; i < g_count; ++i) {
        const QDateTime internal = QDateTime::fromSecsSinceEpoch(1600000000 + qint64(random() % 10000000), Qt::UTC);
        const QString id = QStringLiteral("t%1").arg(i);
        Thread thread(QJsonObject { { "id", id }, { "account", "acc1" }, { "box", "inbox" }, { "status", "resolved" },
            { "apiId", "api-" + id }, { "internal", internal.toString(Qt::ISODateWithMs) },
            { "sort", internal.addSecs(qint64(random() % 86400)).toString(Qt::ISODateWithMs) },
            { "messages",
                QJsonArray { QJsonObject { { "id", id + "-m" }, { "internal", internal.toString(Qt::ISODateWithMs) },
                    { "from", "Ann Lee <ann@example.com>" }, { "to", QJsonArray { "me@example.com" } },
                    { "snippet", "Thanks for the update on the quarterly numbers" } } } } });
        threads.push_back(std::move(thread));
    }
    Cache::sharedInstance().saveBatch(threads, true);
    // Paged to its end: the list asks the service for nothing.
    APIQueryStore::instance().save(
        APIQuery(ThreadStore::queryId(g_box), {}, QDateTime::fromSecsSinceEpoch(1500000000, Qt::UTC), true));
}

void BM_ListFirstLoad(benchmark::State &state)
{
    const auto delegate = std::make_shared<CountingDelegate>();
    const auto list = ThreadsDataSource::create(ThreadsDataSourceMode::of(ThreadsDataSourceMode::Kind::none), delegate,
        false, { .threads = g_store, .drafts = nullptr, .search = nullptr });
    for (auto _ : state) {
        list->set(ThreadsDataSourceMode::mail(g_box));
        while (list->count() < g_count)
            QCoreApplication::processEvents();
        if (list->count() != g_count)
            state.SkipWithError("the list lacks rows");
    }
    state.SetItemsProcessed(state.iterations() * g_count);
}

void BM_StoreFetch(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<Thread> page;
        g_store->fetch(g_box).subscribe([&page](const std::vector<Thread> &threads) { page = threads; });
        if (page.size() != std::size_t(g_count))
            state.SkipWithError("the page lacks threads of the box");
        benchmark::DoNotOptimize(page.data());
    }
    state.SetItemsProcessed(state.iterations() * g_count);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::TemporaryDataHome home;
    QCoreApplication application(argc, argv);
    g_count = bench::benchSize(5000, 200);
    fillBox();
    g_store = bench::localThreadStore();
    bench::medianOf(benchmark::RegisterBenchmark("list_first_load", BM_ListFirstLoad), benchmark::kMillisecond, 3);
    bench::medianOf(benchmark::RegisterBenchmark("store_fetch", BM_StoreFetch), benchmark::kMillisecond, 3);

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The list places the store's page in one batch: placing costs at most
    // what the fetch itself costs.
    bench::reportFigure("first load of a thread list over " + std::to_string(g_count) + " stored threads",
        { reporter.figures["list_first_load"].realTime, "ms" },
        { reporter.figures["store_fetch"].realTime, "ms (the thread store's fetch of that box)" }, bench::Goal::atMost,
        2.00);
    g_store->dispose();
    return 0;
}
