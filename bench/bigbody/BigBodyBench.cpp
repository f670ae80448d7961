// The peak memory of a very long received HTML body (10 and 50 MB) processed
// as a provider processes it (Message::processBody) and shown in the reading
// pane offscreen at 900 x 1200, up to its first screen painted: the program's
// own peak resident size plus that of every web engine process under it,
// each peak started over before the body comes. Beside a plain QWebEngineView
// loading a 1 MB page of the same markup with setHtml, in the same run, the
// least a page of mail costs in the engine.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "WebBench.h"

#include "kit/KitTableView.h"
#include "kit/MessageBodyProfile.h"
#include "reading/MessageTableCellView.h"
#include "reading/ThreadDetailViewController.h"
#include "shell/ShellStores.h"

#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

using namespace orvanta;

namespace {

constexpr QSize bigBodyPaneSize(900, 1200);

// Newsletter-like markup: paragraphs, a table now and then, inline styles.
QString bigBodyHtml(qsizetype bytes)
{
    QString html = QStringLiteral("<html><head><style>p{margin:0 0 8px}</style></head><body>"
                                  "<p id=first>Quarterly figures for the entrance project</p>");
    html.reserve(bytes + 4096);
    int i = 0;
    while (html.size() < bytes) {
        html += QStringLiteral("<div style=\"font-family:sans-serif;color:#333\"><p>Paragraph %1: the numbers for the "
                               "quarter are in, and the plan for the entrance needs one more look before Thursday."
                               "</p><table cellpadding=2><tr><td>Item %1</td><td><b>%2</b></td></tr></table></div>")
                    .arg(i)
                    .arg(i * 7);
        ++i;
    }
    html += QStringLiteral("<p>The end</p></body></html>");
    return html;
}

// The process and every process under it (the engine's).
std::vector<pid_t> processTree()
{
    std::vector<pid_t> tree { ::getpid() };
    for (size_t at = 0; at < tree.size(); ++at) {
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            if (!number)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            // "pid (name) state ppid ...": the name may hold blanks.
            const qsizetype close = text.lastIndexOf(')');
            const QList<QByteArray> fields = text.mid(close + 2).split(' ');
            if (fields.size() > 1 && fields[1].toInt() == tree[at])
                tree.push_back(pid);
        }
    }
    return tree;
}

long statusKiB(pid_t pid, const char *field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    }
    return 0;
}

// What the tree held when the peaks started over.
long g_baselineKiB = 0;

// Each process's peak starts over from what it holds now.
void resetPeaks()
{
    g_baselineKiB = 0;
    for (pid_t pid : processTree()) {
        std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
        g_baselineKiB += statusKiB(pid, "VmRSS:");
    }
}

// What the peaks since resetPeaks, added up over the tree as it is now, hold
// beyond the tree's size then: a process started since counts whole.
double peakMB()
{
    long kib = -g_baselineKiB;
    for (pid_t pid : processTree())
        kib += statusKiB(pid, "VmHWM:");
    return double(kib) / 1024.0;
}

void spinFor(qint64 ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct BigBodyPane {
    BigBodyPane()
    {
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane.view());
        host.resize(bigBodyPaneSize);
        host.show();
        QCoreApplication::processEvents();
    }
    QWidget host;
    ThreadDetailViewController pane { shellStores() };
};

std::unique_ptr<BigBodyPane> g_pane;

// A message holding the body as it comes from a provider, before processing.
// Made before the peaks start over: the reference's page is made before its
// own, so neither side counts building its input.
Message bigBodyMessage(qsizetype bytes)
{
    // A thread of its own each time: the pane keeps a thread it shows already.
    static int shows = 0;
    const QString id = QStringLiteral("big-%1").arg(++shows);
    Message message;
    message.id = id + QStringLiteral("-0");
    message.threadId = id;
    message.accountId = QStringLiteral("google");
    message.from = QStringLiteral("Kira Novak <kira@example.invalid>");
    message.body = bigBodyHtml(bytes);
    return message;
}

