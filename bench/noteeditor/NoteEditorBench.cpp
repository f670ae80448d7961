// The contact sidebar's note editor typed into offscreen: 300 keystrokes (a
// line break after every 30), each until the page's report of it has been
// taken by the editor and its growth rule applied, beside the same keys typed
// into a bare editable QWebEngineView page of the same template, no bridge,
// each awaited by a script's answer that the engine has handled it.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"
#include "WebBench.h"

#include "contacts/ComposeNoteViewController.h"
#include "controls/MessageWebView.h"
#include "kit/LayoutConstant.h"
#include "kit/MessageBodyProfile.h"
#include "kit/WebPageBridge.h"
#include "state/HotkeyStore.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Contacts/Contact.h"
#include "Team/TeamStore.h"
#include "User/Session/UserStore.h"

#include <algorithm>
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

using namespace orvanta;

namespace {

// Starting values only: main sets this and the line spacing again before it registers the
// benchmarks, and both benchmarks then read the same pair.
long g_keys = 300;
// Ten lines whatever the size, so the editor always has to grow.
long g_lineEvery = 30;

// The key of the index'th stroke: a letter or space, and a line break
// ending each tenth of the strokes.
QKeyEvent keyEvent(QEvent::Type type, long index)
{
    // With 300 keys the breaks fall on strokes 29, 59 and so on up to 299, so the last key typed
    // is a break as well.
    if (index % g_lineEvery == g_lineEvery - 1)
        return QKeyEvent(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    static const QString letters = QStringLiteral("call back on monday about the plan ");
    // The text has 35 characters and starts over at stroke 35. A stroke that became a break still
    // uses up its place: at a spacing of 30, stroke 29 replaces the blank after "the".
    const QChar letter = letters.at(int(index % letters.size()));
    // Holds only for blanks and the lowercase letters a to z: 'c' gives Qt::Key_A + 2, which is
    // Qt::Key_C. Other characters added to the text would need their own mapping.
    const int key = letter == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_A + (letter.unicode() - 'a');
    return QKeyEvent(type, key, Qt::NoModifier, QString(letter));
}

// sendEvent delivers at once and does not take ownership, so both events can live on the stack.
// The page handles the key later and on its own time, which is why each caller waits after a
// strike.
void strike(QWidget *target, long index)
{
    QKeyEvent press = keyEvent(QEvent::KeyPress, index);
    QKeyEvent release = keyEvent(QEvent::KeyRelease, index);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// Each store is handed over as a function that looks up the shared instance when called. The
// spelled-out reference return types matter: without them the lambdas would deduce a value and try
// to return a copy.
LibraryStores benchStores()
{
    LibraryStores stores;
    stores.userStore = []() -> UserStore & { return UserStore::sharedInstance(); };
    stores.teamStore = []() -> TeamStore & { return TeamStore::sharedInstance(); };
    stores.stateStore = []() -> StateStore & { return StateStore::sharedInstance(); };
    stores.hotkeyStore = []() -> HotkeyStore & { return HotkeyStore::sharedInstance(); };
    return stores;
}

Contact benchContact()
{
    Contact contact;
    contact.email = QStringLiteral("kira.novak@tailspin.invalid");
    contact.fullName = QStringLiteral("Kira Novak");
    return contact;
}

// Each pass builds and loads a fresh editor with the clock stopped, so typing always starts from
// the same contact and an untouched note. The clock starts once the editor has focus and no
// commands are pending.
void BM_NoteEditorTyping(benchmark::State &state)
{
    const LibraryStores stores = benchStores();
    for (auto _ : state) {
        state.PauseTiming();
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        // Declared after the host, so it is destroyed first, while the widget holding its view
        // still stands.
        ComposeNoteViewController composer(stores);
        layout->addWidget(composer.view());
        layout->addStretch(1);
        host.resize(300, 500);
        host.show();
        composer.configure(benchContact());
        MessageWebView *view = composer.webView();
        long inputs = 0;
        // Reports without the input flag do not end a wait for a keystroke. Directly connected
        // slots run in the order they were connected, so a handler the editor attached before this
        // point has already run when the count goes up.
        QObject::connect(view->bridge(), &kit::WebPageBridge::reported, [&inputs](const kit::WebPageReport &report) {
            if (report.input)
                ++inputs;
        });
        // Key events have to go to the view's focus proxy, the inner widget that takes the
        // engine's input. It can be null until the page is set up, and strike needs a real target.
        if (!bench::spinUntil([&] { return view->bridge()->isAttached() && view->focusProxy(); })) {
            // SkipWithError marks the run as failed but does not leave the function, so every
            // failure path here returns by itself.
            state.SkipWithError("the editor never loaded");
            return;
        }
        view->sendCommand(QStringLiteral("focusContent"));
        // Waiting for the pending count to reach zero keeps the focus command out of the timed
        // part.
        if (!bench::spinUntil([&] { return view->isFirstResponder() && view->bridge()->pendingCount() == 0; })) {
            state.SkipWithError("editing never began");
            return;
        }
        // Read after focusing, so a height change that came with the start of editing is not
        // mistaken for growth from typing.
        const double expanded = composer.heightConstraint()->target();
        state.ResumeTiming();
        for (long key = 0; key < g_keys; ++key) {
            // Taken before the strike, so a report arriving while the events are being sent counts
            // too.
            const long before = inputs;
            strike(view->focusProxy(), key);
            if (!bench::spinUntil([&] { return inputs > before; })) {
                state.SkipWithError("a keystroke was never reported");
                return;
            }
        }
        state.PauseTiming();
        // Read before cleanup, while the height is still the one typing left behind. A run in
        // which the target did not rise is failed rather than timed, since the growth rule would
        // then be missing from the figure.
        const bool grew = composer.heightConstraint()->target() > expanded;
        view->cleanup();
        if (!grew) {
            state.SkipWithError("the editor did not grow with its body");
            return;
        }
        state.ResumeTiming();
    }
    // Items are keystrokes, so the reported rate is keys per second.
    state.SetItemsProcessed(state.iterations() * g_keys);
}

// The same keys into a bare editable page of the same template: the
// engine's own work for a keystroke, awaited by a script's answer.
void BM_BareEditableReference(benchmark::State &state)
{
    const QString page = QStringLiteral("<!DOCTYPE html><html><body contenteditable=\"true\">")
        + ComposeNoteViewController::noteTemplate() + QStringLiteral("</body></html>");
    for (auto _ : state) {
        state.PauseTiming();
        QWebEngineView view;
        view.resize(292, 112);
        view.show();
        bool loaded = false;
        QObject::connect(&view, &QWebEngineView::loadFinished, [&loaded] { loaded = true; });
        view.setHtml(page);
        if (!bench::spinUntil([&] { return loaded && view.focusProxy(); })) {
            state.SkipWithError("the page never loaded");
            return;
        }
        bool focused = false;
        // The listener and its counter live in the application world, apart from the page's own
        // scripts, and later reads must name the same world to find the counter. Listening in the
        // capture phase sees the event before handlers on the target. The answer to this script
        // also shows that the listener is in place before the first key.
        view.page()->runJavaScript(QStringLiteral("window.ovInputs=0;document.addEventListener('input',"
                                                  "function(){++window.ovInputs;},true);document.body.focus();1"),
            QWebEngineScript::ApplicationWorld, [&focused](const QVariant &) { focused = true; });
        if (!bench::spinUntil([&] { return focused; })) {
            state.SkipWithError("the page never answered");
            return;
        }
        state.ResumeTiming();
        for (long key = 0; key < g_keys; ++key) {
            strike(view.focusProxy(), key);
            bool handled = false;
            // A lambda cannot name itself in its own initializer, so it receives itself as an
            // argument. The callback keeps a copy, because it runs after the call that made it has
            // returned.
            const auto ask = [&](const auto &again) -> void {
                view.page()->runJavaScript(QStringLiteral("window.ovInputs"), QWebEngineScript::ApplicationWorld,
                    [&, key, again](const QVariant &count) {
                        // The counter runs over the whole page, not per key: stroke 0 waits for 1
                        // and stroke 299 for 300. A lower count asks again, and only after the
                        // previous answer, so one question is open at a time.
                        if (count.toLongLong() > key)
                            handled = true;
                        else
                            again(again);
                    });
            };
            ask(ask);
            if (!bench::spinUntil([&] { return handled; })) {
                state.SkipWithError("a keystroke was never handled");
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
    g_keys = bench::benchSize(300, 30);
    // The lower bound keeps the modulo in keyEvent from dividing by zero: 300 keys give 30 and 30
    // give 3, but 9 would give 0.
    g_lineEvery = std::max(1L, g_keys / 10);
    {
        const int repetitions = int(bench::benchSize(5, 1));
        // One fixed iteration keeps the library from choosing its own count, so each repetition
        // loads one page and types one full run of keys.
        bench::medianOf(benchmark::RegisterBenchmark("note_editor_typing", BM_NoteEditorTyping),
            benchmark::kMillisecond, repetitions)
            ->Iterations(1);
        bench::medianOf(benchmark::RegisterBenchmark("bare_editable_reference", BM_BareEditableReference),
            benchmark::kMillisecond, repetitions)
            ->Iterations(1);
        benchmark::Initialize(&argc, argv);
        bench::MedianReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        // The names looked up here must match the registered ones exactly.
        const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
        bench::reportFigure(
            std::to_string(g_keys) + " keystrokes into the note editor, each report taken and the growth rule applied",
            { time("note_editor_typing"), "ms" },
            { time("bare_editable_reference"),
                "ms (the same keys into a bare editable page of the same template, each awaited by a script)" },
            bench::Goal::atMost, 1.50);
    }
    // Runs after the inner block has ended and its reporter is gone, but while the application
    // object, declared outside that block, is still alive.
    MessageBodyProfile::deleteRetired();
    return 0;
}
