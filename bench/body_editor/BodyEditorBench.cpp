// The formatting strip following the selection in an offscreen editor: 1,000
// selection changes, each until the strip shows its tints (the caret moves
// between a bold and a plain paragraph, so every change flips the bold
// button), beside the same 1,000 caret moves in the same document in a view
// without the editing form, each awaited by its script's answer. Two ways
// the strip follows a change: from the state the page's selection report
// carries (what an editor does on each report), and by asking the document
// again (updateSelections()).
//
// Then a draft of 20 MB opened in a new editor, as the composer makes its page
// (the body cut, ComposeDraftPage), up to the page's load report and the
// first screen painted, beside a plain QWebEngineView loading the same page
// from a file, its height read once (the layout the editor's report asks
// for) and painted the same way, and beside the same page in a read-only
// body view (the bodies' profile and scheme, without the editing form).
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"
#include "WebBench.h"

#include "compose/ComposeDraftPage.h"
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
#include <QImage>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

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

const QString g_selectionDocument
    = QStringLiteral("<!DOCTYPE html><html><body><div id=\"ov-content\" contenteditable=\"true\">"
                     "<p id=\"a\"><b>bold words here</b></p><p id=\"b\">plain words here</p></div></body></html>");

// What the strip shows, read as the editing script reads it after a
// change: the five command states, the two values, the link, the focus.
const QString g_stateScript = QStringLiteral(
    "var d=document,q=function(n){return d.queryCommandState(n)===true;},a=s.anchorNode,p=a?a.parentNode:null;"
    "return{bold:q('bold'),italic:q('italic'),underline:q('underline'),unorderedList:q('insertUnorderedList'),"
    "orderedList:q('insertOrderedList'),fontName:d.queryCommandValue('FontName'),"
    "fontSize:d.queryCommandValue('FontSize'),href:p&&typeof p.href==='string'?p.href:'',"
    "focused:!!d.activeElement&&d.activeElement.isContentEditable===true};");

// Moves the caret into the bold or the plain paragraph of page; done, when
// given, runs with the script's answer (with withState, the state the
// strip shows, read in the same script).
void moveCaret(
    QWebEnginePage *page, bool intoBold, std::function<void(const QVariant &)> done = {}, bool withState = false)
{
    const QString script = QStringLiteral("(function(){var t=document.querySelector('%1').firstChild;"
                                          "var s=getSelection();s.collapse(t,2);%2})()")
                               .arg(intoBold ? QStringLiteral("#a b") : QStringLiteral("#b"),
                                   withState ? g_stateScript : QStringLiteral("return 1;"));
    if (done)
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld, std::move(done));
    else
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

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
        options.html = g_selectionDocument;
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
};

Editor *g_editor = nullptr;

// The same document in a view of the same size on the bodies' profile and
// scheme, without the editing form: no editing script, no bridge, no strip.
struct PlainEditable {
    QWidget host;
    MessageWebView *view = nullptr;

    PlainEditable()
    {
        host.resize(700, 400);
        host.show();
        MessageWebView::Options options;
        options.html = g_selectionDocument;
        options.width = 700;
        options.container = &host;
        options.padding = MessageWebView::defaultPadding;
        view = new MessageWebView(options);
        bool loaded = false;
        QObject::connect(view, &QWebEngineView::loadFinished, [&loaded] { loaded = true; });
        bench::spinUntil([&] { return loaded; });
    }
    ~PlainEditable() { delete view; }
};

PlainEditable *g_plain = nullptr;

