// The contact resource adaptor in an offscreen kit table of 5,000 mixed rows
// (threads, files, notes, tracking events) with the contact sidebar's cells:
// a viewport scrolled and painted at a time, and 500 note toggles, each its
// row reloaded, measured again and painted; beside a bare kit table with one
// label cell at the same heights, reloading the same rows. What the adaptor
// and its cells add to the table's own work is measured; the same cells
// configured directly, without the adaptor, tell the two apart.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "ScreenBench.h"

#include "contacts/NotePreviewTableCellView.h"
#include "contacts/NoteTableCellView.h"
#include "contacts/ResourceDataSourceDelegate.h"
#include "controls/AttachmentTableCellView.h"
#include "controls/LoadMoreTableCellView.h"
#include "controls/NotificationTableCellView.h"
#include "rows/ThreadTableCellView.h"
#include "shell/ShellStores.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

using orvanta::ResourceDataSourceItem;

const int rowCount = int(orvanta::bench::benchSize(5000, 400));
const int toggles = int(orvanta::bench::benchSize(500, 50));
constexpr QSize viewportSize(280, 700);

ResourceDataSourceItem item(int index)
{
    const QString id = QString::number(index);
    const QDateTime date = QDateTime(QDate(2026, 11, 2), QTime(12, 0), Qt::UTC).addSecs(-60 * index);
    switch (index % 4) {
    case 0: {
        const QString when = date.toString(Qt::ISODate);
        return ResourceDataSourceItem::thread(orvanta::Thread(
            QJsonObject { { "id", "t" + id }, { "account", "acc1" }, { "box", "inbox" }, { "status", "resolved" },
                { "subject", "Thread subject number " + id }, { "internal", when }, { "sort", when },
                { "messages",
                    QJsonArray { QJsonObject { { "id", "m" + id }, { "from", "Kira Novak <kira@tailspin.invalid>" },
                        { "internal", when }, { "subject", "Thread subject number " + id } } } } }));
    }
    case 1: {
        orvanta::Attachment file;
        file.id = "f" + id;
        file.name = "Quarterly report " + id + ".pdf";
        file.fileType = QStringLiteral("application/pdf");
        file.fileSize = 1000 + index;
        file.threadId = "t" + id;
        file.updatedDate = date;
        return ResourceDataSourceItem::attachment(file);
    }
    case 2: {
        orvanta::ContactNote note;
        note.id = "n" + id;
        note.body = "Prefers calls before ten; note number " + id + ".\nAsked for the Danish translation.";
        note.created = date;
        return ResourceDataSourceItem::contactNote(note);
    }
    default: {
        orvanta::Activity activity;
        activity.id = "a" + id;
        activity.type = orvanta::ActivityType::read;
        activity.recipient = QStringLiteral("kira@tailspin.invalid");
        activity.date = date;
        return ResourceDataSourceItem::activity(activity);
    }
    }
}

const std::vector<ResourceDataSourceItem> &items()
{
    static const std::vector<ResourceDataSourceItem> made = [] {
        std::vector<ResourceDataSourceItem> rows;
        for (int i = 0; i < rowCount; ++i)
            rows.push_back(item(i));
        return rows;
    }();
    return made;
}

// The note rows of the first viewport, toggled in turn.
std::vector<int> noteRowsInView()
{
    std::vector<int> rows;
    double top = 0;
    for (int row = 0; row < rowCount && top < viewportSize.height(); ++row) {
        top += row % 4 == 0 ? 80 : 60;
        if (row % 4 == 2)
            rows.push_back(row);
    }
    return rows;
}

// The reference: one label cell for every row, the adaptor's heights.
class BareRows final : public orvanta::TableDataSource, public orvanta::TableDelegate {
public:
    int numberOfRows(orvanta::KitTableView *) override { return rowCount; }
    QWidget *viewFor(orvanta::KitTableView *table, int, int row) override
    {
        auto *label = static_cast<QLabel *>(table->makeView(QStringLiteral("label")));
        if (!label) {
            label = new QLabel;
            orvanta::KitTableView::setIdentifier(label, QStringLiteral("label"));
        }
        const ResourceDataSourceItem &shown = items()[size_t(row)];
        label->setText(shown.identifier());
        return label;
    }
    std::optional<double> heightOfRow(orvanta::KitTableView *, int row) override
    {
        const ResourceDataSourceItem &shown = items()[size_t(row)];
        switch (shown.kind()) {
        case ResourceDataSourceItem::Case::contactNote:
            return expanded.value(shown.contactNoteValue()->id) ? 120 : 80;
        case ResourceDataSourceItem::Case::thread:
            return 80;
        default:
            return 60;
        }
    }
    QHash<QString, bool> expanded;
};