// The message processed, shown, measured and painted once.
bool showBigBody(Message message)
{
    const Thread thread(QJsonObject { { "id", message.threadId }, { "account", "google" }, { "box", "inbox" },
        { "status", "resolved" }, { "subject", "Figures" },
        { "messages", QJsonArray { QJsonObject { { "id", message.id }, { "read", false } } } } });
    message.processBody();
    g_pane->pane.showMessages({ message }, thread);
    KitTableView *table = g_pane->pane.tableView();
    const bool shown = bench::spinUntil([&] {
        auto *cell = table->numberOfRows() > 0 ? dynamic_cast<MessageTableCellView *>(table->viewAt(0, 0)) : nullptr;
        return cell && cell->bodyLoaded() && cell->message() && cell->message()->bodyContentHeight;
    });
    // The second measurement, a second on, and the frames after it.
    spinFor(1500);
    QImage canvas(g_pane->host.size(), QImage::Format_ARGB32_Premultiplied);
    g_pane->host.render(&canvas);
    return shown;
}

// The processes the engine keeps with no body shown, counted after the first.
size_t g_idleProcesses = 0;

void clearPane()
{
    g_pane->pane.showMessages({}, Thread(QJsonObject()));
    spinFor(300);
    MessageBodyProfile::deleteRetired();
    // A renderer of a page let go ends a moment later.
    QElapsedTimer timer;
    timer.start();
    while (processTree().size() > g_idleProcesses && timer.elapsed() < 10000)
        spinFor(100);
    spinFor(300);
}

void BM_PaneBigBody(benchmark::State &state)
{
    const qsizetype bytes = qsizetype(state.range(0)) * 1024 * 1024;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        clearPane();
        Message message = bigBodyMessage(bytes);
        resetPeaks();
        state.ResumeTiming();
        if (!showBigBody(std::move(message)))
            state.SkipWithError("the body never showed");
        state.PauseTiming();
        peak = std::max(peak, peakMB());
        clearPane();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
}

void BM_PlainView(benchmark::State &state)
{
    const QString html = bigBodyHtml(qsizetype(state.range(0)) * 1024 * 1024);
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeaks();
        state.ResumeTiming();
        {
            QWebEngineView view;
            view.resize(bigBodyPaneSize);
            view.show();
            bool loaded = false;
            QObject::connect(&view, &QWebEngineView::loadFinished, [&loaded] { loaded = true; });
            view.setHtml(html);
            if (!bench::spinUntil([&] { return loaded; }))
                state.SkipWithError("the page never loaded");
            spinFor(1500);
            QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);
            view.render(&canvas);
            state.PauseTiming();
            peak = std::max(peak, peakMB());
        }
        spinFor(300);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_pane = std::make_unique<BigBodyPane>();
    // A first body shown makes the engine's processes, outside the figures.
    showBigBody(bigBodyMessage(64 * 1024));
    g_pane->pane.showMessages({}, Thread(QJsonObject()));
    spinFor(3000);
    MessageBodyProfile::deleteRetired();
    spinFor(3000);
    g_idleProcesses = processTree().size();

    const long small = bench::benchSize(10, 1);
    const long large = bench::benchSize(50, 2);
    const long plain = 1;
    benchmark::RegisterBenchmark("plain_view", BM_PlainView)->Arg(plain)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("pane_big_body", BM_PaneBigBody)
        ->Arg(small)
        ->Arg(large)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto peak = [&](const std::string &name) { return reporter.figures[name].counters["peak_MB"]; };
    const double reference = peak("plain_view/" + std::to_string(plain));
    for (const long size : { small, large }) {
        bench::reportFigure("peak memory of a " + std::to_string(size)
                + " MB HTML body processed and shown in the reading pane (program and engine processes)",
            { peak("pane_big_body/" + std::to_string(size)), "MB" },
            { reference, "MB (plain web view, 1 MB page by setHtml)" }, bench::Goal::atMost, 1.5);
    }
    g_pane.reset();
    MessageBodyProfile::deleteRetired();
    return 0;
}
