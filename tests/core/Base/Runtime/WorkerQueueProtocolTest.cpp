// The worker contract: passes that never overlap, and the shared retry rule.
#include "Base/Runtime/WorkerQueueProtocol.h"

#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// A worker whose passes stay in flight until the test finishes them, as a
// pass waiting for a network reply does.
class HeldWorker : public WorkerQueueProtocol {
public:
    Queue syncQueue() const override { return Queue::Commit; }

    void single() override
    {
        assertOnQueue(Queue::Commit);
        setRunning(true);
        ++passes;
        if (QThread::currentThread() != Queue(Queue::Commit).queue().thread())
            offQueue = true;
    }

    // Ends the pass in flight, on the worker's queue.
    void finishPass(bool failed)
    {
        Queue(Queue::Commit).queue().sync([&] {
            if (failed)
                retryAfterFailure(timeToRetry);
            else
                setRunning(false);
        });
    }

    std::atomic<int> passes = 0;
    std::atomic<bool> offQueue = false;
    double timeToRetry = 1; // belongs to the Commit queue
};

} // namespace

TEST(WorkerQueueProtocol, ManyRunCallsStartOnePassWhileItIsInFlight)
{
    auto worker = std::make_shared<HeldWorker>();
    std::vector<std::thread> callers;
    for (int t = 0; t < 5; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < 2; ++i)
                worker->run();
        });
    for (std::thread &caller : callers)
        caller.join();
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(worker->passes.load(), 1);
    EXPECT_FALSE(worker->offQueue.load());

    worker->run(); // dropped, not queued
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(worker->passes.load(), 1);

    worker->finishPass(false);
    worker->run();
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(worker->passes.load(), 2);
}

TEST(WorkerQueueProtocol, RunKeepsASharedWorkerAliveUntilItsPassIsDecided)
{
    std::weak_ptr<HeldWorker> weak;
    std::atomic<bool> release = false;
    Queue(Queue::Commit).queue().async([&] { waitFor([&] { return release.load(); }); }); // hold the queue
    {
        auto worker = std::make_shared<HeldWorker>();
        weak = worker;
        worker->run();
    }
    EXPECT_FALSE(weak.expired());
    release = true;
    ASSERT_TRUE(drain(Queue::Commit));
    ASSERT_TRUE(waitFor([&] { return weak.expired(); }));
}

TEST(WorkerQueueProtocol, RetryCeilingDoublesToThreeHundredAndWaitStaysBelowIt)
{
    ScriptedRandom &random = ScriptedRandom::install(ScriptedRandom::Fallback::Highest);
    const double expectedCeilings[] = { 2, 4, 8, 16, 32, 64, 128, 256, 300, 300, 300 };
    double timeToRetry = 1;
    for (double expected : expectedCeilings) {
        const auto step = WorkerQueueProtocol::nextRetry(timeToRetry);
        EXPECT_EQ(step.timeToRetry, expected);
        EXPECT_EQ(step.wait, quint32(expected) - 1); // the highest draw the rule allows
        EXPECT_LE(step.wait, 299u);
        timeToRetry = step.timeToRetry;
    }

    const struct {
        double timeToRetry;
        double growth;
        double ceiling;
        quint32 bound;
    } edges[] = {
        { 0.4, 2, 0.8, 0 }, // below one second: no wait at all
        { 0.5, 2, 1, 1 },
        { 1, 5, 5, 5 }, // the growth of the IMAP provider
        { 100, 5, 300, 300 },
        { 299.9, 2, 300, 300 },
        { 0, 2, 0, 0 },
    };
    for (const auto &edge : edges) {
        const auto step = WorkerQueueProtocol::nextRetry(edge.timeToRetry, edge.growth);
        EXPECT_EQ(step.timeToRetry, edge.ceiling) << edge.timeToRetry;
        EXPECT_EQ(random.bounds().back(), edge.bound) << edge.timeToRetry;
        EXPECT_EQ(step.wait, edge.bound == 0 ? 0 : edge.bound - 1);
    }
}

TEST(WorkerQueueProtocol, RetryRunsAgainOnItsQueueAfterTheDrawnWaitOnVirtualTime)
{
    VirtualClock &clock = VirtualClock::install();
    ScriptedRandom::install(ScriptedRandom::Fallback::Highest);
    auto worker = std::make_shared<HeldWorker>();
    worker->run();
    ASSERT_TRUE(drain(Queue::Commit));
    ASSERT_EQ(worker->passes.load(), 1);

    // Each failure draws the highest wait the rule allows: one second below
    // the new ceiling.
    const int expectedWaits[] = { 1, 3, 7, 15, 31, 63, 127, 255, 299, 299 };
    for (int wait : expectedWaits) {
        SCOPED_TRACE(wait);
        const int passes = worker->passes.load();
        worker->finishPass(true);
        EXPECT_FALSE(worker->isRunning());
        EXPECT_EQ(clock.nextDueIn(), std::optional<Duration>(std::chrono::seconds(wait)));

        clock.advance(std::chrono::seconds(wait) - 1ms);
        ASSERT_TRUE(drain(Queue::Commit));
        EXPECT_EQ(worker->passes.load(), passes);

        clock.advance(1ms);
        ASSERT_TRUE(drain(Queue::Commit)); // the retry's run() hands single() to the queue
        ASSERT_TRUE(drain(Queue::Commit));
        EXPECT_EQ(worker->passes.load(), passes + 1);
    }
    EXPECT_EQ(worker->timeToRetry, 300);
}

TEST(WorkerQueueProtocol, ARunDuringTheRetryWaitStartsAPassAtOnce)
{
    VirtualClock &clock = VirtualClock::install();
    ScriptedRandom &random = ScriptedRandom::install();
    auto worker = std::make_shared<HeldWorker>();
    worker->timeToRetry = 50;
    worker->run();
    ASSERT_TRUE(drain(Queue::Commit));
    random.push(42);
    worker->finishPass(true);
    EXPECT_EQ(random.bounds().back(), 100u);
    EXPECT_EQ(clock.nextDueIn(), std::optional<Duration>(42s));

    worker->run();
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(worker->passes.load(), 2);
    // The timer's run() then finds the pass in flight and starts nothing.
    clock.advance(42s);
    ASSERT_TRUE(drain(Queue::Commit));
    EXPECT_EQ(worker->passes.load(), 2);
}