// The contact sidebar's cells.
void registerCells(orvanta::KitTableView &table)
{
    using orvanta::ResourceDataSourceDelegate;
    table.registerCell(ResourceDataSourceDelegate::threadCell(), [] {
        return orvanta::ThreadTableCellView::make(
            orvanta::shellStores(), orvanta::ThreadTableCellView::compactIdentifier());
    });
    table.registerCell(ResourceDataSourceDelegate::attachmentCell(), [] {
        return new orvanta::AttachmentTableCellView(
            orvanta::shellStores().messageStore(), orvanta::shellStores().userStore());
    });
    table.registerCell(
        ResourceDataSourceDelegate::collapsedNoteCell(), [] { return new orvanta::NotePreviewTableCellView; });
    table.registerCell(ResourceDataSourceDelegate::expandedNoteCell(), [] { return new orvanta::NoteTableCellView; });
    table.registerCell(ResourceDataSourceDelegate::notificationCell(),
        [] { return new orvanta::NotificationTableCellView(orvanta::shellStores().contactStore()); });
    table.registerCell(ResourceDataSourceDelegate::loadMoreCell(), [] { return new orvanta::LoadMoreTableCellView; });
}

// A second reference, to tell the adaptor from its cells: the same cells,
// configured directly, at the same heights.
class DirectRows final : public orvanta::TableDataSource, public orvanta::TableDelegate {
public:
    int numberOfRows(orvanta::KitTableView *) override { return rowCount; }
    QWidget *viewFor(orvanta::KitTableView *table, int, int row) override
    {
        using orvanta::ResourceDataSourceDelegate;
        const ResourceDataSourceItem &shown = items()[size_t(row)];
        switch (shown.kind()) {
        case ResourceDataSourceItem::Case::thread: {
            auto *cell = static_cast<orvanta::ThreadTableCellView *>(
                table->makeView(ResourceDataSourceDelegate::threadCell()));
            cell->configure(*shown.threadValue(), false, none);
            return cell;
        }
        case ResourceDataSourceItem::Case::attachment: {
            auto *cell = static_cast<orvanta::AttachmentTableCellView *>(
                table->makeView(ResourceDataSourceDelegate::attachmentCell()));
            cell->configure(std::make_shared<orvanta::Attachment>(*shown.attachmentValue()));
            return cell;
        }
        case ResourceDataSourceItem::Case::contactNote:
            if (expanded.value(shown.contactNoteValue()->id)) {
                auto *cell = static_cast<orvanta::NoteTableCellView *>(
                    table->makeView(ResourceDataSourceDelegate::expandedNoteCell()));
                cell->configure(*shown.contactNoteValue(), nullptr);
                return cell;
            } else {
                auto *cell = static_cast<orvanta::NotePreviewTableCellView *>(
                    table->makeView(ResourceDataSourceDelegate::collapsedNoteCell()));
                cell->configure(*shown.contactNoteValue());
                return cell;
            }
        default: {
            auto *cell = static_cast<orvanta::NotificationTableCellView *>(
                table->makeView(ResourceDataSourceDelegate::notificationCell()));
            cell->configure(*shown.activityValue(), false);
            return cell;
        }
        }
    }
    std::optional<double> heightOfRow(orvanta::KitTableView *, int row) override
    {
        const ResourceDataSourceItem &shown = items()[size_t(row)];
        switch (shown.kind()) {
        case ResourceDataSourceItem::Case::contactNote:
            return expanded.value(shown.contactNoteValue()->id) ? 120 : 80;
        case ResourceDataSourceItem::Case::thread:
            return 80;
        default:
            return 60;
        }
    }
    QHash<QString, bool> expanded;

private:
    const orvanta::ThreadsDataSourceMode none
        = orvanta::ThreadsDataSourceMode::of(orvanta::ThreadsDataSourceMode::Kind::none);
};

