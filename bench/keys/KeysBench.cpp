// Key events translated to keyboard-bus commands under each shortcut scheme,
// as a view does on every key press (the scheme read from the signed-in
// user's preferences each time), beside a QHash lookup of the same
// (scan code, modifiers) pairs in the same run.
//
// And key presses through the application with two composers' key monitors
// installed (the pane's and a compose window's: they see every key press of
// the application, through the one filter they share), beside the same
// presses through one application filter that lets everything pass at once.
// And the same presses with a template editor's key monitor installed beside
// the composers' (each a filter of its own).
#include "BenchSize.h"
#include "BenchSupport.h"
#include "WebBench.h"

#include "compose/ComposeControllers.h"
#include "compose/ComposeDraftView.h"
#include "controls/MessageTemplateViewController.h"
#include "shell/ShellStores.h"
#include "state/HotkeyStoreAction.h"

#include "Base/Network/Session.h"
#include "User/User.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <deque>

namespace {

using orvanta::HotkeyStoreAction;
using orvanta::Key;

const long eventsPerIteration = orvanta::bench::benchSize(1000000, 10000);

// A realistic mix: letters with and without modifiers, arrows, Return,
// digits, keys bound to nothing.
std::deque<QKeyEvent> keyEvents()
{
    const Qt::KeyboardModifiers mixes[] = { Qt::NoModifier, Qt::ControlModifier, Qt::ShiftModifier,
        Qt::ControlModifier | Qt::ShiftModifier, Qt::AltModifier, Qt::ControlModifier | Qt::AltModifier };
    std::deque<QKeyEvent> events;
    for (int index = 0; index < orvanta::keyCount; ++index) {
        const Key key = orvanta::allKeys()[index];
        for (Qt::KeyboardModifiers modifiers : mixes)
            events.emplace_back(QEvent::KeyPress, orvanta::qtKeyOf(key), modifiers, orvanta::scanCodeOf(key), 0, 0);
    }
    events.emplace_back(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, 65, 0, 0);
    events.emplace_back(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, 71, 0, 0);
    return events;
}

void signInWithScheme(const char *scheme)
{
    const QByteArray json = QByteArrayLiteral(R"({"id":"u1","email":"ada@example.com","preferences":{"hotkeys":")")
        + scheme + QByteArrayLiteral(R"("}})");
    orvanta::Session::instance().setCurrentUser(
        std::make_shared<orvanta::User>(QJsonDocument::fromJson(json).object()));
}

