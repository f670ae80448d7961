// The kit table, offscreen: 100,000 rows of varied heights (a label cell and
// an image cell) scrolled one viewport at a time and painted, beside a
// QListView painting the same rows with an item delegate, in the same run.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "kit/KitTableView.h"

#include <benchmark/benchmark.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

const int rowCount = int(orvanta::bench::benchSize(100000, 2000));
constexpr QSize viewportSize(420, 640);

// Heights run from 24 to 52: row 0 gets 24, row 1 gets 31, row 5 gets 24 + 35 % 29 = 30. As 7 and
// 29 share no factor, any 29 rows in a row take each height once.
double heightOf(int row)
{
    return 24 + (row * 7) % 29;
}

// Made on the first call and then kept, because a QPixmap may not be built before the
// QApplication, as one at namespace scope would be.
const QPixmap &avatar()
{
    static const QPixmap picture = [] {
        QPixmap made(20, 20);
        made.fill(QColor(0x53, 0xa0, 0xfd));
        return made;
    }();
    return picture;
}

class Rows final : public orvanta::TableDataSource, public orvanta::TableDelegate {
public:
    int numberOfRows(orvanta::KitTableView *) override { return rowCount; }
    QWidget *viewFor(orvanta::KitTableView *table, int column, int row) override
    {
        const QString identifier = column == 0 ? QStringLiteral("image") : QStringLiteral("text");
        // The cast relies on these two identifiers being given to QLabels alone, as below.
        auto *label = static_cast<QLabel *>(table->makeView(identifier));
        if (!label) {
            label = new QLabel;
            orvanta::KitTableView::setIdentifier(label, identifier);
        }
        // Set on a reused label too, since it may still carry the text of another row.
        if (column == 0)
            label->setPixmap(avatar());
        else
            label->setText(QStringLiteral("Thread subject number %1").arg(row));
        return label;
    }
    std::optional<double> heightOfRow(orvanta::KitTableView *, int row) override { return heightOf(row); }
};

class Model final : public QAbstractListModel {
public:
    // The member hides the constant of the same name, hence the leading colons. A valid parent has
    // no children, which keeps the model flat.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : ::rowCount; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return QStringLiteral("Thread subject number %1").arg(index.row());
        if (role == Qt::DecorationRole)
            return avatar();
        if (role == Qt::SizeHintRole)
            return QSize(viewportSize.width(), int(heightOf(index.row())));
        return {};
    }
};

// Scrolls a viewport down (back to the top at the end) and paints it.
template<class View> void scrollAndPaint(benchmark::State &state, View &view, QWidget *viewport)
{
    QImage canvas(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = view.verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + viewport->height();
        // The jump is to 0, not to the maximum: with a maximum of 1000 and a height of 640 the
        // values go 0, 640, 0.
        bar->setValue(next > bar->maximum() ? 0 : next);
        QPainter painter(&canvas);
        viewport->render(&painter);
    }
    state.counters["steps_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_KitTable(benchmark::State &state)
{
    // Declared before the table, which is handed its address, so it is destroyed after it.
    Rows rows;
    orvanta::KitTableView table;
    table.addColumn(QStringLiteral("image"), 28);
    table.addColumn(QStringLiteral("text"), 0);
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.resize(viewportSize);
    table.show();
    table.reloadData();
    scrollAndPaint(state, table, table.viewport());
}

void BM_ListViewReference(benchmark::State &state)
{
    Model model;
    QListView list;
    // Uniform sizes would let the view take one row's height for all of them.
    list.setUniformItemSizes(false);
    list.setItemDelegate(new QStyledItemDelegate(&list));
    list.setModel(&model);
    // Makes the scroll bar count pixels. If it counted items, the step of one viewport height in
    // scrollAndPaint would skip hundreds of rows.
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.resize(viewportSize);
    list.show();
    // Lays out now, so the scroll bar has its range before the first step and this layout stays
    // out of the timing.
    list.doItemsLayout();
    scrollAndPaint(state, list, list.viewport());
}

BENCHMARK(BM_KitTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListViewReference)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen while the QApplication is built, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    orvanta::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // A view per cell costs more than a delegate's paint; twice the list
    // view's step keeps scrolling smooth at the list's sizes.
    orvanta::bench::reportFigure("kit table of " + std::to_string(rowCount) + " rows, a viewport scrolled and painted",
        { reporter.figures["BM_KitTable"].realTime, "us" },
        { reporter.figures["BM_ListViewReference"].realTime, "us (a QListView with an item delegate)" },
        orvanta::bench::Goal::atMost, 2.00);
    return 0;
}