void followChanges(benchmark::State &state, bool askDocument)
{
    Editor &editor = *g_editor;
    editor.follower.askDocument = askDocument;
    bool bold = false;
    for (auto _ : state) {
        for (long change = 0; change < g_changes; ++change) {
            bold = !bold;
            moveCaret(editor.view->page(), bold);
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

// The change alone: the same caret moves in the same document, each awaited
// by its script's answer, in a view without the editing form: the engine's
// own work for a selection change (the selection, layout, the caret). With
// withState each script also reads what the strip shows, as the editing
// script does: the engine's work for the change and its state.
void caretMoves(benchmark::State &state, bool withState)
{
    QWebEnginePage *page = g_plain->view->page();
    bool bold = false;
    for (auto _ : state) {
        for (long change = 0; change < g_changes; ++change) {
            bold = !bold;
            bool answered = false;
            moveCaret(
                page, bold,
                [&](const QVariant &value) {
                    answered = !withState || value.toMap().value(QStringLiteral("bold")).toBool() == bold;
                },
                withState);
            if (!bench::spinUntil([&] { return answered; })) {
                state.SkipWithError("no answer");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * g_changes);
}

void BM_CaretMovesReference(benchmark::State &state)
{
    caretMoves(state, false);
}

void BM_CaretMovesWithStateReference(benchmark::State &state)
{
    caretMoves(state, true);
}

qsizetype g_draftBytes = 20 * 1024 * 1024;

// A draft's body of paragraphs of words, bytes long.
QString longDraftBody(qsizetype bytes)
{
    const QString paragraph = QStringLiteral("<p>Paragraph of the draft: the numbers for the quarter are in, and the "
                                             "plan for the entrance needs one more look before Thursday.</p>");
    return QStringLiteral("<p id=\"start\">start</p>") + paragraph.repeated(int(bytes / paragraph.size()))
        + QStringLiteral("<p id=\"end\">end</p>");
}

const QSize g_draftViewSize(700, 600);

void paint(QWidget &widget)
{
    QImage canvas(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&canvas);
}

// readOnly: the same page in a read-only body view, up to its load: what
// the editing form adds (its scripts, the bridge, the report, the strip) is
// the difference.
void openLongDraft(benchmark::State &state, bool readOnly)
{
    const QString body = longDraftBody(g_draftBytes);
    for (auto _ : state) {
        QWidget host;
        host.resize(g_draftViewSize);
        host.show();
        Follower follower;
        const ComposeDraftPage::Split split = ComposeDraftPage::split(body);
        MessageWebView::Options options;
        options.html = ComposeDraftPage::make(split.shown, std::nullopt, false, QString(), split.hidden.size()).html;
        options.width = g_draftViewSize.width();
        options.container = &host;
        options.padding = MessageWebView::defaultPadding;
        options.textFormattingEnabled = !readOnly;
        options.editingDelegate = &follower;
        auto *view = new MessageWebView(options);
        if (readOnly)
            QObject::connect(view, &QWebEngineView::loadFinished, [&follower] { follower.loaded = true; });
        else
            new TextFormatterViewController(UserStore::sharedInstance(), view);
        if (!bench::spinUntil([&] { return follower.loaded; })) {
            state.SkipWithError("the draft never loaded");
            delete view;
            return;
        }
        paint(host);
        state.PauseTiming();
        delete view;
        MessageBodyProfile::deleteRetired();
        state.ResumeTiming();
    }
}

void BM_LongDraftOpened(benchmark::State &state)
{
    openLongDraft(state, false);
}

void BM_LongDraftReadOnlyReference(benchmark::State &state)
{
    openLongDraft(state, true);
}

void BM_LongDraftPlainViewReference(benchmark::State &state)
{
    const QString body = longDraftBody(g_draftBytes);
    const ComposeDraftPage::Split split = ComposeDraftPage::split(body);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("draft.html"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no page file");
            return;
        }
        file.write(
            ComposeDraftPage::make(split.shown, std::nullopt, false, QString(), split.hidden.size()).html.toUtf8());
    }
    for (auto _ : state) {
        QWebEngineView view;
        view.resize(g_draftViewSize);
        view.show();
        bool measured = false;
        QObject::connect(&view, &QWebEngineView::loadFinished, [&] {
            view.page()->runJavaScript(QStringLiteral("document.body.offsetHeight"), QWebEngineScript::ApplicationWorld,
                [&measured](const QVariant &) { measured = true; });
        });
        view.load(QUrl::fromLocalFile(path));
        if (!bench::spinUntil([&] { return measured; })) {
            state.SkipWithError("the page never loaded");
            return;
        }
        paint(view);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_changes = bench::benchSize(1000, 20);
    g_draftBytes = bench::benchSize(20, 1) * 1024 * 1024;
    {
        Editor editor;
        g_editor = &editor;
        PlainEditable plain;
        g_plain = &plain;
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
        bench::medianOf(
            benchmark::RegisterBenchmark("caret_moves_with_state_reference", BM_CaretMovesWithStateReference),
            benchmark::kMillisecond, repetitions)
            ->Iterations(1);
        const int draftRepetitions = int(bench::benchSize(3, 1));
        bench::medianOf(benchmark::RegisterBenchmark("long_draft_opened", BM_LongDraftOpened), benchmark::kMillisecond,
            draftRepetitions)
            ->Iterations(1);
        bench::medianOf(benchmark::RegisterBenchmark("long_draft_plain_view_reference", BM_LongDraftPlainViewReference),
            benchmark::kMillisecond, draftRepetitions)
            ->Iterations(1);
        bench::medianOf(benchmark::RegisterBenchmark("long_draft_read_only_reference", BM_LongDraftReadOnlyReference),
            benchmark::kMillisecond, draftRepetitions)
            ->Iterations(1);
        benchmark::Initialize(&argc, argv);
        bench::MedianReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
        const std::string changes = std::to_string(g_changes);
        const char *caretReference = "ms (the same caret moves, each awaited by its script's answer, in a view "
                                     "without the editing form)";
        bench::reportFigure(changes + " selection changes, each to the strip's tints, from the selection reports",
            { time("strip_from_reports"), "ms" }, { time("caret_moves_reference"), caretReference },
            bench::Goal::atMost, 1.50);
        bench::reportFigure(changes + " selection changes, each to the strip's tints, asking the document",
            { time("strip_asking_the_document"), "ms" }, { time("caret_moves_reference"), caretReference },
            bench::Goal::atMost, 1.50);
        bench::reportFigure(changes + " selection changes, each to the strip's tints, from the selection reports",
            { time("strip_from_reports"), "ms" },
            { time("caret_moves_with_state_reference"),
                "ms (the same caret moves, each script also reading the strip's state, in a view without the "
                "editing form)" },
            bench::Goal::atMost, 1.50);
        bench::reportFigure(std::to_string(g_draftBytes / (1024 * 1024))
                + " MB draft opened in a new editor, up to its load report and first screen painted",
            { time("long_draft_opened"), "ms" },
            { time("long_draft_plain_view_reference"),
                "ms (a plain view loading the same page from a file, its height read, painted)" },
            bench::Goal::atMost, 1.50);
        bench::reportFigure(std::to_string(g_draftBytes / (1024 * 1024))
                + " MB draft opened in a new editor, up to its load report and first screen painted",
            { time("long_draft_opened"), "ms" },
            { time("long_draft_read_only_reference"), "ms (the same page in a read-only body view, loaded, painted)" },
            bench::Goal::atMost, 1.50);
        g_plain = nullptr;
        g_editor = nullptr;
    }
    MessageBodyProfile::deleteRetired();
    return 0;
}
