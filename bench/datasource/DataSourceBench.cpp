// The keyed list model on long lists: removals and single updates at random
// places (an update gives a row a new date, so most rows move), each timed as
// the mean of one change, beside the mean of one insertion while building a
// hash set of the same keys, in the same run. Goal on 100,000 rows: a change
// costs at most ten times an insertion; the 10,000-row rows show how it grows.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "Base/Lists/DataSource.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSet>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

using namespace orvanta;

namespace {

struct BenchRow {
    QString key;
    qint64 date = 0;

    QString identifier() const { return key; }
    bool operator==(const BenchRow &other) const { return date == other.date; }
    // Newest first, as thread rows are.
    bool operator<(const BenchRow &other) const { return date > other.date; }
};

class BenchList : public DataSource<BenchRow, int> {
public:
    static std::shared_ptr<BenchList> create() { return std::shared_ptr<BenchList>(new BenchList()); }
    using DataSource::remove;
    using DataSource::update;

private:
    BenchList()
        : DataSource(0, {}, "BenchList")
    {
    }
};

std::vector<QString> makeKeys(long count)
{
    std::vector<QString> keys;
    keys.reserve(count);
    for (long i = 0; i < count; ++i)
        keys.push_back(QStringLiteral("thread-%1").arg(0x5f3759df ^ (i * 2654435761u), 16, 16, QChar('0')));
    return keys;
}

// A list of `rows` rows (filled outside the timing), then rows / 10 removals
// and as many updates of random rows, timed; the figure is per change.
void BM_ListChanges(benchmark::State &state)
{
    const long rows = state.range(0);
    const long changes = rows / 10;
    const std::vector<QString> keys = makeKeys(rows);
    std::mt19937_64 random(42);
    std::shared_ptr<BenchList> list;
    for (auto _ : state) {
        state.PauseTiming();
        list.reset(); // the former round's list goes outside the timing
        list = BenchList::create();
        std::vector<BenchRow> page;
        page.reserve(rows);
        for (long i = 0; i < rows; ++i)
            page.push_back({ keys[i], qint64(rows - i) * 1000 });
        list->update(page, true);
        std::vector<long> order(rows);
        for (long i = 0; i < rows; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        state.ResumeTiming();

        for (long i = 0; i < changes; ++i)
            list->remove(keys[order[i]]);
        for (long i = changes; i < 2 * changes; ++i)
            list->update(BenchRow { keys[order[i]], qint64(random() % (rows * 1000)) });
        benchmark::DoNotOptimize(list->count());
    }
    state.SetItemsProcessed(state.iterations() * 2 * changes);
}

void BM_HashSetBuild(benchmark::State &state)
{
    const long rows = state.range(0);
    const std::vector<QString> keys = makeKeys(rows);
    for (auto _ : state) {
        QSet<QString> set;
        for (const QString &key : keys)
            set.insert(key);
        benchmark::DoNotOptimize(set.size());
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const long small = bench::benchSize(10000, 500);
    const long large = bench::benchSize(100000, 2000);
    for (long rows : { small, large }) {
        bench::medianOf(
            benchmark::RegisterBenchmark("list_changes", BM_ListChanges)->Arg(rows), benchmark::kMillisecond, 5);
        bench::medianOf(
            benchmark::RegisterBenchmark("hash_set_build", BM_HashSetBuild)->Arg(rows), benchmark::kMillisecond, 5);
    }

    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto nanosecondsEach = [&](const std::string &name, long rows) {
        const double perSecond = reporter.figures[name + "/" + std::to_string(rows)].itemsPerSecond;
        return perSecond > 0 ? 1e9 / perSecond : 0.0;
    };
    bench::reportFigure("a removal or move on a list model of " + std::to_string(large) + " rows",
        { nanosecondsEach("list_changes", large), "ns" },
        { nanosecondsEach("hash_set_build", large), "ns (a hash set insertion)" }, bench::Goal::atMost, 10.0);
    return 0;
}
