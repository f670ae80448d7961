// The preferences' lists pane offscreen over 2,000 lists: a row's report (the
// refreshed user's lists sorted, the table reloaded, the rows in view made,
// laid out and painted), and a scroll a viewport at a time; beside a bare
// QTableWidget of the same names sorted by the same key, scrolled alike, whose
// rows coming into view get the same plain widgets (a QLineEdit and three
// QPushButtons) through setCellWidget and lose them scrolled out, in the same
// run.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "ScreenBench.h"

#include "controls/TableView.h"
#include "preferences/PreferencesListTableCellView.h"
#include "preferences/PreferencesListsViewController.h"

#include "User/List.h"
#include "User/ListStore.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <benchmark/benchmark.h>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace orvanta;

const int listCount = int(bench::benchSize(2000, 200));
constexpr QSize paneSize(640, 400);

// Names in no sorted order, of mixed case, some nested.
QStringList benchNames()
{
    QStringList names;
    for (int i = 0; i < listCount; ++i) {
        // 7919 is prime, so while listCount is not a multiple of it the remainders visit each
        // number below listCount once: with 2,000 lists, i = 1 gives 1919 and i = 2 gives 1838.
        // The 64-bit product leaves room for counts at which an int would overflow.
        const int scrambled = int((qint64(i) * 7919) % listCount);
        QString name = (scrambled % 3 ? QStringLiteral("clients/") : QStringLiteral("Projects/"))
            + QStringLiteral("List %1").arg(scrambled, 5, 10, QChar(u'0'));
        // An odd number raises the first letter, which changes only the names under clients. So
        // 1919 becomes "Clients/List 01919" while 1838 stays "clients/List 01838", and a sort that
        // minded case would put them the other way round.
        if (scrambled % 2)
            name[0] = name.at(0).toUpper();
        names.append(name);
    }
    return names;
}

