// Typing into the template editor offscreen, no save let run (each run's
// editor is cleaned up at once after its last key): 1,000 characters by key
// events into the body of a 200 KB template, each until its report reached
// the editor's page, beside the same typing into a bare editing
// MessageWebView of the same document with a do-nothing delegate; and
// 10,000 characters into the name field, beside a bare QLineEdit of the same
// length limit.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "WebBench.h"

#include "controls/MessageTemplateViewController.h"
#include "controls/MessageWebView.h"
#include "controls/MessageWebViewEditingDelegate.h"
#include "kit/MessageBodyProfile.h"

#include "Team/TeamStore.h"
#include "Templates/MessageTemplate.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "User/Session/UserStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWebEngineScript>

#include <memory>

using namespace orvanta;

namespace {

long g_bodyKeys = 1000;
long g_nameKeys = 10000;

// Paragraphs of template text up to about the size, in kilobytes.
QString templateParagraphs(int kilobytes)
{
    QString html;
    // The size is tested before a paragraph is added, so the text ends at 204,800 characters or up
    // to one paragraph above. All of it is ASCII, so characters equal bytes in UTF-8. One arg call
    // fills both places marked %1, the number and the link.
    for (int i = 0; html.size() < kilobytes * 1024; ++i)
        html += QStringLiteral(
            "<p>Hello {{first_name}}, paragraph %1: the plan for the week, the open questions and "
            "who takes which part, with a <b>date</b> and a <a href=\"https://x.example/%1\">link</a>."
            "</p>")
                    .arg(i);
    return html;
}

MessageTemplate benchTemplate()
{
    MessageTemplate made(QStringLiteral("Weekly"), QString(), templateParagraphs(200), QStringLiteral("The week"));
    made.id = QStringLiteral("bench-template");
    return made;
}

// The text is 28 characters long and repeats: key 6 is a space, key 28 is t again. The space at
// its end parts the last word from the first of the next round.
QChar keyAt(long n)
{
    static const QString text = QStringLiteral("typing into a long template ");
    return text.at(int(n % text.size()));
}

// Takes lower-case a to z and the space, which is what keyAt gives: t, 19 letters after a, becomes
// Key_T. sendEvent delivers at once, so the target has been handed both events when this returns.
void typeKey(QWidget *target, QChar character)
{
    const int key = character == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A + (character.unicode() - 'a');
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// A page's caret at the end of the content division, the page focused.
bool focusAtEnd(MessageWebView *view)
{
    // Needs a view whose page is loading or loaded. Two waits follow, for a report that says the
    // page is focused and for the script's callback, so typing starts only when both have come.
    view->becomeFirstResponder();
    if (!bench::spinUntil([&] { return view->lastState() && view->lastState()->focused; }))
        return false;
    bool placed = false;
    // Collapsing the range to its end puts the caret behind the last paragraph. The application
    // world keeps the script apart from the page's own variables while it works on the same
    // document.
    view->page()->runJavaScript(QStringLiteral("(function(){var e=document.getElementById('ov-content');"
                                               "var r=document.createRange();r.selectNodeContents(e);r.collapse(false);"
                                               "var s=getSelection();s.removeAllRanges();s.addRange(r);return 1;})()"),
        QWebEngineScript::ApplicationWorld, [&placed](const QVariant &) { placed = true; });
    return bench::spinUntil([&] { return placed; });
}

// The editor as the templates pane holds it, over the process's stores.
struct EditorHost {
    // Members are destroyed in reverse order, so the editor goes before the window that shows its
    // view.
    QWidget window;
    std::unique_ptr<MessageTemplateViewController> editor;

    EditorHost()
    {
        window.resize(900, 700);
        new QVBoxLayout(&window);
        editor = std::make_unique<MessageTemplateViewController>(
            MessageTemplateViewController::Stores { &MessageTemplateStore::sharedInstance(),
                &TeamStore::sharedInstance(), &UserStore::sharedInstance(), nullptr });
        window.layout()->addWidget(editor->view());
        window.show();
        editor->createSubscriptions();
        editor->loadTemplate(benchTemplate());
    }
    bool ready()
    {
        // Without a body view this fails at once; otherwise it waits for the page's first report.
        return editor->bodyView() && bench::spinUntil([&] { return editor->bodyView()->lastState().has_value(); });
    }
    // Nothing typed is saved: the pending save goes with the subscriptions.
    ~EditorHost() { editor->cleanup(); }
};

// Overrides nothing, so calls to it end in the base class.
class Quiet final : public MessageWebViewEditingDelegate { };

// The same document in a bare editing view, its reports going nowhere.
struct BareEditor {
    QWidget window;
    Quiet quiet;
    MessageWebView *view = nullptr;
    bool loaded = false;

    BareEditor()
    {
        window.resize(900, 700);
        window.show();
        MessageWebView::Options options;
        // Built by the editor's own document function from the same template, so the two pages
        // differ in their host and not in their text.
        options.html = MessageTemplateViewController::document(true, benchTemplate());
        options.width = 868;
        options.container = &window;
        options.padding = MessageWebView::defaultPadding;
        options.javascriptEnabled = true;
        options.textFormattingEnabled = true;
        options.editingDelegate = &quiet;
        view = new MessageWebView(options);
        view->show();
    }
    bool ready()
    {
        return bench::spinUntil([&] { return view->lastState().has_value(); });
    }
    ~BareEditor()
    {
        // The view was given the addresses of window and quiet. A destructor's body runs before
        // the members are destroyed, so both still exist here.
        view->cleanup();
        delete view;
    }
};

// The count of edits the page's last report carried.
qsizetype reportedSize(MessageWebView *view)
{
    // A missing report or key counts as 0, since Qt's JSON lookups give empty values rather than
    // fail.
    return qsizetype(
        view->lastStateJson().value(QLatin1String("composer")).toObject().value(QLatin1String("edits")).toDouble());
}

bool typeAwaited(benchmark::State &state, MessageWebView *view, long keys)
{
    for (long key = 0; key < keys; ++key) {
        // Read before the key is sent, as a new report is told from the last one only by a changed
        // count.
        const qsizetype before = reportedSize(view);
        typeKey(view->focusProxy(), keyAt(key));
        // One key is under way at a time, so reports for several keys cannot merge and hide the
        // cost of each.
        if (!bench::spinUntil([&] { return reportedSize(view) != before; })) {
            state.SkipWithError("the page's report did not come");
            return false;
        }
    }
    return true;
}

void BM_EditorBodyTyping(benchmark::State &state)
{
    EditorHost host;
    // ready comes first: it tests the body view that focusAtEnd then uses without a test. Loading
    // and focusing are over before the timed loop.
    if (!host.ready() || !focusAtEnd(host.editor->bodyView())) {
        state.SkipWithError("the editor's page did not load");
        return;
    }
    for (auto _ : state) {
        if (!typeAwaited(state, host.editor->bodyView(), g_bodyKeys))
            return;
    }
    state.SetItemsProcessed(state.iterations() * g_bodyKeys);
}

void BM_BareBodyTypingReference(benchmark::State &state)
{
    BareEditor bare;
    if (!bare.ready() || !focusAtEnd(bare.view)) {
        state.SkipWithError("the bare page did not load");
        return;
    }
    for (auto _ : state) {
        if (!typeAwaited(state, bare.view, g_bodyKeys))
            return;
    }
    state.SetItemsProcessed(state.iterations() * g_bodyKeys);
}

void typeInto(QLineEdit *field, long keys)
{
    // No waiting is needed: a line edit changes its text while the event is being delivered.
    for (long key = 0; key < keys; ++key)
        typeKey(field, keyAt(key));
}

void BM_EditorNameTyping(benchmark::State &state)
{
    EditorHost host;
    QLineEdit *field = host.editor->nameTextField();
    field->setFocus();
    for (auto _ : state)
        typeInto(field, g_nameKeys);
    if (field->text().size() < g_nameKeys)
        state.SkipWithError("the name field missed keys");
    state.SetItemsProcessed(state.iterations() * g_nameKeys);
}

void BM_BareLineEditReference(benchmark::State &state)
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    // A QLineEdit takes no more characters than its maximum length, so the reference must have the
    // editor's limit.
    field->setMaxLength(MessageTemplateViewController::maxFieldLength);
    field->setText(QStringLiteral("Weekly"));
    window.show();
    field->setFocus();
    for (auto _ : state)
        typeInto(field, g_nameKeys);
    // The field starts with the six letters of Weekly, so 10,000 keys leave 10,006 characters if
    // none is dropped.
    if (field->text().size() < g_nameKeys)
        state.SkipWithError("the bare field missed keys");
    state.SetItemsProcessed(state.iterations() * g_nameKeys);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_bodyKeys = bench::benchSize(1000, 20);
    g_nameKeys = bench::benchSize(10000, 200);
    const int repetitions = int(bench::benchSize(3, 1));
    // One iteration per repetition, because the typed text stays: a second iteration would start
    // from a longer body or name. Each repetition calls the benchmark function again and so begins
    // with a new window and template.
    bench::medianOf(
        benchmark::RegisterBenchmark("template_body_typing", BM_EditorBodyTyping), benchmark::kMillisecond, repetitions)
        ->Iterations(1);
    bench::medianOf(benchmark::RegisterBenchmark("bare_body_typing_reference", BM_BareBodyTypingReference),
        benchmark::kMillisecond, repetitions)
        ->Iterations(1);
    bench::medianOf(
        benchmark::RegisterBenchmark("template_name_typing", BM_EditorNameTyping), benchmark::kMillisecond, repetitions)
        ->Iterations(1);
    bench::medianOf(benchmark::RegisterBenchmark("bare_line_edit_reference", BM_BareLineEditReference),
        benchmark::kMillisecond, repetitions)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The time is that of one iteration, the whole batch of keys: 2,000 ms for 1,000 keys gives 2
    // ms a key.
    const auto per = [&](const char *name, long keys) { return reporter.figures[name].realTime / double(keys); };
    bench::reportFigure("one keystroke of " + std::to_string(g_bodyKeys)
            + " typed into the body of a 200 KB template, until its report reached the editor",
        { per("template_body_typing", g_bodyKeys), "ms" },
        { per("bare_body_typing_reference", g_bodyKeys),
            "ms (a bare editing MessageWebView of the same document with a do-nothing delegate)" },
        bench::Goal::atMost, 1.50);
    bench::reportFigure("one keystroke of " + std::to_string(g_nameKeys) + " typed into the template's name",
        { per("template_name_typing", g_nameKeys), "ms" },
        { per("bare_line_edit_reference", g_nameKeys), "ms (a bare QLineEdit of the same length limit)" },
        bench::Goal::atMost, 1.50);
    // Done once the benchmarks' own views are gone, with the application still alive.
    MessageBodyProfile::deleteRetired();
    return 0;
}
