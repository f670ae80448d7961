// Disposing a subscription while its handler runs: from another thread it
// waits for the handler, from inside the handler it returns at once, and it
// never waits for a handler that needs the queue the disposer holds.
#include "Base/Dispatch/Queue.h"
#include "Base/Dispatch/QueueWaits.h"
#include "Observables/BlockingLatch.h"
#include "Observables/PublishSubject.h"
#include "Observables/Scheduler.h"
#include "support/QueueWait.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// A one-time signal between threads; a wait gives up at the event deadline.
class Signal {
public:
    void raise() { m_latch.signal(); }
    // The result is false when the deadline passes first. Handlers below ignore it and carry on,
    // so a broken run ends in a failed check instead of a hang.
    bool wait() { return m_latch.wait(std::chrono::duration_cast<std::chrono::milliseconds>(eventDeadline)); }

private:
    detail::BlockingLatch m_latch;
};

// What happened, in order, from any thread.
class Steps {
public:
    // Takes the text by value and moves it in, so the lock covers little more than the append.
    void add(std::string step)
    {
        std::lock_guard lock(m_mutex);
        m_steps.push_back(std::move(step));
    }
    // Returns a copy made under the lock, so the caller can compare it while other threads still
    // add steps.
    std::vector<std::string> all() const
    {
        std::lock_guard lock(m_mutex);
        return m_steps;
    }
    bool contains(const std::string &step) const
    {
        // Searches a copy from all() and takes no lock here itself: m_mutex is not recursive, so
        // locking it around this call would deadlock.
        const std::vector<std::string> steps = all();
        return std::find(steps.begin(), steps.end(), step) != steps.end();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_steps;
};

using Subscribe = std::function<Disposable(const PublishSubject<int> &, std::function<void()> handler)>;

// The same handler reached in the ways a subscription delivers.
struct DeliveryCase {
    const char *name;
    // Attaches the handler to the subject and returns the handle that the test disposes; deliver
    // must then trigger exactly this handler.
    Subscribe subscribe;
    std::function<void(const PublishSubject<int> &)> deliver;
};

std::vector<DeliveryCase> deliveryCases()
{
    return {
        { "a value straight from the subject",
            [](const PublishSubject<int> &subject, std::function<void()> handler) {
                return subject.asObservable().subscribeNext([handler](int) { handler(); });
            },
            [](const PublishSubject<int> &subject) { subject.onNext(1); } },
        { "a value through operators",
            [](const PublishSubject<int> &subject, std::function<void()> handler) {
                // The emitted 1 becomes 2 in the map and passes the filter, so the handler does
                // run, only behind two more stages.
                return subject.asObservable()
                    .map([](int value) { return value + 1; })
                    .filter([](int value) { return value > 0; })
                    .subscribeNext([handler](int) { handler(); });
            },
            [](const PublishSubject<int> &subject) { subject.onNext(1); } },
        { "the completion",
            [](const PublishSubject<int> &subject, std::function<void()> handler) {
                // The handler sits in the completion slot, so onCompleted runs it and a value
                // would not.
                return subject.asObservable().subscribe([](int) {}, {}, handler);
            },
            [](const PublishSubject<int> &subject) { subject.onCompleted(); } },
    };
}

// Where the disposing thread runs: a thread of its own, or a queue that the
// handler does not need.
struct DisposerCase {
    const char *name;
    std::function<void(std::function<void()>)> run; // runs the block there and returns when it has run
};

std::vector<DisposerCase> disposerCases()
{
    // Both runners block until the block is done, by join or by sync, so joining the thread that
    // calls run also means dispose has returned.
    return {
        { "a plain thread", [](std::function<void()> block) { std::thread(block).join(); } },
        { "a queue", [](std::function<void()> block) { Queue(Queue::Tabs).queue().sync(block); } },
    };
}

TEST(CrossThreadDispose, WaitsForTheHandlerRunningOnAnotherThread)
{
    for (const DeliveryCase &delivery : deliveryCases()) {
        for (const DisposerCase &disposer : disposerCases()) {
            SCOPED_TRACE(std::string(delivery.name) + ", disposed from " + disposer.name);
            PublishSubject<int> subject;
            Signal entered;
            Signal release;
            Steps steps;
            // Captures the locals by reference, which holds because both threads are joined before
            // the loop body ends.
            const Disposable subscription = delivery.subscribe(subject, [&] {
                entered.raise();
                release.wait();
                steps.add("handler returned");
            });
            std::thread deliverer([&] { delivery.deliver(subject); });
            // The disposer starts only once the handler is known to be running; otherwise dispose
            // could find nothing to wait for.
            ASSERT_TRUE(entered.wait());

            std::mutex idLock;
            std::optional<std::thread::id> disposerId;
            std::thread disposing([&] {
                disposer.run([&] {
                    {
                        std::lock_guard lock(idLock);
                        // Recorded inside the block, since the thread that runs it need not be the
                        // one that called run. It is set before dispose, so the poll below knows
                        // which thread to look for.
                        disposerId = std::this_thread::get_id();
                    }
                    subscription.dispose();
                    steps.add("dispose returned");
                });
            });
            // Either the disposer waits or (wrongly) it has already returned.
            const bool seen = waitFor([&] {
                // Lock order is idLock, then the mutex in Steps. The disposer lets go of idLock
                // before it adds a step, so the two never nest the other way round.
                std::lock_guard lock(idLock);
                return steps.contains("dispose returned") || (disposerId && QueueWaits::isWaiting(*disposerId));
            });
            // Released only after the disposer was seen waiting. Released earlier, the handler
            // might finish before dispose began, and the expected order would prove nothing.
            release.raise();
            disposing.join();
            deliverer.join();
            // Checked after the joins, because a failed ASSERT returns from the test and
            // destroying a joinable thread terminates the process.
            ASSERT_TRUE(seen);
            EXPECT_EQ(steps.all(), (std::vector<std::string> { "handler returned", "dispose returned" }));
        }
    }
}

TEST(CrossThreadDispose, DisposingFromInsideItsOwnHandlerReturnsAtOnceAndEndsDelivery)
{
    struct Case {
        const char *name;
        std::function<Observable<int>(const PublishSubject<int> &)> stream;
        std::optional<Queue> handlerQueue; // drained before the check when the handler runs on a queue
    };
    const std::vector<Case> cases = {
        { "on the emitting thread", [](const PublishSubject<int> &subject) { return subject.asObservable(); },
            std::nullopt },
        { "through operators",
            [](const PublishSubject<int> &subject) {
                return subject.asObservable().map([](int value) { return value; }).filter([](int) { return true; });
            },
            std::nullopt },
        { "on a queue",
            [](const PublishSubject<int> &subject) {
                // Moves the handler to the queue, so it runs apart from the emitting thread and
                // dispose is called on the queue.
                return subject.asObservable().observeOn(Scheduler::serial(Queue::Tabs));
            },
            Queue(Queue::Tabs) },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        PublishSubject<int> subject;
        Steps steps;
        // The handler needs the handle that subscribeNext has yet to return, so it captures a
        // shared slot. The slot is filled before the emitter starts, so the handler finds the real
        // handle in it.
        auto self = std::make_shared<Disposable>();
        *self = test.stream(subject).subscribeNext([&steps, self](int value) {
            steps.add("got " + std::to_string(value));
            // Called by the thread that is running the handler; waiting for the handler here would
            // mean waiting for itself.
            self->dispose();
            steps.add("dispose returned");
        });
        std::thread emitter([&] {
            subject.onNext(1);
            subject.onNext(2);
        });
        emitter.join();
        // Joining the emitter only shows that both values were sent; on a queue the handler may
        // still be pending until the drain.
        if (test.handlerQueue) {
            ASSERT_TRUE(drain(*test.handlerQueue));
        }
        // The value 2 was emitted after the disposal, so a "got 2" here would mean delivery went
        // on.
        EXPECT_EQ(steps.all(), (std::vector<std::string> { "got 1", "dispose returned" }));
        *self = Disposable(); // the handler holds its own handle
    }
}

TEST(CrossThreadDispose, GivesUpTheWaitWhenTheHandlerNeedsTheQueueTheDisposerHolds)
{
    const std::vector<std::pair<const char *, Queue>> cases = {
        { "the lock queue, held by the disposer", Queue(Queue::Lock) },
        { "the work queue the disposer runs on", Queue(Queue::Tabs) },
    };
    for (const auto &test : cases) {
        const char *const name = test.first;
        const Queue queue = test.second;
        SCOPED_TRACE(name);
        PublishSubject<int> subject;
        Signal entered;
        Signal disposerHoldsQueue;
        Signal handlerReturned;
        Steps steps;
        int deliveries = 0; // written by one deliverer at a time
        const Disposable subscription = subject.asObservable().subscribeNext([&](int) {
            ++deliveries;
            entered.raise();
            // Holds the handler until the disposer occupies the queue, so the sync below cannot
            // get in first.
            disposerHoldsQueue.wait();
            // Needs the queue whose block is inside dispose. If dispose waited for this handler,
            // each would wait for the other.
            queue.queue().sync([&] { steps.add("handler ran on the queue"); });
            steps.add("handler returned");
            handlerReturned.raise();
        });
        std::thread deliverer([&] { subject.onNext(1); });
        ASSERT_TRUE(entered.wait());
        std::thread disposer([&] {
            queue.queue().sync([&] {
                disposerHoldsQueue.raise();
                subscription.dispose();
                steps.add("dispose returned");
            });
        });
        // Waits with a deadline before any join, since joining deadlocked threads would hang the
        // test run.
        if (!handlerReturned.wait()) {
            // Deadlocked: no thread can be joined, so stop the process here.
            std::fprintf(stderr, "%s: the handler never returned\n", name);
            std::abort();
        }
        disposer.join();
        deliverer.join();
        // The handler's block can enter the queue only after the disposer's block has left it, so
        // "dispose returned" has to come first.
        EXPECT_EQ(steps.all(),
            (std::vector<std::string> { "dispose returned", "handler ran on the queue", "handler returned" }));
        // Dispose gave up its wait but still ended the subscription: the second value leaves the
        // count at 1.
        subject.onNext(2);
        EXPECT_EQ(deliveries, 1);
    }
}

} // namespace
