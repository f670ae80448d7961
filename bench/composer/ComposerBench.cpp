// Typing into the composer offscreen: 300 characters by key events into a
// reply holding 50 KB of body and 150 KB of shown history, each until its
// report reached the view, beside a bare QWebEngineView on the same profile
// with one contenteditable div of the same HTML, whose application-world
// input listener sends the div's inner HTML and offsetHeight over a
// QWebChannel: the same traffic without the composer.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "WebBench.h"

#include "compose/ComposeControllers.h"
#include "compose/ComposeDraftView.h"
#include "controls/MessageWebView.h"
#include "kit/MessageBodyProfile.h"
#include "shell/ShellStores.h"

#include "Base/Network/Session.h"
#include "Drafts/Draft.h"
#include "User/User.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

using namespace orvanta;

namespace {

// Keys typed in one benchmark iteration. main sets it once before anything runs; both loops and
// the per-key division read it, so it must not change between a run and the final figure.
long g_keys = 300;

// Paragraphs of mail text up to about the size, in kilobytes.
QString composerParagraphs(int kilobytes, const QString &word)
{
    QString html;
    // The size is checked only before a paragraph is added, so the result passes the target by
    // less than one paragraph: for 50 it stops at the first length of 51,200 characters or more.
    // The text is plain ASCII, so characters equal bytes in UTF-8.
    for (int i = 0; html.size() < kilobytes * 1024; ++i)
        html += QStringLiteral("<div>%1 %2: the plan for the week, the open questions and who takes which part of "
                               "the work, with a <b>date</b> and a <a href=\"https://x.example/%2\">link</a>.</div>")
                    .arg(word)
                    .arg(i);
    return html;
}

// The character typed at the nth key: words and blanks, never a list marker.
QChar composerKey(long n)
{
    static const QString text = QStringLiteral("typing into a long reply ");
    // The text has 25 characters, the last a blank, so key 6 is a blank and key 25 starts again at
    // the first "t" with the words still apart.
    return text.at(int(n % text.size()));
}

// Delivers press and release directly to the widget. The page handles them later in its own
// process, so the caller has to spin the event loop until a report comes back.
void composerType(QWidget *target, QChar character)
{
    // Holds only for a blank and the letters a to z: "c" is two past "a" and gives Key_C. A
    // character added to the typed text outside that range would get a wrong key code.
    const int key = character == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A + (character.unicode() - 'a');
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// A shown composer with the draft loaded and the editor focused by the end of the constructor, so
// that the first timed key meets a page already at rest. The layout makes the composer a child of
// the window, which deletes it.
struct ComposerHost {
    QWidget window;
    ComposeDraftView *composer = nullptr;

    ComposerHost()
    {
        window.resize(900, 700);
        new QVBoxLayout(&window);
        registerComposeControllers(shellStores);
        composer = ComposeDraftView::create(shellStores());
        window.layout()->addWidget(composer);
        window.show();
        auto draft = std::make_shared<Draft>();
        draft->id = QStringLiteral("bench-draft");
        draft->from = QStringLiteral("dana@one.example");
        draft->accountId = QStringLiteral("a1");
        draft->to = { QStringLiteral("kim@x.example") };
        draft->subject = QStringLiteral("Re: Plans");
        draft->threadId = QStringLiteral("bench-thread");
        draft->body = composerParagraphs(50, QStringLiteral("Body"));
        draft->history = QStringLiteral("<blockquote>") + composerParagraphs(150, QStringLiteral("Quoted"))
            + QStringLiteral("</blockquote>");
        composer->load(draft, false, true);
        // The page reports asynchronously after the load. main builds the reference page from this
        // first content, so it has to be there before the constructor returns.
        bench::spinUntil([&] { return composer->pageReport().content.has_value(); });
        composer->makeEditorFirstResponder();
        // Asking for focus is not enough: the wait is for the page's own state to say it is
        // focused, since a key sent earlier could miss the editor.
        bench::spinUntil([&] {
            const auto &state = composer->webView()->lastState();
            return state && state->focused;
        });
    }
};

// The reference page's listener.
class ComposerReferenceSink : public QObject {
    Q_OBJECT
public:
    // The typing loop waits for this count to rise, one report for each input event.
    long reports = 0;
    qsizetype lastSize = 0;
    double lastHeight = 0;
public Q_SLOTS:
    // Called from the page's script through the channel, which finds it by its name as a public
    // slot.
    void report(const QString &html, double height)
    {
        ++reports;
        lastSize = html.size();
        lastHeight = height;
    }
};

struct ComposerReference {
    QWidget window;
    QWebEngineView *view = nullptr;
    QWebChannel channel;
    ComposerReferenceSink sink;
    QString token;
    bool loaded = false;

    explicit ComposerReference(const QString &html)
    {
        window.resize(900, 700);
        new QVBoxLayout(&window);
        view = new QWebEngineView(&window);
        window.layout()->addWidget(view);
        auto *page = new QWebEnginePage(MessageBodyProfile::instance(), view);
        view->setPage(page);
        // The name is the one the script looks up in c.objects, so the two must change together.
        channel.registerObject(QStringLiteral("sink"), &sink);
        // The channel's transport object exists only in the world given here; the script below has
        // to run in the same one.
        page->setWebChannel(&channel, QWebEngineScript::ApplicationWorld);
        QFile webChannel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        webChannel.open(QIODevice::ReadOnly);
        QWebEngineScript script;
        // At this point the body is not parsed yet. That is why the script listens on the document
        // and looks the div up at each input, not once at the start.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setSourceCode(QString::fromUtf8(webChannel.readAll()) + QStringLiteral(R"js(
new QWebChannel(qt.webChannelTransport, function (c) {
    var sink = c.objects.sink;
    document.addEventListener('input', function () {
        var div = document.getElementById('ov-content');
        sink.report(div.innerHTML, div.offsetHeight);
    }, true);
});
)js"));
        // Inserted before the load below, or this document would come up without its listener.
        page->scripts().insert(script);
        QObject::connect(view, &QWebEngineView::loadFinished, view, [this](bool ok) { loaded = ok; });
        const QString document = QStringLiteral("<!DOCTYPE html><html><body><div id=\"ov-content\" "
                                                "contenteditable=\"true\">")
            + html + QStringLiteral("</div></body></html>");
        token = MessageBodyProfile::registerFolder(QString(), document.toUtf8());
        window.show();
        view->load(MessageBodyProfile::documentUrl(token));
        bench::spinUntil([&] { return loaded; });
        view->setFocus();
        bool focused = false;
        // Puts the caret at offset 0 of the div, so the keys go in ahead of the existing text. The
        // callback's arrival shows that the script has run.
        page->runJavaScript(QStringLiteral("(function(){var d=document.getElementById('ov-content');d.focus();"
                                           "var r=document.createRange();r.setStart(d,0);var s=getSelection();"
                                           "s.removeAllRanges();s.addRange(r);return 1;})()"),
            QWebEngineScript::ApplicationWorld, [&focused](const QVariant &) { focused = true; });
        bench::spinUntil([&] { return focused; });
    }
    ~ComposerReference()
    {
        // Deleted by hand while the channel, the sink and the window still exist: members are
        // destroyed only after this body. The page, a child of the view, goes with it, and only
        // then is its document unregistered. Deleting the view also takes it out of the window, so
        // it is not deleted twice.
        delete view;
        MessageBodyProfile::unregisterToken(token);
    }
};

// Benchmark functions receive only their state, so main lends them its two local hosts through
// these pointers for the length of the run.
ComposerHost *g_composer = nullptr;
ComposerReference *g_reference = nullptr;

void BM_ComposerTyping(benchmark::State &state)
{
    ComposeDraftView *composer = g_composer->composer;
    // Restarts at 0 for each run, but the page does not: nothing typed is removed, so each
    // repetition types into a reply longer by the previous run's keys. The reference grows the
    // same way.
    long typed = 0;
    for (auto _ : state) {
        for (long key = 0; key < g_keys; ++key) {
            // Each key inserts a character, so a changed length marks its report; a report with
            // the same length does not end the wait. It must be read before the key is sent.
            const qsizetype before = composer->pageReport().content ? composer->pageReport().content->size() : 0;
            composerType(composer->webView()->focusProxy(), composerKey(typed++));
            if (!bench::spinUntil([&] {
                    return composer->pageReport().content && composer->pageReport().content->size() != before;
                })) {
                // SkipWithError only records the failure; the return is what keeps the remaining
                // keys from each waiting in turn.
                state.SkipWithError("the composer's report did not come");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * g_keys);
}

void BM_BareEditorTypingReference(benchmark::State &state)
{
    ComposerReference &reference = *g_reference;
    long typed = 0;
    for (auto _ : state) {
        for (long key = 0; key < g_keys; ++key) {
            // A count serves here in place of a length, since the sink is called only for input
            // events.
            const long before = reference.sink.reports;
            composerType(reference.view->focusProxy(), composerKey(typed++));
            if (!bench::spinUntil([&] { return reference.sink.reports > before; })) {
                state.SkipWithError("the bare page's report did not come");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * g_keys);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_keys = bench::benchSize(300, 20);
    {
        const QJsonObject user = QJsonDocument::fromJson(R"({"id": "u1", "email": "dana@example.com",
            "accounts": [{"id": "a1", "email": "dana@one.example", "type": "google"}]})")
                                     .object();
        // Set before the composer is built, with the account "a1" that the draft names as its own.
        Session::instance().setCurrentUser(std::make_shared<User>(user));
        // Declared before the reference, which is built from its report, and so destroyed after
        // it.
        ComposerHost composer;
        // The same HTML as the composer's page: body, then the history.
        const ComposeDraftPageReport &shown = composer.composer->pageReport();
        // Copied before any key is typed, so both pages start from the same HTML; a report without
        // history adds nothing.
        ComposerReference reference(*shown.content + shown.history.value_or(QString()));
        g_composer = &composer;
        g_reference = &reference;
        const int repetitions = int(bench::benchSize(5, 1));
        // One iteration already types all the keys, so the count is fixed at 1 and the library
        // does not choose its own.
        bench::medianOf(
            benchmark::RegisterBenchmark("composer_typing", BM_ComposerTyping), benchmark::kMillisecond, repetitions)
            ->Iterations(1);
        bench::medianOf(benchmark::RegisterBenchmark("bare_editor_typing_reference", BM_BareEditorTypingReference),
            benchmark::kMillisecond, repetitions)
            ->Iterations(1);
        benchmark::Initialize(&argc, argv);
        bench::MedianReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        // A run's time shared among its keys: 900 ms over 300 keys gives 3 ms.
        const auto perKey = [&](const char *name) { return reporter.figures[name].realTime / double(g_keys); };
        bench::reportFigure("one keystroke of " + std::to_string(g_keys)
                + " typed into a reply of 50 KB body and 150 KB shown history, until its report reached the view",
            { perKey("composer_typing"), "ms" },
            { perKey("bare_editor_typing_reference"),
                "ms (a bare QWebEngineView on the same profile, one contenteditable div of that HTML, its input "
                "listener sending the inner HTML and offsetHeight over a QWebChannel)" },
            bench::Goal::atMost, 1.50);
        // Cleared before the hosts they point to leave scope at the end of this block.
        g_composer = nullptr;
        g_reference = nullptr;
        Session::instance().setCurrentUser(nullptr);
    }
    // Runs after the block, when both windows are gone and the reference has unregistered its
    // token, but while the application still exists.
    MessageBodyProfile::deleteRetired();
    return 0;
}

#include "ComposerBench.moc"
