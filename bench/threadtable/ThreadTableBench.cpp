// The thread list adaptor in an offscreen thread table, 10,000 thread rows:
// the first insertion, 200 update reports of 20 rows (read-state changes,
// half of them on screen), a removal of 1,000 rows and scrolling a viewport
// at a time; beside a bare kit table showing the same thread rows, configured
// directly, doing the same. Both tables pay for the rows alike, so what the
// adaptor adds (its reports, batches and cell configuration) is measured.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "ScreenBench.h"

#include "rows/ThreadTableCellView.h"
#include "shell/ShellStores.h"
#include "threads/ThreadsDataSourceDelegate.h"
#include "threads/ThreadsTableView.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

namespace {

using orvanta::ThreadsDataSourceItem;

const int rowCount = int(orvanta::bench::benchSize(10000, 500));
constexpr int updateReports = 200;
constexpr int rowsPerUpdate = 20;
const int removed = rowCount / 10;
constexpr QSize viewportSize(420, 660);

ThreadsDataSourceItem item(int index, bool read)
{
    const QString id = QStringLiteral("t%1").arg(index);
    orvanta::Thread thread(QJsonObject { { "id", id }, { "account", "acc1" }, { "box", "inbox" },
        { "status", "resolved" }, { "subject", QStringLiteral("Thread subject number %1").arg(index) },
        { "internal", "2024-01-01T10:00:00.000Z" },
        { "messages", QJsonArray { QJsonObject { { "id", id + "-m" }, { "read", read } } } } });
    return ThreadsDataSourceItem::thread(thread, orvanta::ThreadsDataSourceItemSort::Internal);
}

// The reports a list would make, the same for both tables.
std::vector<std::vector<qint64>> updateBatches()
{
    std::vector<std::vector<qint64>> batches;
    for (int report = 0; report < updateReports; ++report) {
        std::vector<qint64> rows;
        for (int i = 0; i < rowsPerUpdate; ++i) {
            // Half on screen (the first rows), half anywhere below.
            rows.push_back(i % 2 == 0 ? i / 2 : (report * 97 + i * 31) % rowCount);
        }
        batches.push_back(std::move(rows));
    }
    return batches;
}

// The bare reference: a kit table of the same thread rows, each configured
// directly, replaying the same reports.
class BareRows final : public orvanta::TableDataSource, public orvanta::TableDelegate {
public:
    std::vector<ThreadsDataSourceItem> *items = nullptr;
    int numberOfRows(orvanta::KitTableView *) override { return int(items->size()); }
    QWidget *viewFor(orvanta::KitTableView *table, int, int row) override
    {
        const QString identifier = orvanta::ThreadTableCellView::normalIdentifier();
        auto *cell = static_cast<orvanta::ThreadTableCellView *>(table->makeView(identifier));
        if (!cell)
            cell = orvanta::ThreadTableCellView::make(orvanta::shellStores(), identifier);
        cell->configure((*items)[size_t(row)], false, inbox);
        return cell;
    }
    std::optional<double> heightOfRow(orvanta::KitTableView *, int) override { return 110; }
    const orvanta::ThreadsDataSourceMode &mode() const { return inbox; }

private:
    const orvanta::ThreadsDataSourceMode inbox
        = orvanta::ThreadsDataSourceMode::mail(orvanta::MailBox(orvanta::MailBox::Kind::inbox));
};

std::set<int> allRows(int count)
{
    std::set<int> rows;
    for (int i = 0; i < count; ++i)
        rows.insert(i);
    return rows;
}

struct AdaptorTable {
    AdaptorTable()
    {
        table.resize(viewportSize);
        orvanta::ThreadsDataSourceDelegate::registerCells(orvanta::shellStores(), &table);
        adaptor = std::make_shared<orvanta::ThreadsDataSourceDelegate>(
            orvanta::shellStores(), &table, orvanta::ThreadsDataSourceDelegateType::Default,
            [this](qint64 row) { return items[size_t(row)]; },
            [] { return orvanta::ThreadsDataSourceMode::mail(orvanta::MailBox(orvanta::MailBox::Kind::inbox)); },
            [] { return std::shared_ptr<orvanta::ThreadsDataSource>(); }, [this] { return qint64(items.size()); });
        table.show();
    }
    void fill()
    {
        items.clear();
        table.reloadData();
        // The list's rows, made once: only the table's work is measured.
        static const std::vector<ThreadsDataSourceItem> unread = [] {
            std::vector<ThreadsDataSourceItem> made;
            for (int i = 0; i < rowCount; ++i)
                made.push_back(item(i, false));
            return made;
        }();
        items = unread;
        std::vector<qint64> positions(items.size());
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = qint64(i);
        adaptor->dataSourceWithInserted(positions);
    }
    orvanta::ThreadsTableView table;
    std::vector<ThreadsDataSourceItem> items;
    std::shared_ptr<orvanta::ThreadsDataSourceDelegate> adaptor;
};

struct BareTable {
    BareTable()
    {
        rows.items = &items;
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.resize(viewportSize);
        table.show();
    }
    void fill()
    {
        items.clear();
        table.reloadData();
        static const std::vector<ThreadsDataSourceItem> unread = [] {
            std::vector<ThreadsDataSourceItem> made;
            for (int i = 0; i < rowCount; ++i)
                made.push_back(item(i, false));
            return made;
        }();
        items = unread;
        table.beginUpdates();
        table.insertRows(allRows(rowCount), orvanta::TableAnimation::effectFade);
        table.endUpdates();
    }
    orvanta::KitTableView table;
    BareRows rows;
    std::vector<ThreadsDataSourceItem> items;
};

void BM_AdaptorBatches(benchmark::State &state)
{
    AdaptorTable screen;
    const auto batches = updateBatches();
    std::vector<ThreadsDataSourceItem> read;
    for (int i = 0; i < rowCount; ++i)
        read.push_back(item(i, true));
    for (auto _ : state) {
        screen.fill();
        for (const auto &batch : batches) {
            for (qint64 row : batch)
                screen.items[size_t(row)] = read[size_t(row)];
            screen.adaptor->dataSourceWithUpdated(batch);
            QCoreApplication::processEvents();
        }
        std::vector<qint64> gone;
        for (int i = 0; i < removed; ++i)
            gone.push_back(qint64(i * 7 % rowCount));
        std::sort(gone.begin(), gone.end());
        gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
        // The owner's list drops the rows in one pass, as a list model does.
        std::vector<ThreadsDataSourceItem> kept;
        kept.reserve(screen.items.size());
        for (size_t i = 0, next = 0; i < screen.items.size(); ++i) {
            if (next < gone.size() && qint64(i) == gone[next])
                ++next;
            else
                kept.push_back(std::move(screen.items[i]));
        }
        screen.items = std::move(kept);
        screen.adaptor->dataSourceWithRemoved(gone);
    }
}

void BM_BareBatches(benchmark::State &state)
{
    BareTable bare;
    const auto batches = updateBatches();
    std::vector<ThreadsDataSourceItem> read;
    for (int i = 0; i < rowCount; ++i)
        read.push_back(item(i, true));
    for (auto _ : state) {
        bare.fill();
        for (const auto &batch : batches) {
            // The least a table of these rows needs: the rows on screen
            // configured again in place, the others only changed in the list.
            for (qint64 row : batch) {
                bare.items[size_t(row)] = read[size_t(row)];
                if (auto *cell = dynamic_cast<orvanta::ThreadTableCellView *>(bare.table.viewAt(0, int(row))))
                    cell->configure(bare.items[size_t(row)], false, bare.rows.mode());
            }
            QCoreApplication::processEvents();
        }
        std::set<int> gone;
        for (int i = 0; i < removed; ++i)
            gone.insert(i * 7 % rowCount);
        std::vector<ThreadsDataSourceItem> kept;
        kept.reserve(bare.items.size());
        for (size_t i = 0; i < bare.items.size(); ++i) {
            if (!gone.count(int(i)))
                kept.push_back(std::move(bare.items[i]));
        }
        bare.items = std::move(kept);
        bare.table.beginUpdates();
        bare.table.removeRows(gone, orvanta::TableAnimation::effectFade | orvanta::TableAnimation::slideUp);
        bare.table.endUpdates();
    }
}

void BM_AdaptorScroll(benchmark::State &state)
{
    AdaptorTable screen;
    screen.fill();
    orvanta::bench::scrollAndPaint(state, screen.table);
}

void BM_BareScroll(benchmark::State &state)
{
    BareTable bare;
    bare.fill();
    orvanta::bench::scrollAndPaint(state, bare.table);
}

BENCHMARK(BM_AdaptorBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdaptorScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareScroll)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The rows are handed the library's stores.
    const orvanta::bench::ScreenBenchProcess process(argc, argv);
    orvanta::bench::MedianReporter reporter;
    orvanta::bench::ScreenBenchProcess::runBenchmarks(argc, argv, reporter);

    // The adaptor adds its cells' configuration and the in-place refresh of
    // updated rows; a list's reports should stay near the table's own cost.
    orvanta::bench::reportFigure("thread table adaptor, " + std::to_string(rowCount)
            + " rows: first insertion, 200 update reports of 20 rows, a removal of a tenth",
        { reporter.figures["BM_AdaptorBatches"].realTime, "ms" },
        { reporter.figures["BM_BareBatches"].realTime, "ms (a bare kit table of the same rows)" },
        orvanta::bench::Goal::atMost, 1.5);
    orvanta::bench::reportFigure("thread table adaptor, a viewport scrolled and painted",
        { reporter.figures["BM_AdaptorScroll"].realTime, "us" },
        { reporter.figures["BM_BareScroll"].realTime, "us (a bare kit table of the same rows)" },
        orvanta::bench::Goal::atMost, 1.3);
    return 0;
}
