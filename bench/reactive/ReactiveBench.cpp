// Emits per second to 1 and to 100 subscribers, beside calling the same
// handlers directly; the latency of a hop from one named queue to another and
// of a round trip to the main thread, beside the same hand-offs over bare
// threads.
#include "../BenchSize.h"
#include "../BenchSupport.h"

#include "Base/Dispatch/Queue.h"
#include "Observables/Publisher.h"
#include "Observables/Scheduler.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace orvanta;

namespace {

// Emitting one event to n subscribers.
void BM_PublisherEmit(benchmark::State &state)
{
    const int subscribers = int(state.range(0));
    Publisher<int> publisher;
    std::vector<Disposable> subscriptions;
    long sum = 0;
    for (int i = 0; i < subscribers; ++i)
        subscriptions.push_back(publisher.subscribeNext([&sum](int value) { sum += value; }));
    int value = 0;
    for (auto _ : state)
        publisher.emit(++value);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    state.counters["emits_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    for (const Disposable &subscription : subscriptions)
        subscription.dispose();
}
BENCHMARK(BM_PublisherEmit)->Arg(1)->Arg(100);

// Reference: calling the same number of handlers in a plain list.
void BM_ReferenceDirectCalls(benchmark::State &state)
{
    const int subscribers = int(state.range(0));
    long sum = 0;
    std::vector<std::function<void(int)>> handlers(subscribers, [&sum](int value) { sum += value; });
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (const auto &handler : handlers)
            handler(value);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    state.counters["emits_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceDirectCalls)->Arg(1)->Arg(100);

struct Latch {
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;

    void signal()
    {
        std::lock_guard lock(mutex);
        done = true;
        condition.notify_one();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        condition.wait(lock, [this] { return done; });
        done = false;
    }
};

// Hops back and forth between two named queues, `hops` times per iteration.
void hopBetweenQueues(WorkQueue &a, WorkQueue &b, int remaining, Latch &latch)
{
    if (remaining == 0) {
        latch.signal();
        return;
    }
    b.async([&a, &b, remaining, &latch] { hopBetweenQueues(b, a, remaining - 1, latch); });
}

const int hopsPerIteration = int(orvanta::bench::benchSize(1000, 50));

void BM_QueueToQueueHop(benchmark::State &state)
{
    WorkQueue &a = Queue(Queue::Sync).queue();
    WorkQueue &b = Queue(Queue::MailSync).queue();
    Latch latch;
    for (auto _ : state) {
        a.async([&] { hopBetweenQueues(a, b, hopsPerIteration, latch); });
        latch.wait();
    }
    state.counters["hop_latency_s"] = benchmark::Counter(
        double(state.iterations()) * hopsPerIteration, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueueToQueueHop)->UseRealTime();

// Reference: the same ping-pong between two bare threads over condition
// variables.
void BM_ReferenceThreadPingPong(benchmark::State &state)
{
    std::mutex mutex;
    std::condition_variable condition;
    int turn = 0; // 1: thread a, 2: thread b, 0: idle
    int remaining = 0;
    bool stop = false;
    Latch latch;
    auto player = [&](int me, int other) {
        std::unique_lock lock(mutex);
        while (true) {
            condition.wait(lock, [&] { return stop || turn == me; });
            if (stop)
                return;
            if (--remaining == 0) {
                turn = 0;
                latch.signal();
            } else {
                turn = other;
                condition.notify_all();
            }
        }
    };
    std::thread a(player, 1, 2), b(player, 2, 1);
    for (auto _ : state) {
        {
            std::lock_guard lock(mutex);
            remaining = hopsPerIteration;
            turn = 1;
        }
        condition.notify_all();
        latch.wait();
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    condition.notify_all();
    a.join();
    b.join();
    state.counters["hop_latency_s"] = benchmark::Counter(
        double(state.iterations()) * hopsPerIteration, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReferenceThreadPingPong)->UseRealTime();

// A round trip from the main thread to a queue and back through the main
// scheduler; the benchmark runs on the main thread and pumps its event loop.
void BM_QueueToMainRoundTrip(benchmark::State &state)
{
    WorkQueue &queue = Queue(Queue::Commit).queue();
    const Scheduler main = Scheduler::main();
    std::atomic<bool> back = false;
    for (auto _ : state) {
        back = false;
        queue.async([&] { main.schedule([&] { back = true; }); });
        while (!back.load())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    state.counters["round_trip_s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueueToMainRoundTrip)->UseRealTime();

// Reference: the same round trip with Qt queued calls to a bare QThread.
void BM_ReferenceQtRoundTrip(benchmark::State &state)
{
    QThread thread;
    QObject worker;
    worker.moveToThread(&thread);
    thread.start();
    QObject *app = QCoreApplication::instance();
    std::atomic<bool> back = false;
    for (auto _ : state) {
        back = false;
        QMetaObject::invokeMethod(
            &worker,
            [&] {
                QMetaObject::invokeMethod(
                    app, [&] { back = true; }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        while (!back.load())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    thread.quit();
    thread.wait();
    state.counters["round_trip_s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReferenceQtRoundTrip)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    orvanta::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    using orvanta::bench::Goal;
    using orvanta::bench::reportFigure;
    const auto figure = [&](const std::string &name) { return reporter.figures[name]; };
    // An emit takes the subscriber list under its lock and copies it before
    // calling out: about 50 ns a delivery, some twenty bare calls.
    for (const char *subscribers : { "1", "100" }) {
        reportFigure(std::string("an emit to ") + subscribers + " subscriber(s)",
            { figure(std::string("BM_PublisherEmit/") + subscribers).realTime, "ns" },
            { figure(std::string("BM_ReferenceDirectCalls/") + subscribers).realTime,
                "ns (calling the same handlers in a list)" },
            Goal::atMost, 25.0);
    }
    // The named queues and the main scheduler hand work over as bare threads
    // and Qt's queued calls do, plus their own bookkeeping.
    reportFigure("a hop between two named queues",
        { figure("BM_QueueToQueueHop").counters["hop_latency_s"] * 1e6, "us" },
        { figure("BM_ReferenceThreadPingPong").counters["hop_latency_s"] * 1e6,
            "us (bare threads over a condition variable)" },
        Goal::atMost, 2.00);
    reportFigure("a round trip from the main thread to a queue and back",
        { figure("BM_QueueToMainRoundTrip").counters["round_trip_s"] * 1e6, "us" },
        { figure("BM_ReferenceQtRoundTrip").counters["round_trip_s"] * 1e6, "us (Qt queued calls to a bare QThread)" },
        Goal::atMost, 2.00);
    return 0;
}