// Renders the viewport and its child widgets at once into an image in memory, so that painting is
// paid for inside the timed pass instead of waiting for a paint event.
void paintViewport(QAbstractScrollArea &table)
{
    QImage canvas(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    table.viewport()->render(&painter);
}

// The reference: a QTableWidget whose rows in view hold plain widgets.
class ReferenceTable {
public:
    ReferenceTable()
    {
        m_table.setColumnCount(1);
        m_table.horizontalHeader()->hide();
        m_table.horizontalHeader()->setStretchLastSection(true);
        m_table.verticalHeader()->hide();
        // Fixed rows as high as the pane's cells, so that a viewport of a given height holds as
        // many rows on either side.
        m_table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_table.verticalHeader()->setDefaultSectionSize(PreferencesListTableCellView::rowHeight);
        m_table.setSelectionMode(QAbstractItemView::NoSelection);
        m_table.resize(paneSize);
        m_table.show();
        // A scroll refills the rows in view at once, inside the signal. The table is the context
        // object, so the connection ends with it; the lambda holds this, so the ReferenceTable
        // must stay where it was made.
        QObject::connect(m_table.verticalScrollBar(), &QScrollBar::valueChanged, &m_table, [this] { fillInView(); });
    }

    QTableWidget &table() { return m_table; }

    // Sorted by the pane's key, the table's rows reset, the rows in view filled.
    void show(QStringList names)
    {
        // The key is the lower-cased name as code points, worked out once for a name rather than
        // at each comparison. UTF-16 units would order surrogate pairs before U+E000 to U+FFFF.
        std::vector<std::pair<QList<uint>, QString>> keyed;
        keyed.reserve(size_t(names.size()));
        // names is a copy, so emptying it leaves the caller's list intact. std::move is a mere
        // cast: the key is computed from the whole name before the pair takes the string over.
        for (QString &name : names)
            keyed.emplace_back(name.toLower().toUcs4(), std::move(name));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        m_names.clear();
        for (auto &entry : keyed)
            m_names.append(std::move(entry.second));
        // Taking the row count to zero drops the cell widgets with their rows, so the record of
        // filled rows is emptied too. A stale entry would make fillInView skip a row that has no
        // widget.
        m_filled.clear();
        m_table.setRowCount(0);
        m_table.setRowCount(int(m_names.size()));
        fillInView();
    }
    const QStringList &names() const { return m_names; }

private:
    // Works on the difference alone: rows that left the view lose their widget, rows that came in
    // get one, and rows that stayed keep theirs. Both show and the scroll bar's signal lead here.
    void fillInView()
    {
        const int first = std::max(0, m_table.rowAt(0));
        int last = m_table.rowAt(m_table.viewport()->height() - 1);
        // rowAt gives -1 where no row lies, as when the rows end above the viewport's bottom edge;
        // the last row then stands in. With no names, last stays -1 and the loop below adds
        // nothing.
        if (last < 0)
            last = int(m_names.size()) - 1;
        std::set<int> inView;
        for (int row = first; row <= last; ++row)
            inView.insert(row);
        for (auto it = m_filled.begin(); it != m_filled.end();) {
            if (inView.count(*it)) {
                ++it;
                continue;
            }
            m_table.removeCellWidget(*it, 0);
            it = m_filled.erase(it);
        }
        for (const int row : inView) {
            if (m_filled.count(row))
                continue;
            // The cell starts without a parent; setCellWidget hands it to the table, which then
            // owns it. The layout makes the edit and the buttons children of the cell.
            auto *cell = new QWidget;
            auto *layout = new QHBoxLayout(cell);
            layout->setContentsMargins(4, 1, 4, 1);
            layout->addWidget(new QLineEdit(m_names.at(row)), 1);
            layout->addWidget(new QPushButton(QStringLiteral("Edit")));
            auto *save = new QPushButton(QStringLiteral("Save"));
            // A hidden button takes no room in the layout but is still built, so its cost counts.
            save->hide();
            layout->addWidget(save);
            layout->addWidget(new QPushButton(QStringLiteral("Remove")));
            m_table.setCellWidget(row, 0, cell);
            m_filled.insert(row);
        }
    }

    QTableWidget m_table;
    QStringList m_names;
    std::set<int> m_filled;
};

PreferencesListsViewController *g_pane = nullptr;
std::shared_ptr<User> g_user;
QStringList g_names;
ReferenceTable *g_reference = nullptr;

void BM_PaneReport(benchmark::State &state)
{
    TableView *table = g_pane->tableView();
    for (auto _ : state) {
        g_pane->listsChanged(g_user);
        table->layoutSubtreeIfNeeded();
        paintViewport(*table);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ReferenceReport(benchmark::State &state)
{
    for (auto _ : state) {
        g_reference->show(g_names);
        // The table leaves part of its layout to the event loop. Processing events before the
        // paint plays the part that layoutSubtreeIfNeeded plays for the pane.
        QCoreApplication::processEvents();
        paintViewport(g_reference->table());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PaneScroll(benchmark::State &state)
{
    bench::scrollAndPaint(state, *g_pane->tableView());
}

void BM_ReferenceScroll(benchmark::State &state)
{
    bench::scrollAndPaint(state, g_reference->table());
}

} // namespace

int main(int argc, char **argv)
{
    bench::ScreenBenchProcess process(argc, argv);
    g_names = benchNames();
    g_user = std::make_shared<User>(
        QStringLiteral("Bench"), QStringLiteral("User"), QStringLiteral("bench@orvanta.invalid"));
    QList<std::shared_ptr<List>> lists;
    for (const QString &name : g_names) {
        auto list = std::make_shared<List>(name);
        list->setId(QStringLiteral("list-") + QString::number(lists.size()));
        lists.append(list);
    }
    g_user->setLists(lists);

    auto pane = std::make_unique<PreferencesListsViewController>(UserStore::sharedInstance(), ListStore::instance());
    pane->view()->resize(paneSize);
    pane->view()->show();
    pane->listsChanged(g_user);
    pane->tableView()->layoutSubtreeIfNeeded();
    g_pane = pane.get();
    ReferenceTable reference;
    reference.show(g_names);
    g_reference = &reference;

    // Both show the same order.
    QStringList shown;
    for (const std::shared_ptr<List> &list : pane->lists())
        shown.append(list->name());
    // The figures compare like with like only if both sides sort to the same order and the pane
    // shows a row for each list, so a difference ends the run before it is timed.
    if (shown != reference.names() || pane->tableView()->numberOfRows() != listCount) {
        std::fprintf(stderr, "the pane and the reference differ in their rows\n");
        return 1;
    }

    bench::medianOf(benchmark::RegisterBenchmark("lists_pane_report", BM_PaneReport), benchmark::kMicrosecond, 3);
    bench::medianOf(
        benchmark::RegisterBenchmark("table_widget_report", BM_ReferenceReport), benchmark::kMicrosecond, 3);
    bench::medianOf(benchmark::RegisterBenchmark("lists_pane_scroll", BM_PaneScroll), benchmark::kMicrosecond, 3);
    bench::medianOf(
        benchmark::RegisterBenchmark("table_widget_scroll", BM_ReferenceScroll), benchmark::kMicrosecond, 3);
    bench::MedianReporter reporter;
    bench::ScreenBenchProcess::runBenchmarks(argc, argv, reporter);

    const std::string of = std::to_string(listCount) + " lists";
    bench::reportFigure("lists pane of " + of + ", a row's report (sort, reload, rows in view)",
        { reporter.figures["lists_pane_report"].realTime, "us" },
        { reporter.figures["table_widget_report"].realTime,
            "us (a QTableWidget of the names sorted alike, plain widgets in the rows in view)" },
        bench::Goal::atMost, 2.00);
    bench::reportFigure("lists pane of " + of + ", a viewport scrolled and painted",
        { reporter.figures["lists_pane_scroll"].realTime, "us" },
        { reporter.figures["table_widget_scroll"].realTime,
            "us (the same QTableWidget, widgets given to rows coming into view and taken from rows leaving)" },
        bench::Goal::atMost, 2.00);
    // The pane goes while the process object, declared before it, still exists; g_pane dangles
    // from here on.
    pane.reset();
    return 0;
}
