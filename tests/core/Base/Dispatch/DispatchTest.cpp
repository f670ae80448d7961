// main(), background() and delay(), and the time and random sources they use.
#include "Base/Dispatch/Dispatch.h"
#include "Base/Dispatch/Queue.h"
#include "Base/Dispatch/RandomSource.h"
#include "Base/Dispatch/ThreadContext.h"
#include "Base/Dispatch/TimeSource.h"

#include "support/LogCapture.h"
#include "support/ScriptedRandom.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>
#include <QThread>

#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

// Checks main(), background(), delay() and the time and random sources beneath them, along with
// the virtual clock. Tests on virtual time install a VirtualClock, schedule work and then move
// time with advance(); tests on real threads or real time block in waitFor() until an atomic or a
// count shows the work has run. The sources are shared by the whole process, and
// TimeSource::install() and RandomSource::install() are refused after first use, so what runs
// earlier in the same process matters.
TEST(Dispatch, MainAlwaysPostsEvenFromTheMainThread)
{
    std::vector<int> order;
    main([&] { order.push_back(2); });
    order.push_back(1);
    // Checked before anything can wait: an inline call would already have put 2 in front of 1. The
    // closure gets its turn only inside waitFor().
    EXPECT_EQ(order, std::vector<int> { 1 });
    ASSERT_TRUE(waitFor([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
}

TEST(Dispatch, MainFromOtherThreadsRunsOnTheMainThreadInOrder)
{
    std::vector<int> order; // touched on the main thread only
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i)
            main([&, i] {
                EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                order.push_back(i);
            });
    });
    poster.join();
    ASSERT_TRUE(waitFor([&] { return order.size() == 100; }));
    // Each value from 0 to 99 is pushed once, so a sorted list of 100 entries means nothing was
    // reordered.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(Dispatch, BackgroundNeverRunsOnTheMainThread)
{
    std::atomic<int> ran = 0;
    std::atomic<bool> onMain = false;
    for (int i = 0; i < 20; ++i) {
        background([&] {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                onMain = true;
            // Counted last, after any write to onMain, so once 20 is read no closure can still
            // change the flag checked below.
            ++ran;
        });
    }
    ASSERT_TRUE(waitFor([&] { return ran.load() == 20; }));
    EXPECT_FALSE(onMain.load());
}

TEST(Dispatch, DelayRunsOnTheMainThreadNoEarlierThanItsDelay)
{
    VirtualClock &clock = VirtualClock::install();
    std::atomic<bool> ran = false;
    std::atomic<bool> earlierRan = false;
    std::atomic<QThread *> ranOn = nullptr;
    std::thread caller([&] {
        // A marker with the same value as the first advance() below, so it falls due in that step
        // while the 0.5 s delay does not.
        delay(0.499999999, [&] { earlierRan = true; });
        delay(0.5, [&] {
            ranOn = QThread::currentThread();
            ran = true;
        });
    });
    // Both delays must be registered before the clock moves, or their due times would count from a
    // later start.
    caller.join();
    clock.advance(0.499999999);
    // What fell due in that step has arrived, so the later one would have too.
    ASSERT_TRUE(waitFor([&] { return earlierRan.load(); }));
    EXPECT_FALSE(ran.load());
    // Adds the last nanosecond: 499,999,999 + 1 = 500,000,000 ns, which is exactly the 0.5 s
    // delay.
    clock.advance(1e-9);
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(ranOn.load(), QCoreApplication::instance()->thread());
}

TEST(Dispatch, DelayOfZeroOrLessRunsOnceTheMainThreadIsFree)
{
    VirtualClock &clock = VirtualClock::install();
    int ran = 0;
    for (double seconds : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN() })
        delay(seconds, [&] { ++ran; });
    EXPECT_EQ(ran, 0);
    // Moves time by nothing, yet runs what is already due. The three delays are due at once, since
    // negative and NaN seconds count as no wait.
    clock.advance(0s);
    EXPECT_EQ(ran, 3);
}

