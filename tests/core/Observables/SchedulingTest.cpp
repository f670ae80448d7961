// Moving events between threads and the timed operators, on virtual time.
#include "Observables/Observable.h"
#include "Observables/PublishSubject.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"
#include "Observables/TimeoutError.h"

#include "support/QueueWait.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// Events one subscription saw, with the virtual time (ms since the start) and
// the thread of each; safe to fill from any thread.
struct Timeline {
    struct Event {
        QString what;
        long long atMs;
        QThread *thread;
    };

    // Without a clock each event gets time 0 and renders as "value@0", which suits tests that
    // check only order and thread. The clock is not owned and must outlive the timeline.
    explicit Timeline(const VirtualClock *clock = nullptr)
        : clock(clock)
        , start(clock ? clock->now() : Instant())
    {
    }

    template<class T> Disposable subscribe(const Observable<T> &stream)
    {
        // The handlers capture this, so the timeline has to outlive the subscription's last event.
        return stream.subscribe([this](const T &value) { record(QStringLiteral("%1").arg(value)); },
            [this](const Error &error) { record("!" + error.description()); }, [this] { record("|"); });
    }

    void record(const QString &what)
    {
        // The cast cuts the elapsed time down to whole milliseconds.
        const long long at
            = clock ? std::chrono::duration_cast<std::chrono::milliseconds>(clock->now() - start).count() : 0;
        std::lock_guard lock(mutex);
        events.push_back({ what, at, QThread::currentThread() });
    }

    // "value@ms" for each event.
    QStringList render() const
    {
        std::lock_guard lock(mutex);
        QStringList out;
        for (const Event &event : events)
            out << QStringLiteral("%1@%2").arg(event.what).arg(event.atMs);
        return out;
    }

    int size() const
    {
        std::lock_guard lock(mutex);
        return int(events.size());
    }

    // Also true when no event was recorded, so a caller that relies on it must check the events
    // themselves too.
    bool allOn(QThread *thread) const
    {
        std::lock_guard lock(mutex);
        return std::all_of(events.begin(), events.end(), [&](const Event &e) { return e.thread == thread; });
    }

    const VirtualClock *clock;
    Instant start;
    // Mutable so that the const readers can lock it while another thread is still recording.
    mutable std::mutex mutex;
    std::vector<Event> events;
};

// Needs a QCoreApplication to exist; the thread that object lives in counts as the main thread.
QThread *mainThread()
{
    return QCoreApplication::instance()->thread();
}

} // namespace

TEST(ObserveOn, MainSchedulerDeliversInlineOnTheMainThreadWhenNothingIsQueued)
{
    PublishSubject<int> subject;
    std::vector<int> seen;
    const Disposable subscription
        = subject.asObservable().observeOn(Scheduler::main()).subscribeNext([&](int v) { seen.push_back(v); });
    // The test itself runs on the main thread with nothing waiting for the scheduler, so the
    // delivery needs no event loop.
    subject.onNext(1);
    EXPECT_EQ(seen, std::vector<int> { 1 }); // before emit returned
    subscription.dispose();
}

TEST(ObserveOn, MainSchedulerPostsFromOtherThreadsAndKeepsOrderBehindWhatIsQueued)
{
    PublishSubject<int> subject;
    std::vector<int> seen; // main thread only
    const Disposable subscription = subject.asObservable().observeOn(Scheduler::main()).subscribeNext([&](int v) {
        EXPECT_TRUE(isMainThread());
        seen.push_back(v);
    });
    std::thread emitter([&] { subject.onNext(1); });
    // While joining, the main thread runs no events, so value 1 is still queued when 2 is emitted
    // below.
    emitter.join();
    // Something is queued for the main scheduler: a value emitted on the main
    // thread now waits behind it instead of overtaking it.
    subject.onNext(2);
    EXPECT_TRUE(seen.empty());
    // The wait runs the event loop, which delivers 1 first and then the 2 that was queued behind
    // it.
    ASSERT_TRUE(waitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<int> { 1, 2 }));
    subject.onNext(3); // queue drained: inline again
    EXPECT_EQ(seen.back(), 3);
    subscription.dispose();
}