void translate(benchmark::State &state, const char *scheme)
{
    signInWithScheme(scheme);
    const std::deque<QKeyEvent> events = keyEvents();
    for (auto _ : state) {
        long found = 0;
        for (long index = 0; index < eventsPerIteration; ++index) {
            const auto action = HotkeyStoreAction::fromEvent(events[size_t(index) % events.size()]);
            found += action.has_value();
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["events_per_s"]
        = benchmark::Counter(double(state.iterations()) * eventsPerIteration, benchmark::Counter::kIsRate);
}

void BM_TranslateStandard(benchmark::State &state)
{
    translate(state, "default");
}

void BM_TranslateGmail(benchmark::State &state)
{
    translate(state, "gmail");
}

// The reference: the same pairs looked up in a hash of commands.
void BM_HashLookup(benchmark::State &state)
{
    const std::deque<QKeyEvent> events = keyEvents();
    QHash<quint64, int> table;
    for (size_t index = 0; index < events.size(); index += 3)
        table.insert(
            quint64(events[index].nativeScanCode()) << 32 | quint64(events[index].modifiers().toInt()), int(index));
    for (auto _ : state) {
        long found = 0;
        for (long index = 0; index < eventsPerIteration; ++index) {
            const QKeyEvent &event = events[size_t(index) % events.size()];
            found += table.contains(quint64(event.nativeScanCode()) << 32 | quint64(event.modifiers().toInt()));
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["events_per_s"]
        = benchmark::Counter(double(state.iterations()) * eventsPerIteration, benchmark::Counter::kIsRate);
}

// Presses a plain widget of a window receives, as typing does: letters and
// Tab among them, none of them in a composer's window.
const long pressesPerIteration = orvanta::bench::benchSize(1000000, 10000);

class PassingFilter final : public QObject {
public:
    bool eventFilter(QObject *, QEvent *) override { return false; }
};

struct TypedWidget {
    QWidget window;
    // A widget that takes no key: each press goes on to its window.
    QWidget *field = new QWidget(&window);
    std::deque<QKeyEvent> presses;
    TypedWidget()
    {
        for (const Key key : { Key::a, Key::e, Key::s, Key::tab, Key::num1, Key::return_ })
            presses.emplace_back(
                QEvent::KeyPress, orvanta::qtKeyOf(key), Qt::NoModifier, orvanta::scanCodeOf(key), 0, 0);
    }
};

void press(benchmark::State &state, TypedWidget &typed)
{
    for (auto _ : state) {
        for (long index = 0; index < pressesPerIteration; ++index) {
            QKeyEvent &event = typed.presses[size_t(index) % typed.presses.size()];
            QCoreApplication::instance()->notify(typed.field, &event);
        }
    }
    state.counters["presses_per_s"]
        = benchmark::Counter(double(state.iterations()) * pressesPerIteration, benchmark::Counter::kIsRate);
}

void BM_PressesWithTwoComposerMonitors(benchmark::State &state)
{
    TypedWidget typed;
    QWidget paneWindow;
    QWidget composeWindow;
    // Made as the program makes them: each installs its monitor.
    orvanta::registerComposeControllers(orvanta::shellStores);
    orvanta::ComposeDraftView *pane = orvanta::ComposeDraftView::create(orvanta::shellStores());
    orvanta::ComposeDraftView *window = orvanta::ComposeDraftView::create(orvanta::shellStores());
    (new QVBoxLayout(&paneWindow))->addWidget(pane);
    (new QVBoxLayout(&composeWindow))->addWidget(window);
    // Their headers' own filters (key equivalents, the subject's keys) are
    // not the monitors': out of this figure.
    QCoreApplication::instance()->removeEventFilter(pane->recipientsView());
    QCoreApplication::instance()->removeEventFilter(window->recipientsView());
    press(state, typed);
    benchmark::DoNotOptimize(pane->monitor());
    benchmark::DoNotOptimize(window->monitor());
}

// The templates pane's editor beside the two composers: its monitor, a
// filter of its own, looks at each press's type and key too.
void BM_PressesWithTemplateAndComposerMonitors(benchmark::State &state)
{
    TypedWidget typed;
    QWidget paneWindow;
    QWidget composeWindow;
    QWidget templatesWindow;
    orvanta::registerComposeControllers(orvanta::shellStores);
    orvanta::ComposeDraftView *pane = orvanta::ComposeDraftView::create(orvanta::shellStores());
    orvanta::ComposeDraftView *window = orvanta::ComposeDraftView::create(orvanta::shellStores());
    (new QVBoxLayout(&paneWindow))->addWidget(pane);
    (new QVBoxLayout(&composeWindow))->addWidget(window);
    QCoreApplication::instance()->removeEventFilter(pane->recipientsView());
    QCoreApplication::instance()->removeEventFilter(window->recipientsView());
    // Its monitor as the pane's subscriptions install it; without a store
    // no template sync starts (nothing here answers one).
    orvanta::MessageTemplateViewController editor;
    (new QVBoxLayout(&templatesWindow))->addWidget(editor.view());
    editor.addTabMonitor();
    if (!editor.hasTabMonitor())
        state.SkipWithError("the template editor installed no key monitor");
    press(state, typed);
    benchmark::DoNotOptimize(pane->monitor());
    benchmark::DoNotOptimize(window->monitor());
}

void BM_PressesThroughOnePassingFilter(benchmark::State &state)
{
    TypedWidget typed;
    PassingFilter filter;
    QCoreApplication::instance()->installEventFilter(&filter);
    press(state, typed);
    QCoreApplication::instance()->removeEventFilter(&filter);
}

BENCHMARK(BM_TranslateStandard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TranslateGmail)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashLookup)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressesWithTwoComposerMonitors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressesWithTemplateAndComposerMonitors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressesThroughOnePassingFilter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const orvanta::bench::WebBenchApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    orvanta::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // A key press looks up the scheme and walks the scheme's bindings; a
    // tenth of a bare hash lookup's rate keeps that walk short.
    const auto rate = [&](const char *name) { return reporter.figures[name].counters["events_per_s"] / 1e6; };
    const orvanta::bench::Amount hash { rate("BM_HashLookup"), "M events/s (a QHash lookup of the same pairs)" };
    for (const auto &[scheme, name] :
        { std::pair { "standard", "BM_TranslateStandard" }, std::pair { "Gmail", "BM_TranslateGmail" } }) {
        orvanta::bench::reportFigure(std::string("key events to commands, ") + scheme + " scheme",
            { rate(name), "M events/s" }, hash, orvanta::bench::Goal::atLeast, 0.10);
    }
    // The monitors' first look at a press is its type and key: two of them
    // may cost at most half again a bare filter's pass.
    const auto pressRate = [&](const char *name) { return reporter.figures[name].counters["presses_per_s"] / 1e6; };
    orvanta::bench::reportFigure("key presses through two composers' key monitors",
        { 1.0 / pressRate("BM_PressesWithTwoComposerMonitors"), "us per press" },
        { 1.0 / pressRate("BM_PressesThroughOnePassingFilter"), "us per press (one filter returning false)" },
        orvanta::bench::Goal::atMost, 1.5);
    // The template editor's monitor beside them: the same bound.
    orvanta::bench::reportFigure("key presses through a template editor's and two composers' key monitors",
        { 1.0 / pressRate("BM_PressesWithTemplateAndComposerMonitors"), "us per press" },
        { 1.0 / pressRate("BM_PressesThroughOnePassingFilter"), "us per press (one filter returning false)" },
        orvanta::bench::Goal::atMost, 1.5);
    return 0;
}