TEST(TimeSource, SecondsAreCutToWholeNanosecondsTowardZero)
{
    // Conversion drops the fraction of a nanosecond: 1.0000000019 s is 1,000,000,001.9 ns and
    // gives 1,000,000,001, while -1.9 ns gives -1, not -2 as rounding down would. NaN becomes 0,
    // and values too large for the 64-bit count stop at its limits instead of overflowing.
    const struct {
        double seconds;
        long long nanoseconds;
    } cases[] = {
        { 0.5, 500'000'000 },
        { 1.0000000019, 1'000'000'001 },
        { -0.0000000019, -1 },
        { 2.5e-10, 0 },
        { 0, 0 },
        { std::numeric_limits<double>::quiet_NaN(), 0 },
        { 1e300, std::numeric_limits<long long>::max() },
        { -1e300, std::numeric_limits<long long>::min() },
    };
    for (const auto &entry : cases)
        EXPECT_EQ(durationFromSeconds(entry.seconds).count(), entry.nanoseconds) << entry.seconds;
}

TEST(TimeSource, SourcesCanOnlyBeInstalledBeforeFirstUse)
{
    // These calls count as the first use, which is what makes both installs below return false and
    // log a refusal.
    TimeSource::instance();
    RandomSource::instance();
    ExpectLog timeRefused("orvanta.system", "Time source already in use");
    ExpectLog randomRefused("orvanta.system", "Random source already in use");
    EXPECT_FALSE(TimeSource::install(nullptr));
    EXPECT_FALSE(RandomSource::install(nullptr));
}

TEST(TimeSource, RealSourceRunsWorkOnTheTargetThreadAfterItsDelayUnlessCancelled)
{
    TimeSource &time = TimeSource::instance();
    // Read before scheduling, so the difference checked later cannot come out shorter than the
    // real delay.
    const Instant start = time.now();
    std::atomic<bool> ran = false;
    std::atomic<bool> cancelledRan = false;
    Instant ranAt;
    // Scheduled from a thread without an event loop, for the main thread.
    std::thread caller([&] {
        time.schedule(ThreadContext::main(), 30ms, [&] {
            // Stored before the flag is set: the test reads ranAt only after it has seen ran turn
            // true.
            ranAt = time.now();
            ran = true;
        });
        // Due 20 ms before the other work, so by the time that one has run, this one would have
        // run too if cancelling had failed.
        time.schedule(ThreadContext::main(), 10ms, [&] { cancelledRan = true; }).cancel();
    });
    caller.join();
    ASSERT_TRUE(waitFor([&] { return ran.load(); }));
    EXPECT_GE(ranAt - start, 30ms);
    EXPECT_FALSE(cancelledRan.load());
    const QDateTime wall = time.currentDateTime();
    EXPECT_EQ(wall.timeSpec(), Qt::UTC);
    EXPECT_LE(qAbs(wall.msecsTo(QDateTime::currentDateTimeUtc())), 1000);
}

namespace {

// Ways of scheduling work an hour ahead, on the main thread and on a queue.
struct Scheduling {
    const char *name;
    // Takes the work by value and returns the handle that cancels it, so one check can serve both
    // ways of scheduling.
    std::function<CancelHandle(std::function<void()>)> schedule;
};

std::vector<Scheduling> hourAheadSchedulings()
{
    // An hour never comes due while a test runs on the real clock, so a released capture can only
    // be the result of cancelling.
    return {
        { "time source, main thread",
            [](std::function<void()> work) {
                return TimeSource::instance().schedule(ThreadContext::main(), 1h, std::move(work));
            } },
        { "work queue",
            [](std::function<void()> work) { return Queue(Queue::Sync).queue().asyncAfter(1h, std::move(work)); } },
    };
}

// Cancelled work must let go of what it captured at once, not when its time
// would have come.
void expectCancellingReleasesTheWork(std::atomic<int> &ran)
{
    for (const Scheduling &scheduling : hourAheadSchedulings()) {
        const auto captured = std::make_shared<int>(1);
        const CancelHandle handle = scheduling.schedule([captured, &ran] { ran += *captured; });
        // One reference is the local variable, the other the closure held by the scheduler; the
        // temporaries are gone once the call returns.
        EXPECT_EQ(captured.use_count(), 2) << scheduling.name;
        // Copies of a handle share one cancellation: cancelling the copy must show through the
        // original.
        const CancelHandle copy = handle;
        copy.cancel();
        EXPECT_TRUE(handle.isCancelled()) << scheduling.name;
        EXPECT_EQ(captured.use_count(), 1) << scheduling.name;
        handle.cancel(); // a second cancel finds nothing left to let go
        EXPECT_EQ(captured.use_count(), 1) << scheduling.name;
    }
}

} // namespace

TEST(TimeSource, CancellingReleasesTheWorkAtOnceOnTheRealClock)
{
    std::atomic<int> ran = 0;
    expectCancellingReleasesTheWork(ran);
    EXPECT_EQ(ran.load(), 0);
}

TEST(TimeSource, CancellingReleasesTheWorkAtOnceOnTheVirtualClock)
{
    VirtualClock &clock = VirtualClock::install();
    std::atomic<int> ran = 0;
    expectCancellingReleasesTheWork(ran);
    EXPECT_EQ(clock.pendingCount(), 0);
    // Goes past the hour at which both pieces of work would have been due, proving they are gone
    // and not merely hidden from pendingCount().
    clock.advance(2h);
    EXPECT_EQ(ran.load(), 0);
}

TEST(TimeSource, WorkThatRanIsReleasedAndLaterCancelsChangeNothing)
{
    VirtualClock &clock = VirtualClock::install();
    const auto captured = std::make_shared<int>(1);
    int ran = 0;
    const CancelHandle handle = clock.schedule(ThreadContext::main(), 1s, [captured, &ran] { ran += *captured; });
    clock.advance(1s);
    EXPECT_EQ(ran, 1);
    // Only the local reference is left although the handle is still alive, so a kept handle does
    // not hold on to the captures of finished work.
    EXPECT_EQ(captured.use_count(), 1);
    handle.cancel();
    clock.advance(1s);
    EXPECT_EQ(ran, 1);
}

TEST(RandomSource, RealDrawsStayBelowTheBound)
{
    RandomSource &random = RandomSource::instance();
    EXPECT_EQ(random.uniform(0), 0u);
    EXPECT_EQ(random.uniform(1), 0u);
    std::vector<int> seen(3);
    // With even draws, the chance that a given value is missing after 300 tries is (2/3)^300, far
    // too small to make the test flaky.
    for (int i = 0; i < 300; ++i) {
        const quint32 draw = random.uniform(3);
        // Must stop the test on failure, because draw indexes the three counters on the next line.
        ASSERT_LT(draw, 3u);
        ++seen[draw];
    }
    for (int count : seen)
        EXPECT_GT(count, 0);
}

TEST(RandomDraws, JitterDrawsWholeSecondsBelowTheLimit)
{
    EXPECT_EQ(jitter(0), 0);
    EXPECT_EQ(jitter(0.5), 0);
    // The limit is cut to a whole number first: 1.9 becomes a bound of 1, below which only 0 can
    // be drawn.
    EXPECT_EQ(jitter(1.9), 0);
    QSet<double> seen;
    for (int i = 0; i < 600; ++i) {
        const double value = jitter(3);
        EXPECT_TRUE(value == 0 || value == 1 || value == 2) << value;
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 3);
}

TEST(RandomDraws, JitterAndRandomDrawFromTheProcessRandomSource)
{
    auto &scripted = ScriptedRandom::install();
    scripted.push(7);
    scripted.push(2);
    EXPECT_EQ(jitter(10.7), 7);
    EXPECT_EQ(random(100, 104), 102u);
    // Shows the bounds each call asked for: 10.7 is cut to 10, and 104 - 100 gives 4. The scripted
    // 7 is returned as it is, and the 2 is added to the lower bound to give 102.
    EXPECT_EQ(scripted.bounds(), (std::vector<quint32> { 10, 4 }));
}

TEST(RandomDraws, RandomBetweenBounds)
{
    // An empty range yields its lower bound, while the upper bound is otherwise never returned.
    EXPECT_EQ(random(5, 5), 5u);
    EXPECT_EQ(random(0, 1), 0u);
    QSet<quint32> seen;
    for (int i = 0; i < 600; ++i) {
        const quint32 value = random(7, 10);
        EXPECT_TRUE(value >= 7 && value < 10) << value;
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 3);
    EXPECT_LT(random(0, 4294967295u), 4294967295u);
    // Reversed bounds end the process; the death test runs the call in a child process, so this
    // one carries on.
    EXPECT_DEATH(random(5, 4), "");
}

TEST(VirtualClock, RunsDueWorkInOrderOnItsOwnThreadAndMovesWallTime)
{
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2030, 5, 6), QTime(7, 8, 9), Qt::UTC));
    std::vector<std::pair<int, QThread *>> ran; // appended under the clock's serial hand-offs
    std::mutex mutex;
    auto record = [&](int id) {
        return [&, id] {
            std::lock_guard lock(mutex);
            ran.emplace_back(id, QThread::currentThread());
        };
    };
    ThreadContext *queueContext = Queue(Queue::Sync).queue().context();
    ThreadContext *mainContext = ThreadContext::main();
    clock.schedule(mainContext, 3s, record(3));
    clock.schedule(queueContext, 1s, record(1));
    clock.schedule(mainContext, 2s, record(2));
    clock.schedule(queueContext, 2s, record(22)); // same due time: scheduling order
    clock.schedule(mainContext, 10s, record(10)).cancel();
    // Five were scheduled and one was cancelled at once, which takes it out of the count.
    EXPECT_EQ(clock.pendingCount(), 4);
    EXPECT_EQ(clock.nextDueIn(), std::optional<Duration>(1s));

    // Covers the work due at 1 s and both pieces due at 2 s, leaving the one at 3 s. The results
    // are read without waiting, so advance() must also have finished the work it handed to the
    // queue's thread.
    clock.advance(2.5);
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(ran.size(), 3u);
        EXPECT_EQ(ran[0], std::make_pair(1, Queue(Queue::Sync).queue().thread()));
        EXPECT_EQ(ran[1], std::make_pair(2, QThread::currentThread()));
        EXPECT_EQ(ran[2], std::make_pair(22, Queue(Queue::Sync).queue().thread()));
    }
    // The wall clock moves by the same 2.5 s: 7:08:09 becomes 7:08:11.500.
    EXPECT_EQ(clock.currentDateTime(), QDateTime(QDate(2030, 5, 6), QTime(7, 8, 11, 500), Qt::UTC));
    // Reaches 12.5 s in total, past the cancelled work at 10 s as well, so a count of 4 means only
    // the 3 s work was added.
    clock.advance(10s);
    EXPECT_EQ(ran.size(), 4u);
    EXPECT_EQ(clock.pendingCount(), 0);
}