TEST(ObserveOn, NestedMainDeliveryFromAHandlerIsPostedNotReentered)
{
    PublishSubject<int> subject;
    std::vector<QString> order;
    Disposable inner;
    const Disposable outer = subject.asObservable().observeOn(Scheduler::main()).subscribeNext([&](int v) {
        order.push_back(QStringLiteral("outer %1 begin").arg(v));
        // Only value 1 starts the inner stream, which asks for main-thread delivery while a
        // main-thread delivery is still in progress.
        if (v == 1)
            inner = SingleEmitObservable(v).observeOn(Scheduler::main()).subscribeNext([&](int) {
                order.push_back("inner");
            });
        order.push_back(QStringLiteral("outer %1 end").arg(v));
    });
    subject.onNext(1);
    // The outer handler must finish first: an inline delivery would have put "inner" between its
    // begin and end.
    EXPECT_EQ(order, (std::vector<QString> { "outer 1 begin", "outer 1 end" }));
    ASSERT_TRUE(waitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order.back(), "inner");
    outer.dispose();
}

TEST(ObserveOn, SerialSchedulerDeliversEveryEventOnItsQueueInOrder)
{
    const Scheduler scheduler = Scheduler::serial(Queue::History);
    EXPECT_EQ(scheduler.name(), "historySerial");
    // Made without a clock, so every event is stamped 0 and the expected texts below all end in
    // "@0".
    Timeline timeline;
    PublishSubject<int> subject;
    const Disposable subscription = timeline.subscribe(subject.asObservable().observeOn(scheduler));
    std::thread emitter([&] {
        for (int i = 0; i < 100; ++i)
            subject.onNext(i);
        subject.onCompleted();
    });
    emitter.join();
    // 100 values plus the completion make 101 events.
    ASSERT_TRUE(waitFor([&] { return timeline.size() == 101; }));
    // Checks the completion as well as the values: it must go through the same queue, or it could
    // overtake values still waiting.
    EXPECT_TRUE(timeline.allOn(Queue(Queue::History).queue().thread()));
    QStringList expected;
    for (int i = 0; i < 100; ++i)
        expected << QStringLiteral("%1@0").arg(i);
    expected << "|@0";
    EXPECT_EQ(timeline.render(), expected);
}

TEST(ObserveOn, EventsStillQueuedWhenTheSubscriptionIsDisposedAreDropped)
{
    // The queue is held by a block that blocks outright: a wait that ran the
    // queue's event loop would let the delivery through before the disposal.
    std::promise<void> release;
    // The block holds its own shared future and keeps the queue occupied until the promise is
    // fulfilled.
    Queue(Queue::Tabs).queue().async([held = release.get_future().share()] { held.wait(); });
    std::atomic<int> seen = 0;
    const Disposable subscription
        = SingleEmitObservable(1).observeOn(Scheduler::serial(Queue::Tabs)).subscribeNext([&](int) { ++seen; });
    // Must come before the release, since the delivery has to be still waiting behind the blocked
    // queue when the subscription ends.
    subscription.dispose();
    release.set_value();
    // The count proves something only once the queue has gone past the point where the dropped
    // delivery was waiting.
    ASSERT_TRUE(drain(Queue::Tabs));
    EXPECT_EQ(seen.load(), 0);
}

namespace {

// One step of a timed scenario: at a virtual time, the source emits a value,
// completes or fails.
struct Step {
    // Counted from the start of the scenario, not from the previous step. Steps must be listed in
    // rising order, as play advances by the difference; equal times are allowed.
    int atMs;
    enum { Next, Complete, Fail } kind;
    // Read for Next steps only.
    int value = 0;
};

struct TimedCase {
    const char *name;
    std::vector<Step> steps;
    QStringList expected; // "value@ms"
    // Virtual time at which the scenario ends. It must not lie before the last step, and an event
    // due after it is not seen.
    int runUntilMs = 5000;
};

// Makes GoogleTest show the case by its name; like any PrintTo it must sit in the namespace of its
// type.
void PrintTo(const TimedCase &timedCase, std::ostream *out)
{
    *out << timedCase.name;
}

// Plays steps into a subject on the main thread on virtual time, with stream
// built from the subject, and returns what the subscriber saw.
QStringList play(VirtualClock &clock, const std::vector<Step> &steps, int runUntilMs,
    const std::function<Observable<int>(const Observable<int> &)> &build)
{
    PublishSubject<int> subject;
    Timeline timeline(&clock);
    // Subscribing happens at virtual time 0, before the first step, so a time-out starts counting
    // from there.
    const Disposable subscription = timeline.subscribe(build(subject.asObservable()));
    int now = 0;
    for (const Step &step : steps) {
        // Steps at 0, 100 and 399 advance the clock by 0, 100 and 299. Timers due by then fire
        // before the step is played, so a debounce due at 300 delivers ahead of a value emitted at
        // 300.
        clock.advance(std::chrono::milliseconds(step.atMs - now));
        now = step.atMs;
        switch (step.kind) {
        case Step::Next:
            subject.onNext(step.value);
            break;
        case Step::Complete:
            subject.onCompleted();
            break;
        case Step::Fail:
            subject.onError(Error(ErrorCategory::Retryable, "failed"));
            break;
        }
    }
    // Lets the remaining timers fire: after a last step at 399 and an end at 5000 this advances by
    // 4601 ms.
    clock.advance(std::chrono::milliseconds(runUntilMs - now));
    subscription.dispose();
    // The scenarios use the main scheduler, so timer deliveries must land on the main thread just
    // like direct ones.
    EXPECT_TRUE(timeline.allOn(mainThread()));
    return timeline.render();
}

} // namespace

