// The reading pane's message table offscreen at 900 x 1200: a thread of 40
// messages, 30 read ones collapsed and 10 full with 5 KB bodies, every height
// kept on its message, reloaded, laid out and painted, then scrolled from
// top to bottom in 40 steps, each painted; beside a bare kit table whose
// plain data source hands out the same message cells, configured with the
// same messages, at the same heights, in the same run. Both tables make,
// configure and paint the same cells (the full ones make their body views),
// so what is measured is the pane's own work: its row lists, its heights
// from the cache and the sizing cell.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"
#include "MessageTableBench.h"
#include "WebBench.h"

#include "kit/KitTableView.h"
#include "kit/MessageBodyProfile.h"
#include "reading/MessagePreviewTableCellView.h"
#include "reading/MessageTableCellView.h"
#include "reading/ThreadDetailViewController.h"
#include "shell/ShellStores.h"

#include "Configuration/CoreManager.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>
#include <vector>

using namespace orvanta;

namespace {

constexpr QSize paneSize(900, 1200);
// Summaries, messages and table rows are all indexed over this one range, so the thread, the
// message list and both tables keep the same length.
constexpr int messageCount = 40;
constexpr int scrollSteps = 40;
// Kept heights above what the bodies measure, so no late measure reports.
constexpr double keptBodyHeight = 1600;

// One in four unread, the last among them: 30 collapsed rows, 10 full.
bool readingBenchUnread(int row)
{
    // Rows 3, 7, 11 and so on up to 39 come out unread. The summaries' read flags and the bare
    // table's collapsed flags both come from this test, so the two tables agree on which rows are
    // full.
    return row % 4 == 3;
}

Thread readingBenchThread()
{
    // Ids run from bench-0 to bench-39, ten minutes apart: message 0 is stamped 08:00 and message
    // 39, 39 * 600 seconds later, 14:30 UTC.
    QJsonArray summaries;
    for (int i = 0; i < messageCount; ++i)
        summaries.append(QJsonObject { { "id", QStringLiteral("bench-%1").arg(i) }, { "read", !readingBenchUnread(i) },
            { "internal",
                QDateTime(QDate(2026, 11, 1), QTime(8, 0), Qt::UTC).addSecs(i * 600).toString(Qt::ISODate) } });
    return Thread(QJsonObject { { "id", "bench-thread" }, { "account", "google" }, { "box", "inbox" },
        { "status", "resolved" }, { "subject", "Entrance plans" }, { "messages", summaries } });
}

QString readingBenchBody(int i)
{
    QString body = QStringLiteral("<div style=\"font-family:sans-serif\">");
    // The size is tested before a paragraph is added and counts QChars, so the text ends less than
    // one paragraph past 5120, plus the closing tag. The arg call fills in the new paragraph, not
    // the body gathered so far.
    while (body.size() < 5 * 1024)
        body += QStringLiteral("<p>Paragraph of message %1: the numbers for the quarter are in, and the plan for the "
                               "entrance needs one more look before Thursday.</p>")
                    .arg(i);
    return body + QStringLiteral("</div>");
}

std::vector<std::shared_ptr<Message>> readingBenchMessages(const Thread &thread)
{
    std::vector<std::shared_ptr<Message>> messages;
    for (int i = 0; i < messageCount; ++i) {
        auto message = std::make_shared<Message>();
        // Id and date come from the summary at the same index, so message i and summary i describe
        // one message. The thread must hold at least messageCount summaries.
        message->id = thread.messages[i].id;
        message->threadId = thread.id;
        message->accountId = thread.accountId;
        message->date = thread.messages[i].internalDate;
        message->from = QStringLiteral("Kira Novak <kira@example.invalid>");
        message->to = { QStringLiteral("me@example.invalid"), QStringLiteral("Ben <ben@example.invalid>") };
        message->preview = QStringLiteral("The numbers for the quarter are in, and the plan for the entrance");
        message->body = readingBenchBody(i);
        message->bodyContentHeight = keptBodyHeight;
        messages.push_back(std::move(message));
    }
    return messages;
}

struct PaneTable {
    PaneTable()
    {
        // The layout makes the pane's view fill the host. Showing the host and running the event
        // loop once lets the view take its size before load fills it with rows.
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane.view());
        host.resize(paneSize);
        host.show();
        QCoreApplication::processEvents();
    }
    KitTableView *table() { return pane.tableView(); }
    void load(const Thread &thread, const std::vector<std::shared_ptr<Message>> &messages)
    {
        // The order matters: thread and messages are set, the two row lists emptied and the
        // preview rows worked out before reloadData, because the reload builds its rows from that
        // state. The messages are shared objects also held by g_messages, so a height kept on one
        // is still there at the next load.
        pane.setThread(thread);
        pane.messages = messages;
        pane.showParticipantsRows.clear();
        pane.showMessageHistoryRows.clear();
        pane.identifyMessagePreviewRows();
        table()->reloadData();
    }

    QWidget host;
    // Building the pane calls shellStores(), so a PaneTable is made in main once the application
    // exists. As the later member, the pane is destroyed before its host.
    ThreadDetailViewController pane { shellStores() };
};

struct BareTable {
    BareTable(
        const std::vector<std::shared_ptr<Message>> &messages, std::vector<double> heights, std::vector<bool> collapsed)
    {
        // Heights and collapsed flags are indexed by row like the messages, and are in place
        // before the table is set up with them.
        rows.messages = messages;
        rows.heights = std::move(heights);
        rows.collapsed = std::move(collapsed);
        bench::setUpBareMessageTable(bare, rows);
        host.resize(paneSize);
        // The same place the pane's table has under its header strip.
        bare.setParent(&host);
        // Set after setParent, as the position is relative to the parent: the table starts below
        // the header strip and reaches the host's bottom edge at 1200, at full width.
        bare.setGeometry(0, ThreadDetailViewController::headerRemainder, paneSize.width(),
            paneSize.height() - ThreadDetailViewController::headerRemainder);
        host.show();
        QCoreApplication::processEvents();
    }
    KitTableView *table() { return &bare; }

