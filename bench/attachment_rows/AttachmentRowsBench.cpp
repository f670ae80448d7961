// Attachment rows in an offscreen kit table, 10,000 files of twenty types:
// scrolling a viewport at a time and painting it, beside the same table with
// plain label cells showing the same texts. The rows' icons come from the
// type icon cache, so the type database stays off the scroll path.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "controls/AttachmentTableCellView.h"
#include "kit/KitTableView.h"

#include "Mail/Records/Attachment.h"
#include "Mail/Stores/MessageStore.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/NumberHelpers.h"
#include "User/Session/UserStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>

#include <memory>
#include <vector>

namespace {

// Both data sources return this count and files() makes exactly this many records, so a row index
// below it is valid in files() and in LabelRows::texts.
const int rowCount = int(orvanta::bench::benchSize(10000, 300));
constexpr QSize viewportSize(420, 660);
constexpr double rowHeight = 50;
// The length of this list is tied to the i % 20 in files(): with fewer entries that index would
// run past the end, with more the extra types would never appear.
const char *const types[] = { "pdf", "png", "jpg", "txt", "docx", "xlsx", "pptx", "zip", "gz", "mp3", "mp4", "csv",
    "html", "json", "ics", "eml", "svg", "psd", "ai", "key" };

// The list is built on the first call and kept until the program ends, so both table variants read
// the same records and later calls only return a reference.
const std::vector<std::shared_ptr<orvanta::Attachment>> &files()
{
    static const std::vector<std::shared_ptr<orvanta::Attachment>> made = [] {
        std::vector<std::shared_ptr<orvanta::Attachment>> list;
        const QDateTime updated(QDate(2024, 3, 5), QTime(9, 30), Qt::UTC);
        for (int i = 0; i < rowCount; ++i) {
            auto file = std::make_shared<orvanta::Attachment>();
            file->id = QStringLiteral("f%1").arg(i);
            // Row 23 takes types[3] and becomes "Quarterly file number 23.txt".
            file->name = QStringLiteral("Quarterly file number %1.%2").arg(i).arg(QLatin1String(types[i % 20]));
            // Sizes grow by 37 bytes a row, from 1000 for row 0 to 370963 for row 9999, so no two
            // rows share one.
            file->fileSize = 1000 + qint64(i) * 37;
            // Dates step back a day per row and start over every 300 rows: row 299 falls on 11 May
            // 2023, row 300 on 5 March 2024 again.
            file->updatedDate = updated.addDays(-(i % 300));
            list.push_back(file);
        }
        return list;
    }();
    return made;
}

class Rows final : public orvanta::TableDataSource, public orvanta::TableDelegate {
public:
    int numberOfRows(orvanta::KitTableView *) override { return rowCount; }
    QWidget *viewFor(orvanta::KitTableView *table, int, int row) override
    {
        // The cast relies on Screen having registered a factory under this identifier that makes
        // this very type.
        auto *cell = static_cast<orvanta::AttachmentTableCellView *>(table->makeView(QStringLiteral("attachmentCell")));
        cell->configure(files()[size_t(row)]);
        return cell;
    }
};

// The reference: a label with the row's texts.
class LabelRows final : public orvanta::TableDataSource, public orvanta::TableDelegate {
public:
    // The texts are put together here, before any scrolling, so formatting dates and sizes is no
    // part of the label table's measured time.
    LabelRows()
    {
        for (const auto &file : files())
            texts.push_back(file->name + QStringLiteral("   ") + orvanta::toTimeStampString(file->updatedDate)
                + QStringLiteral("   ") + orvanta::toByteSizeString(file->fileSize));
    }
    int numberOfRows(orvanta::KitTableView *) override { return rowCount; }
    QWidget *viewFor(orvanta::KitTableView *table, int, int row) override
    {
        auto *label = static_cast<QLabel *>(table->makeView(QStringLiteral("label")));
        // Screen registers no factory for "label", so a null answer is expected here. The new
        // label is tagged with the identifier that makeView is asked for.
        if (!label) {
            label = new QLabel;
            label->setTextFormat(Qt::PlainText);
            orvanta::KitTableView::setIdentifier(label, QStringLiteral("label"));
        }
        // Set on every call, since a label handed back by makeView may still hold another row's
        // text.
        label->setText(texts[size_t(row)]);
        return label;
    }
    std::vector<QString> texts;
};

template<class Source> struct Screen {
    Screen()
    {
        table.registerCell(QStringLiteral("attachmentCell"), [] {
            return new orvanta::AttachmentTableCellView(
                orvanta::MessageStore::instance(), orvanta::UserStore::sharedInstance());
        });
        // One object serves as both source and delegate, and both are set before reloadData() so
        // that the table has rows and cells to ask for.
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.setRowHeight(rowHeight);
        table.resize(viewportSize);
        table.show();
        table.reloadData();
        // Events pending from showing and loading are handled here, ahead of the timed loop.
        QCoreApplication::processEvents();
    }
    orvanta::KitTableView table;
    Source rows;
};

template<class Source> void scrollAndPaint(benchmark::State &state)
{
    // Built outside the loop, so making the table and its data source is not timed.
    Screen<Source> screen;
    QImage canvas(screen.table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = screen.table.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + screen.table.viewport()->height();
        // A step past the end goes back to the top. Without this the bar would stay clamped at its
        // maximum, and later iterations would paint without scrolling.
        bar->setValue(next > bar->maximum() ? 0 : next);
        QPainter painter(&canvas);
        screen.table.viewport()->render(&painter);
        // Work the scroll has queued is handled within the same iteration and so counts towards
        // its time.
        QCoreApplication::processEvents();
    }
}

void BM_AttachmentRowsScroll(benchmark::State &state)
{
    scrollAndPaint<Rows>(state);
}

void BM_LabelRowsScroll(benchmark::State &state)
{
    scrollAndPaint<LabelRows>(state);
}

BENCHMARK(BM_AttachmentRowsScroll)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LabelRowsScroll)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, which is when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    orvanta::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    orvanta::bench::reportFigure(
        "attachment rows, " + std::to_string(rowCount) + " files of 20 types: a viewport scrolled and painted",
        { reporter.figures["BM_AttachmentRowsScroll"].realTime, "us" },
        { reporter.figures["BM_LabelRowsScroll"].realTime,
            "us (a kit table with plain label cells of the same texts)" },
        orvanta::bench::Goal::atMost, 1.5);
    return 0;
}
