// The thread list adaptor in an offscreen thread table, 10,000 thread rows:
// the first insertion, 200 update reports of 20 rows (read-state changes,
// half of them on screen), a removal of 1,000 rows and scrolling a viewport
// at a time; beside a bare kit table with a label cell doing the same.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "threads/ThreadsDataSourceDelegate.h"
#include "threads/ThreadsTableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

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
        { "messages", QJsonArray { QJsonObject { { "id", id + "-m" }, { "unread", !read } } } } });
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

// The bare reference: a kit table with a label cell, replaying the same
// reports directly.
class BareRows final : public orvanta::TableDataSource, public orvanta::TableDelegate {
public:
    std::vector<QString> *texts = nullptr;
    int numberOfRows(orvanta::KitTableView *) override { return int(texts->size()); }
    QWidget *viewFor(orvanta::KitTableView *table, int, int row) override
    {
        auto *label = static_cast<QLabel *>(table->makeView(QStringLiteral("label")));
        if (!label) {
            label = new QLabel;
            orvanta::KitTableView::setIdentifier(label, QStringLiteral("label"));
        }
        label->setText((*texts)[size_t(row)]);
        return label;
    }
    std::optional<double> heightOfRow(orvanta::KitTableView *, int) override { return 110; }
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
        orvanta::ThreadsDataSourceDelegate::registerCells(&table);
        adaptor = std::make_shared<orvanta::ThreadsDataSourceDelegate>(
            &table, orvanta::ThreadsDataSourceDelegateType::Default, [this](qint64 row) { return items[size_t(row)]; },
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
        rows.texts = &texts;
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.resize(viewportSize);
        table.show();
    }
    void fill()
    {
        texts.clear();
        table.reloadData();
        static const std::vector<QString> unread = [] {
            std::vector<QString> made;
            for (int i = 0; i < rowCount; ++i)
                made.push_back(QStringLiteral("Thread subject number %1").arg(i));
            return made;
        }();
        texts = unread;
        table.beginUpdates();
        table.insertRows(allRows(rowCount), orvanta::TableAnimation::effectFade);
        table.endUpdates();
    }
    orvanta::KitTableView table;
    BareRows rows;
    std::vector<QString> texts;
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
    std::vector<QString> read;
    for (int i = 0; i < rowCount; ++i)
        read.push_back(QStringLiteral("Thread subject number %1 (read)").arg(i));
    for (auto _ : state) {
        bare.fill();
        for (const auto &batch : batches) {
            std::set<int> rows;
            for (qint64 row : batch) {
                bare.texts[size_t(row)] = read[size_t(row)];
                rows.insert(int(row));
            }
            bare.table.beginUpdates();
            bare.table.reloadData(rows, { 0 });
            bare.table.endUpdates();
            QCoreApplication::processEvents();
        }
        std::set<int> gone;
        for (int i = 0; i < removed; ++i)
            gone.insert(i * 7 % rowCount);
        std::vector<QString> kept;
        kept.reserve(bare.texts.size());
        for (size_t i = 0; i < bare.texts.size(); ++i) {
            if (!gone.count(int(i)))
                kept.push_back(std::move(bare.texts[i]));
        }
        bare.texts = std::move(kept);
        bare.table.beginUpdates();
        bare.table.removeRows(gone, orvanta::TableAnimation::effectFade | orvanta::TableAnimation::slideUp);
        bare.table.endUpdates();
    }
}

template<class Table> void scrollAndPaint(benchmark::State &state, Table &table)
{
    QImage canvas(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = table.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + table.viewport()->height();
        bar->setValue(next > bar->maximum() ? 0 : next);
        QPainter painter(&canvas);
        table.viewport()->render(&painter);
        // As the program's loop would, between two steps.
        QCoreApplication::processEvents();
    }
}

void BM_AdaptorScroll(benchmark::State &state)
{
    AdaptorTable screen;
    screen.fill();
    scrollAndPaint(state, screen.table);
}

void BM_BareScroll(benchmark::State &state)
{
    BareTable bare;
    bare.fill();
    scrollAndPaint(state, bare.table);
}

BENCHMARK(BM_AdaptorBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareBatches)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdaptorScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareScroll)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    orvanta::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // The adaptor adds its cells' configuration and the in-place refresh of
    // updated rows; a list's reports should stay near the table's own cost.
    orvanta::bench::reportFigure("thread table adaptor, " + std::to_string(rowCount)
            + " rows: first insertion, 200 update reports of 20 rows, a removal of a tenth",
        { reporter.figures["BM_AdaptorBatches"].realTime, "ms" },
        { reporter.figures["BM_BareBatches"].realTime, "ms (a bare kit table with a label cell)" },
        orvanta::bench::Goal::atMost, 1.5);
    orvanta::bench::reportFigure("thread table adaptor, a viewport scrolled and painted",
        { reporter.figures["BM_AdaptorScroll"].realTime, "us" },
        { reporter.figures["BM_BareScroll"].realTime, "us (a bare kit table with a label cell)" },
        orvanta::bench::Goal::atMost, 1.3);
    return 0;
}
