// The reading pane switching between two loaded threads offscreen at
// 900 x 1200, as a user going back and forth in the thread list does:
// showMessages() with the messages of one thread (6 messages, the last two
// unread), then of the other (30 messages, one in five unread), each time up
// to the table laid out and painted; beside a bare kit table whose plain
// data source hands out the same collapsed and full message cells for the
// same messages, at the heights and the scroll position the pane ends with,
// in the same run. Both sides make, configure and paint the same cells (the
// full ones make their body views), so what is measured is the pane's own
// work: new shared messages, the row rules, the header, the buttons, the
// measuring of heights on the sizing cell, the scroll rule, the reload's
// fade, the stored draft's query.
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

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace orvanta;

namespace {

constexpr QSize switchPaneSize(900, 1200);

struct SwitchThread {
    Thread thread = Thread(QJsonObject());
    QList<Message> messages;
    // What the pane ends with, handed to the reference.
    std::vector<double> heights;
    std::vector<bool> collapsed;
    int scroll = 0;
};

QString switchBenchBody(const QString &id)
{
    QString body = QStringLiteral("<div style=\"font-family:sans-serif\">");
    while (body.size() < 5 * 1024)
        body += QStringLiteral("<p>Paragraph of %1: the numbers for the quarter are in, and the plan for the entrance "
                               "needs one more look before Thursday.</p>")
                    .arg(id);
    return body + QStringLiteral("</div>");
}

SwitchThread switchBenchThread(const QString &id, int count, const std::function<bool(int)> &unread)
{
    SwitchThread made;
    QJsonArray summaries;
    const QDateTime first(QDate(2026, 11, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i)
        summaries.append(QJsonObject { { "id", QStringLiteral("%1-%2").arg(id).arg(i) }, { "read", !unread(i) },
            { "internal", first.addSecs(i * 600).toString(Qt::ISODate) } });
    made.thread = Thread(QJsonObject { { "id", id }, { "account", "google" }, { "box", "inbox" },
        { "status", "resolved" }, { "subject", "Entrance plans" }, { "messages", summaries } });
    for (int i = 0; i < count; ++i) {
        Message message;
        message.id = made.thread.messages[i].id;
        message.threadId = id;
        message.accountId = made.thread.accountId;
        message.date = made.thread.messages[i].internalDate;
        message.from = QStringLiteral("Kira Novak <kira@example.invalid>");
        message.to = { QStringLiteral("me@example.invalid"), QStringLiteral("Ben <ben@example.invalid>") };
        message.preview = QStringLiteral("The numbers for the quarter are in, and the plan for the entrance");
        message.body = switchBenchBody(message.id);
        made.messages.append(message);
    }
    return made;
}

struct SwitchPane {
    SwitchPane()
    {
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane.view());
        host.resize(switchPaneSize);
        host.show();
        QCoreApplication::processEvents();
    }
    KitTableView *table() { return pane.tableView(); }
    void show(const SwitchThread &thread) { pane.showMessages(thread.messages, thread.thread); }

    QWidget host;
    ThreadDetailViewController pane { shellStores() };
};

struct SwitchBare {
    SwitchBare()
    {
        bench::setUpBareMessageTable(bare, rows);
        host.resize(switchPaneSize);
        bare.setParent(&host);
        host.show();
        QCoreApplication::processEvents();
    }
    KitTableView *table() { return &bare; }
    // The same work a caller of a bare table does: the messages shared, the
    // rows reloaded, the scroll position set.
    void show(const SwitchThread &thread)
    {
        rows.messages.clear();
        for (const Message &message : thread.messages)
            rows.messages.push_back(std::make_shared<Message>(message));
        rows.heights = thread.heights;
        rows.collapsed = thread.collapsed;
        bare.reloadData();
        bare.verticalScrollBar()->setValue(thread.scroll);
    }

    QWidget host;
    KitTableView bare;
    bench::BareMessageRows rows;
};

SwitchThread g_short;
SwitchThread g_long;
std::unique_ptr<SwitchPane> g_pane;
std::unique_ptr<SwitchBare> g_bare;

template<class Side> void switchBenchRun(benchmark::State &state, Side &side)
{
    QImage canvas(side.table()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    bool longOne = false;
    for (auto _ : state) {
        longOne = !longOne;
        side.show(longOne ? g_long : g_short);
        bench::paintMessageTable(side.table(), canvas);
        state.PauseTiming();
        bench::settleMessageTable(side.table(), 400);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PaneSwitch(benchmark::State &state)
{
    switchBenchRun(state, *g_pane);
}
void BM_BareSwitch(benchmark::State &state)
{
    switchBenchRun(state, *g_bare);
}

// What the pane ends with for the thread: the reference is given it.
void switchBenchLearn(SwitchThread &thread)
{
    g_pane->show(thread);
    KitTableView *table = g_pane->table();
    for (int row = 0; row < table->numberOfRows(); ++row) {
        thread.heights.push_back(table->rectOfRow(row).height());
        thread.collapsed.push_back(
            std::find(g_pane->pane.showMessagePreviewRows.begin(), g_pane->pane.showMessagePreviewRows.end(), row)
            != g_pane->pane.showMessagePreviewRows.end());
    }
    thread.scroll = table->verticalScrollBar()->value();
    bench::settleMessageTable(table, 400);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_short = switchBenchThread(QStringLiteral("short"), 6, [](int i) { return i >= 4; });
    g_long = switchBenchThread(QStringLiteral("long"), 30, [](int i) { return i % 5 == 4; });

    g_pane = std::make_unique<SwitchPane>();
    switchBenchLearn(g_short);
    switchBenchLearn(g_long);
    g_bare = std::make_unique<SwitchBare>();
    g_bare->bare.setGeometry(g_pane->table()->geometry());

    const int repetitions = int(bench::benchSize(5, 1));
    const int switches = int(bench::benchSize(20, 2));
    bench::medianOf(benchmark::RegisterBenchmark("pane_switch", BM_PaneSwitch), benchmark::kMillisecond, repetitions)
        ->Iterations(switches);
    bench::medianOf(benchmark::RegisterBenchmark("bare_switch", BM_BareSwitch), benchmark::kMillisecond, repetitions)
        ->Iterations(switches);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    bench::reportFigure("reading pane shows one of two loaded threads in turn (6 and 30 messages, 5 KB bodies), "
                        "up to the table laid out and painted at 900 x 1200",
        { time("pane_switch"), "ms" }, { time("bare_switch"), "ms (bare kit table, same cells)" }, bench::Goal::atMost,
        2.0);
    g_pane.reset();
    g_bare.reset();
    MessageBodyProfile::deleteRetired();
    return 0;
}
