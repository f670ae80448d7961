// The formatting strip following the selection in an offscreen editor: 1,000
// selection changes, each until the strip shows its tints (the caret moves
// between a bold and a plain paragraph, so every change flips the bold
// button), beside 1,000 bare runJavaScript("0") round trips in the same view.
// Two ways the strip follows a change: from the state the page's selection
// report carries (what an editor does on each report), and by asking the
// document again (updateSelections(), one more command).
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"
#include "WebBench.h"

#include "controls/MessageWebView.h"
#include "controls/MessageWebViewEditingDelegate.h"
#include "kit/MessageBodyProfile.h"
#include "kit/WebPageBridge.h"
#include "popovers/TextFormatterViewController.h"

#include "Configuration/CoreManager.h"
#include "User/Session/UserStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QWebEngineScript>

#include <unistd.h>

using namespace orvanta;

namespace {

long g_changes = 1000;

// The editor's owner: the strip follows each selection report.
class Follower final : public MessageWebViewEditingDelegate {
public:
    bool askDocument = false;
    bool loaded = false;
    void webViewDidFinishLoad(MessageWebView *) override { loaded = true; }
    void webViewDidChangeSelection(MessageWebView *view) override
    {
        auto *strip = dynamic_cast<TextFormatterViewController *>(view->formatter());
        if (!strip)
            return;
        if (askDocument)
            strip->updateSelections();
        else if (view->lastState())
            strip->updateSelections(*view->lastState());
    }
};

struct Editor {
    QWidget host;
    Follower follower;
    MessageWebView *view = nullptr;
    TextFormatterViewController *strip = nullptr;

    Editor()
    {
        host.resize(700, 400);
        host.show();
        MessageWebView::Options options;
        options.html = QStringLiteral("<!DOCTYPE html><html><body><div id=\"ov-content\" contenteditable=\"true\">"
                                      "<p id=\"a\"><b>bold words here</b></p><p id=\"b\">plain words here</p>"
                                      "</div></body></html>");
        options.width = 700;
        options.container = &host;
        options.padding = MessageWebView::defaultPadding;
        options.textFormattingEnabled = true;
        options.editingDelegate = &follower;
        view = new MessageWebView(options);
        strip = new TextFormatterViewController(UserStore::sharedInstance(), view);
        bench::spinUntil([&] { return follower.loaded; });
    }
    ~Editor() { delete view; }

    // Moves the caret into the bold or the plain paragraph; done, when
    // given, runs with the script's answer.
    void moveCaret(bool intoBold, std::function<void(const QVariant &)> done = {})
    {
        const QString script = intoBold
            ? QStringLiteral("(function(){var t=document.querySelector('#a b')"
                             ".firstChild;var s=getSelection();s.collapse(t,2);return 1;})()")
            : QStringLiteral("(function(){var t=document.querySelector('#b')"
                             ".firstChild;var s=getSelection();s.collapse(t,2);return 1;})()");
        if (done)
            view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, std::move(done));
        else
            view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    }
};

Editor *g_editor = nullptr;

void followChanges(benchmark::State &state, bool askDocument)
{
    Editor &editor = *g_editor;
    editor.follower.askDocument = askDocument;
    bool bold = false;
    for (auto _ : state) {
        for (long change = 0; change < g_changes; ++change) {
            bold = !bold;
            editor.moveCaret(bold);
            if (!bench::spinUntil([&] {
                    const std::optional<TextFormattingState> &shown = editor.strip->shownState();
                    return shown && shown->bold == bold && editor.view->bridge()->pendingCount() == 0;
                })) {
                state.SkipWithError("the strip did not follow the selection");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * g_changes);
}

void BM_StripFromReports(benchmark::State &state)
{
    followChanges(state, false);
}

void BM_StripAskingTheDocument(benchmark::State &state)
{
    followChanges(state, true);
}

// The change alone: each caret move awaited by its script's answer, the
// engine's own work for a selection change (layout, the caret) included.
void BM_CaretMovesReference(benchmark::State &state)
{
    Editor &editor = *g_editor;
    editor.view->setEditingDelegate(nullptr);
    bool bold = false;
    for (auto _ : state) {
        for (long change = 0; change < g_changes; ++change) {
            bold = !bold;
            bool answered = false;
            editor.moveCaret(bold, [&answered](const QVariant &) { answered = true; });
            if (!bench::spinUntil([&] { return answered; })) {
                state.SkipWithError("no answer");
                return;
            }
        }
    }
    editor.view->setEditingDelegate(&editor.follower);
    state.SetItemsProcessed(state.iterations() * g_changes);
}

void BM_BareRoundTripsReference(benchmark::State &state)
{
    Editor &editor = *g_editor;
    for (auto _ : state) {
        for (long trip = 0; trip < g_changes; ++trip) {
            bool answered = false;
            editor.view->page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                [&answered](const QVariant &) { answered = true; });
            if (!bench::spinUntil([&] { return answered; })) {
                state.SkipWithError("no answer");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * g_changes);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_changes = bench::benchSize(1000, 20);
    {
        Editor editor;
        g_editor = &editor;
        const int repetitions = int(bench::benchSize(5, 1));
        bench::medianOf(benchmark::RegisterBenchmark("strip_from_reports", BM_StripFromReports),
            benchmark::kMillisecond, repetitions)
            ->Iterations(1);
        bench::medianOf(benchmark::RegisterBenchmark("strip_asking_the_document", BM_StripAskingTheDocument),
            benchmark::kMillisecond, repetitions)
            ->Iterations(1);
        bench::medianOf(benchmark::RegisterBenchmark("caret_moves_reference", BM_CaretMovesReference),
            benchmark::kMillisecond, repetitions)
            ->Iterations(1);
        bench::medianOf(benchmark::RegisterBenchmark("bare_round_trips_reference", BM_BareRoundTripsReference),
            benchmark::kMillisecond, repetitions)
            ->Iterations(1);
        benchmark::Initialize(&argc, argv);
        bench::MedianReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
        const std::string changes = std::to_string(g_changes);
        bench::reportFigure(changes + " selection changes, each to the strip's tints, from the selection reports",
            { time("strip_from_reports"), "ms" },
            { time("bare_round_trips_reference"), "ms (bare runJavaScript(\"0\") round trips in the same view)" },
            bench::Goal::atMost, 1.50);
        bench::reportFigure(changes + " selection changes, each to the strip's tints, asking the document",
            { time("strip_asking_the_document"), "ms" },
            { time("bare_round_trips_reference"), "ms (bare runJavaScript(\"0\") round trips in the same view)" },
            bench::Goal::atMost, 1.50);
        bench::reportFigure(changes + " selection changes, each to the strip's tints, from the selection reports",
            { time("strip_from_reports"), "ms" },
            { time("caret_moves_reference"), "ms (the same caret moves, each awaited by its script's answer)" },
            bench::Goal::atMost, 1.50);
        g_editor = nullptr;
    }
    MessageBodyProfile::deleteRetired();
    return 0;
}