struct AdaptorTable {
    AdaptorTable()
    {
        table.resize(viewportSize);
        registerCells(table);
        using orvanta::ResourceDataSourceDelegate;
        adaptor = std::make_shared<ResourceDataSourceDelegate>(
            orvanta::shellStores().threadStore(), orvanta::shellStores().analytics(), &table,
            [](qint64 row) { return items()[size_t(row)]; }, [] { return orvanta::ResourceDataSourceMode::all; },
            [] { return std::shared_ptr<orvanta::ResourceDataSource>(); }, [] { return qint64(rowCount); });
        table.reloadData();
        table.show();
    }
    void toggle(int row) { adaptor->shouldSelectRow(&table, row); }
    orvanta::KitTableView table;
    std::shared_ptr<orvanta::ResourceDataSourceDelegate> adaptor;
};

template<class Rows> struct BareTable {
    BareTable()
    {
        registerCells(table);
        table.setDataSource(&rows);
        table.setDelegate(&rows);
        table.resize(viewportSize);
        table.reloadData();
        table.show();
    }
    void toggle(int row)
    {
        const QString &id = items()[size_t(row)].contactNoteValue()->id;
        rows.expanded.insert(id, !rows.expanded.value(id));
        table.reloadData({ row }, { 0 });
        table.noteHeightOfRowsChanged({ row });
    }
    orvanta::KitTableView table;
    Rows rows;
};

void paint(orvanta::KitTableView &table, QImage &canvas)
{
    QPainter painter(&canvas);
    table.viewport()->render(&painter);
    // As the program's loop would, between two steps.
    QCoreApplication::processEvents();
}

template<class Table> void scroll(benchmark::State &state)
{
    Table shown;
    orvanta::bench::scrollAndPaint(state, shown.table);
}

template<class Table> void toggleNotes(benchmark::State &state)
{
    Table shown;
    QImage canvas(shown.table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const std::vector<int> notes = noteRowsInView();
    for (auto _ : state) {
        for (int i = 0; i < toggles; ++i) {
            shown.toggle(notes[size_t(i) % notes.size()]);
            paint(shown.table, canvas);
        }
    }
}

void BM_AdaptorScroll(benchmark::State &state)
{
    scroll<AdaptorTable>(state);
}
void BM_BareScroll(benchmark::State &state)
{
    scroll<BareTable<BareRows>>(state);
}
void BM_DirectScroll(benchmark::State &state)
{
    scroll<BareTable<DirectRows>>(state);
}
void BM_AdaptorToggles(benchmark::State &state)
{
    toggleNotes<AdaptorTable>(state);
}
void BM_BareToggles(benchmark::State &state)
{
    toggleNotes<BareTable<BareRows>>(state);
}
void BM_DirectToggles(benchmark::State &state)
{
    toggleNotes<BareTable<DirectRows>>(state);
}

BENCHMARK(BM_AdaptorScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectScroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdaptorToggles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareToggles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectToggles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The rows are handed the library's stores.
    const orvanta::bench::ScreenBenchProcess process(argc, argv);
    orvanta::bench::MedianReporter reporter;
    orvanta::bench::ScreenBenchProcess::runBenchmarks(argc, argv, reporter);

    orvanta::bench::reportFigure(
        "contact resource table, " + std::to_string(rowCount) + " mixed rows: a viewport scrolled and painted",
        { reporter.figures["BM_AdaptorScroll"].realTime, "us" },
        { reporter.figures["BM_BareScroll"].realTime, "us (a bare kit table with a label cell at the same heights)" },
        orvanta::bench::Goal::atMost, 1.5);
    orvanta::bench::reportFigure("contact resource table, " + std::to_string(toggles)
            + " note toggles, each row reloaded, measured again and painted",
        { reporter.figures["BM_AdaptorToggles"].realTime, "ms" },
        { reporter.figures["BM_BareToggles"].realTime, "ms (the same bare table reloading the same rows)" },
        orvanta::bench::Goal::atMost, 1.5);
    // The adaptor alone: against the same cells configured directly.
    orvanta::bench::reportFigure("contact resource adaptor against its cells configured directly: a viewport scrolled",
        { reporter.figures["BM_AdaptorScroll"].realTime, "us" },
        { reporter.figures["BM_DirectScroll"].realTime, "us (the same cells at the same heights, no adaptor)" },
        orvanta::bench::Goal::atMost, 1.2);
    orvanta::bench::reportFigure("contact resource adaptor against its cells configured directly: note toggles",
        { reporter.figures["BM_AdaptorToggles"].realTime, "ms" },
        { reporter.figures["BM_DirectToggles"].realTime, "ms (the same cells reloading the same rows, no adaptor)" },
        orvanta::bench::Goal::atMost, 1.2);
    return 0;
}