// Gives these cases a suite of their own, since the timed operators share the parameter type
// TimedCase.
class Debounce : public ::testing::TestWithParam<TimedCase> { };

TEST_P(Debounce, OnlyTheNewestValueOfABurstPassesOnceTheDelayHasPassed)
{
    // Installed before the stream is built and subscribed, so that its timers run on virtual time
    // from the start.
    VirtualClock &clock = VirtualClock::install();
    const TimedCase &param = GetParam();
    const QStringList seen = play(clock, param.steps, param.runUntilMs,
        [](const Observable<int> &source) { return source.debounce(300ms, Scheduler::main()); });
    EXPECT_EQ(seen, param.expected);
}

// In "burst" each value restarts the 300 ms wait: 1 would be due at 300, 2 at 400, and 3, emitted
// at 399, passes at 699. The last case stops at 299, one millisecond short. Tests are named by
// index because GoogleTest accepts no spaces in parameter names.
INSTANTIATE_TEST_SUITE_P(Bursts, Debounce,
    ::testing::Values(TimedCase { "single value", { { 0, Step::Next, 1 } }, { "1@300" } },
        TimedCase { "burst", { { 0, Step::Next, 1 }, { 100, Step::Next, 2 }, { 399, Step::Next, 3 } }, { "3@699" } },
        TimedCase { "two bursts", { { 0, Step::Next, 1 }, { 300, Step::Next, 2 }, { 500, Step::Next, 3 } },
            { "1@300", "3@800" } },
        TimedCase { "completion flushes the waiting value", { { 0, Step::Next, 1 }, { 100, Step::Complete } },
            { "1@100", "|@100" } },
        TimedCase { "error drops the waiting value", { { 0, Step::Next, 1 }, { 100, Step::Fail } }, { "!failed@100" } },
        TimedCase { "nothing before the delay", { { 0, Step::Next, 1 } }, {}, 299 }),
    [](const auto &info) { return std::to_string(info.index); });

class Throttle : public ::testing::TestWithParam<TimedCase> { };

TEST_P(Throttle, TheFirstValuePassesAtOnceAndTheIntervalsLatestAtItsEnd)
{
    VirtualClock &clock = VirtualClock::install();
    const TimedCase &param = GetParam();
    const QStringList seen = play(clock, param.steps, param.runUntilMs,
        [](const Observable<int> &source) { return source.throttle(400ms, Scheduler::main()); });
    EXPECT_EQ(seen, param.expected);
}

// In "burst" 1 passes at 0 and opens an interval up to 400, where 3 passes because it has replaced
// 2. That trailing value opens the next interval, so a value at 450 waits until 800. A value
// emitted exactly at 400 after an empty interval passes at once.
INSTANTIATE_TEST_SUITE_P(Intervals, Throttle,
    ::testing::Values(TimedCase { "single value", { { 0, Step::Next, 1 } }, { "1@0" } },
        TimedCase {
            "burst", { { 0, Step::Next, 1 }, { 100, Step::Next, 2 }, { 300, Step::Next, 3 } }, { "1@0", "3@400" } },
        TimedCase { "spaced values", { { 0, Step::Next, 1 }, { 500, Step::Next, 2 } }, { "1@0", "2@500" } },
        TimedCase { "a value after the trailing one waits for the next interval",
            { { 0, Step::Next, 1 }, { 100, Step::Next, 2 }, { 450, Step::Next, 3 } }, { "1@0", "2@400", "3@800" } },
        TimedCase { "an interval without a value passes nothing at its end",
            { { 0, Step::Next, 1 }, { 400, Step::Next, 2 } }, { "1@0", "2@400" } },
        TimedCase { "completion flushes the waiting value",
            { { 0, Step::Next, 1 }, { 100, Step::Next, 2 }, { 200, Step::Complete } }, { "1@0", "2@200", "|@200" } },
        TimedCase { "error drops the waiting value",
            { { 0, Step::Next, 1 }, { 100, Step::Next, 2 }, { 200, Step::Fail } }, { "1@0", "!failed@200" } },
        TimedCase { "nothing more before the interval ends", { { 0, Step::Next, 1 }, { 100, Step::Next, 2 } },
            { "1@0" }, 399 }),
    [](const auto &info) { return std::to_string(info.index); });