    QWidget host;
    // The host is this table's Qt parent, yet the table is a plain member. Declared after the
    // host, it is destroyed first and leaves the host's child list; in the other order the host
    // would delete an object that the struct destroys again.
    KitTableView bare;
    bench::BareMessageRows rows;
};

Thread g_thread = readingBenchThread();
std::vector<std::shared_ptr<Message>> g_messages;

template<class Table> void readingBenchReload(benchmark::State &state, Table &screen)
{
    QImage canvas(screen.table()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        screen.table()->verticalScrollBar()->setValue(0);
        // The pane is charged for its whole load, row lists included. The bare table got its rows
        // and heights when it was built, so a reload is all it has to do.
        if constexpr (std::is_same_v<Table, PaneTable>)
            screen.load(g_thread, g_messages);
        else
            screen.table()->reloadData();
        bench::paintMessageTable(screen.table(), canvas);
        // Settling runs with the clock stopped and stays out of the figure.
        state.PauseTiming();
        bench::settleMessageTable(screen.table());
        state.ResumeTiming();
    }
}

template<class Table> void readingBenchScroll(benchmark::State &state, Table &screen)
{
    QImage canvas(screen.table()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = screen.table()->verticalScrollBar();
    for (auto _ : state) {
        // The jump back to the top and its paint are not timed, so the timed steps start from
        // first rows that are already painted.
        state.PauseTiming();
        bar->setValue(0);
        bench::paintMessageTable(screen.table(), canvas);
        bench::settleMessageTable(screen.table());
        state.ResumeTiming();
        for (int step = 1; step <= scrollSteps; ++step) {
            // Multiplying before dividing spreads the rounding and lands exactly on the end: with
            // a maximum of 1010, step 1 goes to 25, step 20 to 505 and step 40 to 1010. The
            // maximum is read again at each step, so a change in content height is followed.
            bar->setValue(bar->maximum() * step / scrollSteps);
            bench::paintMessageTable(screen.table(), canvas);
            state.PauseTiming();
            bench::settleMessageTable(screen.table());
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * scrollSteps);
}

std::unique_ptr<PaneTable> g_pane;
std::unique_ptr<BareTable> g_bare;

void BM_PaneReload(benchmark::State &state)
{
    readingBenchReload(state, *g_pane);
}
void BM_BareReload(benchmark::State &state)
{
    readingBenchReload(state, *g_bare);
}
void BM_PaneScroll(benchmark::State &state)
{
    // Loaded ahead of the timed loop, so the scroll figure holds no load.
    g_pane->load(g_thread, g_messages);
    readingBenchScroll(state, *g_pane);
}
void BM_BareScroll(benchmark::State &state)
{
    g_bare->table()->reloadData();
    readingBenchScroll(state, *g_bare);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_messages = readingBenchMessages(g_thread);

    g_pane = std::make_unique<PaneTable>();
    g_pane->load(g_thread, g_messages);
    // The reference gets the heights and row kinds the pane works out.
    std::vector<double> heights;
    std::vector<bool> collapsed;
    for (int row = 0; row < messageCount; ++row) {
        // Asked after load, when the pane has its messages and row lists. The result is
        // dereferenced unchecked, so the pane must give a height for every row.
        heights.push_back(*g_pane->pane.heightOfRow(g_pane->table(), row));
        collapsed.push_back(!readingBenchUnread(row));
    }
    g_bare = std::make_unique<BareTable>(g_messages, heights, collapsed);
    g_bare->table()->reloadData();

    const int repetitions = int(bench::benchSize(5, 1));
    const int reloads = int(bench::benchSize(20, 2));
    const int passes = int(bench::benchSize(5, 1));
    // The names registered here are the keys looked up in the reporter's figures below. Fixed
    // iteration counts keep the library from choosing its own.
    bench::medianOf(benchmark::RegisterBenchmark("pane_reload", BM_PaneReload), benchmark::kMillisecond, repetitions)
        ->Iterations(reloads);
    bench::medianOf(benchmark::RegisterBenchmark("bare_reload", BM_BareReload), benchmark::kMillisecond, repetitions)
        ->Iterations(reloads);
    bench::medianOf(benchmark::RegisterBenchmark("pane_scroll", BM_PaneScroll), benchmark::kMillisecond, repetitions)
        ->Iterations(passes);
    bench::medianOf(benchmark::RegisterBenchmark("bare_scroll", BM_BareScroll), benchmark::kMillisecond, repetitions)
        ->Iterations(passes);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    bench::reportFigure("reading pane table of 40 messages (30 collapsed, 10 full, heights kept) reloaded, laid out "
                        "and painted at 900 x 1200",
        { time("pane_reload"), "ms" }, { time("bare_reload"), "ms (bare kit table, same cells)" }, bench::Goal::atMost,
        1.5);
    // A timed pass holds 40 steps, so its time is divided: a pass of 80 ms is reported as 2 ms a
    // step.
    bench::reportFigure("reading pane table, one of 40 scroll steps from top to bottom, painted",
        { time("pane_scroll") / scrollSteps, "ms" }, { time("bare_scroll") / scrollSteps, "ms (bare kit table)" },
        bench::Goal::atMost, 1.5);
    // These globals hold widgets. Left to static destruction they would outlive the application,
    // which is a local of main, so they are let go here while it still exists.
    g_pane.reset();
    g_bare.reset();
    MessageBodyProfile::deleteRetired();
    return 0;
}
