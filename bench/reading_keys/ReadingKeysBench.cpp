// J and K pressed in the reading pane, which hands each press to the thread
// list's table (the selection moves a row down and back up), beside the same
// presses sent to that table directly, in the same run.
#include "BenchSize.h"
#include "WebBench.h"

#include "controls/TableView.h"
#include "kit/Key.h"
#include "reading/ThreadDetailViewController.h"
#include "shell/ShellStores.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace orvanta;

// Puts a table of 200 rows and a reading pane in one window and times alternating j and k presses
// sent either to the pane or straight to the table. The pane gets the table through its
// threadListTable callback, so both routes move the same selection and differ by the hand-over.
// The count must stay even: each run then ends on the row it began with, and the next starts from
// the same state.
const long readingKeysPresses = bench::benchSize(10000, 1000);

// A thread list's table of plain rows.
class ReadingKeysRows : public TableDataSource, public TableDelegate {
public:
    int numberOfRows(KitTableView *) override { return 200; }
    QWidget *viewFor(KitTableView *table, int, int row) override
    {
        // The cast relies on the "row" cell registered in ReadingKeysWindow being a QLabel.
        auto *label = qobject_cast<QLabel *>(table->makeView(QStringLiteral("row")));
        label->setText(QStringLiteral("Thread %1").arg(row));
        return label;
    }
};

struct ReadingKeysWindow {
    ReadingKeysWindow()
    {
        auto *layout = new QHBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding it to the layout makes it a child of `host`, which deletes it.
        list = new TableView;
        list->registerCell(QStringLiteral("row"), [] { return new QLabel; });
        list->setDataSource(&rows);
        list->setDelegate(&rows);
        list->setRowHeight(40);
        layout->addWidget(list);
        layout->addWidget(pane.view());
        // Captures `this`, so the window must stay at one address; g_readingKeys holds it on the
        // heap.
        pane.threadListTable = [this] { return list; };
        host.resize(1000, 700);
        host.show();
        host.activateWindow();
        QCoreApplication::processEvents();
        list->reloadData();
        // Starts at row 0, so the first j has a row to go down to and the k after it a row to
        // return to.
        list->selectRow(0, false);
    }
    // A press of j, then of k, to the widget given.
    long press(QWidget *to)
    {
        // Sums the selected row after each press: rows 1, 0, 1, 0 and so on give 5000 for 10000
        // presses.
        long moved = 0;
        for (long i = 0; i < readingKeysPresses; ++i) {
            const Key key = i % 2 == 0 ? Key::j : Key::k;
            const QString text = key == Key::j ? QStringLiteral("j") : QStringLiteral("k");
            QKeyEvent event(QEvent::KeyPress, qtKeyOf(key), Qt::NoModifier, scanCodeOf(key), 0, 0, text);
            // sendEvent delivers before it returns, so the event may live on the stack and the
            // next line already sees the moved selection.
            QCoreApplication::sendEvent(to, &event);
            moved += list->selectedRow();
        }
        return moved;
    }

    QWidget host;
    ReadingKeysRows rows;
    TableView *list = nullptr;
    ThreadDetailViewController pane { shellStores() };
};

std::unique_ptr<ReadingKeysWindow> g_readingKeys;

// One iteration is a full series of presses, so the counter multiplies by their number.
void readingKeysRun(benchmark::State &state, QWidget *to)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_readingKeys->press(to));
    state.counters["presses_per_s"]
        = benchmark::Counter(double(state.iterations()) * double(readingKeysPresses), benchmark::Counter::kIsRate);
}

void BM_ThroughPane(benchmark::State &state)
{
    readingKeysRun(state, g_readingKeys->pane.view());
}

void BM_ToTable(benchmark::State &state)
{
    readingKeysRun(state, g_readingKeys->list);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_readingKeys = std::make_unique<ReadingKeysWindow>();
    const int repetitions = int(bench::benchSize(5, 1));
    // With one iteration fixed, the reported time is that of the whole series, not of a single
    // press.
    bench::medianOf(benchmark::RegisterBenchmark("through_pane", BM_ThroughPane), benchmark::kMillisecond, repetitions)
        ->Iterations(1);
    bench::medianOf(benchmark::RegisterBenchmark("to_table", BM_ToTable), benchmark::kMillisecond, repetitions)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    bench::reportFigure("10,000 j and k presses in the reading pane handed to the thread list's table",
        { time("through_pane"), "ms" }, { time("to_table"), "ms (the same presses sent to the table)" },
        bench::Goal::atMost, 1.3);
    // The widgets must go while the application still exists; left to the global's destructor,
    // they would outlive it.
    g_readingKeys.reset();
    return 0;
}