class Delay : public ::testing::TestWithParam<TimedCase> { };

TEST_P(Delay, ValuesAndTheCompletionArriveLaterInOrder)
{
    VirtualClock &clock = VirtualClock::install();
    const TimedCase &param = GetParam();
    const QStringList seen = play(clock, param.steps, param.runUntilMs,
        [](const Observable<int> &source) { return source.delay(1s, Scheduler::main()); });
    EXPECT_EQ(seen, param.expected);
}

// Two values emitted at 250 are both due at 1250 and must keep their order. The completion is
// shifted too, from 10 to 1010, so it stays behind the values, while the error at 500 passes at
// once and drops the value due at 1000.
INSTANTIATE_TEST_SUITE_P(Shifts, Delay,
    ::testing::Values(TimedCase { "values", { { 0, Step::Next, 1 }, { 250, Step::Next, 2 }, { 250, Step::Next, 3 } },
                          { "1@1000", "2@1250", "3@1250" } },
        TimedCase { "completion", { { 0, Step::Next, 1 }, { 10, Step::Complete } }, { "1@1000", "|@1010" } },
        TimedCase { "error is not delayed", { { 0, Step::Next, 1 }, { 500, Step::Fail } }, { "!failed@500" } },
        TimedCase { "not yet", { { 0, Step::Next, 1 } }, {}, 999 }),
    [](const auto &info) { return std::to_string(info.index); });

class Timeout : public ::testing::TestWithParam<TimedCase> { };

// The time-out applies to the gap before each value, not to the length of the whole stream.
TEST_P(Timeout, FailsWhenNothingArrivesInTime)
{
    VirtualClock &clock = VirtualClock::install();
    const TimedCase &param = GetParam();
    const QStringList seen = play(clock, param.steps, param.runUntilMs,
        [](const Observable<int> &source) { return source.timeout(5s, Scheduler::main()); });
    EXPECT_EQ(seen, param.expected);
}

// Value 1 at 3000 moves the limit from 5000 to 8000, and value 2 at 7000 moves it to 12000, where
// the stream fails. Running on to 20000 shows that a completed or failed stream gets no time-out
// afterwards. A value at 4999 is just in time; one at 5001 comes after the end.
INSTANTIATE_TEST_SUITE_P(Waits, Timeout,
    ::testing::Values(TimedCase { "value in time", { { 4999, Step::Next, 1 }, { 5000, Step::Complete } },
                          { "1@4999", "|@5000" }, 20000 },
        TimedCase { "nothing", {}, { "!Timed out after 5 s@5000" }, 20000 },
        TimedCase { "each value restarts the wait", { { 3000, Step::Next, 1 }, { 7000, Step::Next, 2 } },
            { "1@3000", "2@7000", "!Timed out after 5 s@12000" }, 20000 },
        TimedCase { "late value is dropped", { { 5001, Step::Next, 1 } }, { "!Timed out after 5 s@5000" }, 20000 },
        TimedCase { "error before the time-out", { { 100, Step::Fail } }, { "!failed@100" }, 20000 }),
    [](const auto &info) { return std::to_string(info.index); });

TEST(Timeout, ASlowRequestEndsThroughTheErrorPathAndIsDisposed)
{
    VirtualClock &clock = VirtualClock::install();
    bool requestDisposed = false;
    // A reply that would take 30 seconds.
    const Observable<int> slow = Observable<int>::create([&](const Observer<int> &observer) {
        // The timer keeps its own copy of the observer, since the create function has returned
        // long before the reply is due.
        const Disposable timer = Scheduler::main().scheduleAfter(30s, [observer] {
            observer.onNext(200);
            observer.onCompleted();
        });
        // The timer is captured by value because this local is gone when the disposal runs; the
        // flag is captured by reference because the test reads it.
        return Disposable::create([&, timer] {
            requestDisposed = true;
            timer.dispose();
        });
    });
    std::optional<Error> failure;
    int values = 0;
    slow.timeout(5s, Scheduler::main()).subscribe([&](int) { ++values; }, [&](const Error &e) { failure = e; });
    clock.advance(5s);
    ASSERT_TRUE(failure.has_value());
    // Checked with ASSERT before as is used, so that the pointer dereferenced on the next line is
    // known to be of the right type.
    ASSERT_TRUE(failure->is<TimeoutError>());
    EXPECT_EQ(failure->as<TimeoutError>()->after, 5s);
    EXPECT_EQ(failure->category(), ErrorCategory::Offline);
    EXPECT_TRUE(requestDisposed);
    // The clock now stands at 35 s, past the 30 s at which the reply was due, so a timer left
    // running would show up in values.
    clock.advance(30s);
    EXPECT_EQ(values, 0);
    // Neither the reply timer nor the time-out's own timer may stay behind in the clock.
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(TimedOperators, DebounceOnAQueueSchedulerDeliversOnThatQueue)
{
    VirtualClock &clock = VirtualClock::install();
    PublishSubject<int> subject;
    Timeline timeline(&clock);
    const Disposable subscription
        = timeline.subscribe(subject.asObservable().debounce(100ms, Scheduler::serial(Queue::History)));
    // Both values are emitted at virtual time 0, so the second replaces the first, and only 2 is
    // due at 100 ms.
    std::thread emitter([&] {
        subject.onNext(1);
        subject.onNext(2);
    });
    emitter.join();
    clock.advance(100ms); // runs the timer on the history queue and waits for it
    EXPECT_EQ(timeline.render(), QStringList { "2@100" });
    EXPECT_TRUE(timeline.allOn(Queue(Queue::History).queue().thread()));
    subscription.dispose();
}

TEST(TimedOperators, DisposingCancelsPendingTimers)
{
    VirtualClock &clock = VirtualClock::install();
    PublishSubject<int> subject;
    int seen = 0;
    const Observable<int> source = subject.asObservable();
    // The delays are all 1 s, and each subscription must drop its own timer when it is disposed.
    std::vector<Disposable> subscriptions = {
        source.debounce(1s, Scheduler::main()).subscribeNext([&](int) { ++seen; }),
        source.delay(1s, Scheduler::main()).subscribeNext([&](int) { ++seen; }),
        source.timeout(1s, Scheduler::main()).subscribe([&](int) { ++seen; }, [&](const Error &) { ++seen; }),
    };
    // Sets the debounce and delay timers going and restarts the time-out, so all three have one
    // pending when they are disposed.
    subject.onNext(1);
    EXPECT_EQ(seen, 1); // the time-out passes the value at once
    for (const Disposable &subscription : subscriptions)
        subscription.dispose();
    EXPECT_FALSE(subject.hasObservers());
    clock.advance(10s);
    // With the timers still alive the debounce, the delay and the time-out error would each have
    // added one, giving 4.
    EXPECT_EQ(seen, 1);
}

namespace {

// A disposed timer lets go of its action, and what that captured, at once.
void expectDisposingReleasesTheTimer(std::atomic<int> &ran)
{
    for (const Scheduler &scheduler : { Scheduler::main(), Scheduler::serial(Queue::History) }) {
        const auto captured = std::make_shared<int>(1);
        // An hour is far longer than the test takes, so on the real clock the action cannot run
        // before it is disposed.
        const Disposable timer = scheduler.scheduleAfter(1h, [captured, &ran] { ran += *captured; });
        // One reference is the local and the other belongs to the stored action, so the scheduler
        // must hold exactly one copy of it.
        EXPECT_EQ(captured.use_count(), 2) << scheduler.name().toStdString();
        timer.dispose();
        // Checked straight after dispose, with no event loop run and no queue wait, so the release
        // must be finished when dispose returns.
        EXPECT_EQ(captured.use_count(), 1) << scheduler.name().toStdString();
    }
}

} // namespace

TEST(TimedOperators, DisposedTimersReleaseTheirActionAtOnceOnTheRealClock)
{
    std::atomic<int> ran = 0;
    expectDisposingReleasesTheTimer(ran);
    EXPECT_EQ(ran.load(), 0);
}

TEST(TimedOperators, DisposedTimersReleaseTheirActionAtOnceOnTheVirtualClock)
{
    VirtualClock &clock = VirtualClock::install();
    std::atomic<int> ran = 0;
    expectDisposingReleasesTheTimer(ran);
    // Goes past the 1 h at which the timers were due, so an action that had survived its disposal
    // would run here and raise the count.
    clock.advance(2h);
    EXPECT_EQ(ran.load(), 0);
}

TEST(ObserveOn, ConcurrentSchedulersRunActionsTogetherOnTheirOwnPools)
{
    const struct {
        Scheduler::Priority priority;
        QThread::Priority threadPriority;
        const char *name;
    } cases[] = {
        { Scheduler::Priority::background, QThread::LowPriority, "background" },
        { Scheduler::Priority::userInitiated, QThread::NormalPriority, "userInitiated" },
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.name);
        const Scheduler scheduler = Scheduler::concurrent(entry.priority);
        // The pool of the other priority, used to check that isCurrent tells the two pools apart.
        const Scheduler other = Scheduler::concurrent(entry.priority == Scheduler::Priority::background
                ? Scheduler::Priority::userInitiated
                : Scheduler::Priority::background);
        EXPECT_EQ(scheduler.name(), entry.name);
        // The test runs on the main thread, which belongs to neither pool.
        EXPECT_FALSE(scheduler.isCurrent());

        // The first action waits until the second has started: a pool that
        // ran one action at a time would never end it.
        std::atomic<bool> secondStarted = false;
        std::atomic<int> done = 0;
        std::atomic<bool> onPool = true;
        std::atomic<bool> onOtherPool = false;
        std::atomic<QThread *> first = nullptr;
        // Starts at a value that neither case expects, so a priority that was not recorded fails
        // the check.
        std::atomic<QThread::Priority> priority = QThread::InheritPriority;
        // Both actions refer to locals of this loop round, so the round must not end before they
        // have finished.
        scheduler.schedule([&] {
            first = QThread::currentThread();
            priority = QThread::currentThread()->priority();
            onPool = onPool && scheduler.isCurrent();
            onOtherPool = other.isCurrent();
            // The deadline keeps the spin from going on for ever if the second action does not
            // start.
            const auto deadline = std::chrono::steady_clock::now() + eventDeadline;
            while (!secondStarted && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            ++done;
        });
        scheduler.schedule([&] {
            secondStarted = true;
            onPool = onPool && scheduler.isCurrent();
            ++done;
        });
        // Each action raises done as its last step, so at 2 everything else they write is ready to
        // be read.
        ASSERT_TRUE(waitFor([&] { return done == 2; }));
        EXPECT_TRUE(secondStarted);
        EXPECT_TRUE(onPool);
        EXPECT_FALSE(onOtherPool);
        EXPECT_NE(first.load(), mainThread());
        EXPECT_EQ(priority.load(), entry.threadPriority);
    }
}

TEST(ObserveOn, ConcurrentSchedulerTimersHandTheActionToThePoolWhenDue)
{
    VirtualClock &clock = VirtualClock::install();
    const Scheduler scheduler = Scheduler::concurrent(Scheduler::Priority::userInitiated);
    std::atomic<bool> ran = false;
    std::atomic<bool> onPool = false;
    const Disposable timer = scheduler.scheduleAfter(std::chrono::seconds(2), [&] {
        // Stored before ran, so whoever sees ran as true also sees the result of this check.
        onPool = scheduler.isCurrent();
        ran = true;
    });
    // Due one second before the other timer, so it would fire in the first advance if disposing
    // had not removed it.
    const Disposable cancelled
        = scheduler.scheduleAfter(std::chrono::seconds(1), [&] { ADD_FAILURE() << "cancelled"; });
    cancelled.dispose();
    // At 1.5 s the cancelled timer's time has passed while the other one, due at 2 s, is still
    // waiting.
    clock.advance(1.5);
    // Lets anything already posted to the main thread run first, so an action handed over too
    // early has a chance to show.
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    clock.advance(0.5);
    // Virtual time only makes the timer due; the action then runs on a pool thread in real time,
    // so the test has to wait for it.
    ASSERT_TRUE(waitFor([&] { return ran.load(); }));
    EXPECT_TRUE(onPool);
}
