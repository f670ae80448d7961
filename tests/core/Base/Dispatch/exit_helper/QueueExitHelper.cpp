// A program that leaves work on the named queues and exits, for the tests of
// how the queues stop at exit. It prints a line for every block that runs.
//
//   queue_exit_helper queued <n>   a slow block on the sync queue, n quick ones
//                                  queued behind it and one delayed by an hour
//   queue_exit_helper handoff      a slow block whose work is handed from
//                                  queue to queue while the queues stop
//   queue_exit_helper stuck <ms>   queues stuck in a block with work behind
//                                  it; stops them with a cap of ms and prints
//                                  how long the stop took
//   queue_exit_helper threadlocal  a block makes a thread-local object whose
//                                  destructor is slow; prints once the stop
//                                  has returned
//   queue_exit_helper pools <n>    every thread of the background and
//                                  high-priority pools busy, n quick closures
//                                  waiting behind on each, and work handed
//                                  from pool to queue to pool at exit
#include "Base/Dispatch/Dispatch.h"
#include "Base/Dispatch/Queue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

using namespace orvanta;
using namespace std::chrono_literals;

namespace {

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Set when main() returns, just before the application object (and with it
// the queues) goes.
std::mutex g_mutex;
std::condition_variable g_changed;
bool g_started = false;
bool g_exiting = false;

void set(bool &flag)
{
    std::lock_guard lock(g_mutex);
    flag = true;
    g_changed.notify_all();
}

void waitUntil(const bool &flag)
{
    std::unique_lock lock(g_mutex);
    g_changed.wait(lock, [&] { return flag; });
}

// Holds its queue from before the quick blocks are queued until the exit is
// under way, so that the stop meets it running with work behind it.
void slowBlock()
{
    set(g_started);
    waitUntil(g_exiting);
    std::this_thread::sleep_for(200ms);
    say(QStringLiteral("slow"));
}

int queued(int count)
{
    WorkQueue &queue = Queue(Queue::Sync).queue();
    queue.async(slowBlock);
    waitUntil(g_started);
    for (int i = 0; i < count; ++i)
        queue.async([i] { say(QStringLiteral("quick %1").arg(i)); });
    queue.asyncAfter(std::chrono::hours(1), [] { say(QStringLiteral("delayed")); });
    return 0;
}

int handOff()
{
    Queue(Queue::History).queue().sync([] {}); // started and idle when the stop begins
    Queue(Queue::Sync).queue().async([] {
        slowBlock();
        Queue(Queue::History).queue().async([] {
            say(QStringLiteral("on history"));
            Queue(Queue::Sync).queue().async([] {
                say(QStringLiteral("back on sync"));
                // The contact queue's first use.
                Queue(Queue::Contact).queue().async([] { say(QStringLiteral("on contact")); });
            });
        });
    });
    waitUntil(g_started);
    return 0;
}

// Never set nor destroyed: the stuck blocks wait on it until the process ends.
std::promise<void> *g_never = nullptr;

int stuck(std::chrono::milliseconds cap)
{
    g_never = new std::promise<void>;
    const std::shared_future<void> never = g_never->get_future().share();
    const Queue stuckQueues[] = { Queue::Sync, Queue::History, Queue::Contact, Queue::Tabs };
    int behind = 0;
    for (Queue queue : stuckQueues) {
        queue.queue().async([never] { never.wait(); });
        ++behind;
        for (int i = 0; i < behind; ++i)
            queue.queue().async([] { say(QStringLiteral("behind a stuck block")); });
    }
    for (int i = 0; i < 3; ++i)
        Queue(Queue::MailSync).queue().async([i] { say(QStringLiteral("mailSync %1").arg(i)); });

    QElapsedTimer timer;
    timer.start();
    Queue::stopAll(cap);
    say(QStringLiteral("stop took %1 ms").arg(timer.elapsed()));
    return 0;
}

// Like the SQLite connections a queue's thread keeps: destroyed as its
// thread ends, which the stop must wait for.
struct SlowThreadLocal {
    ~SlowThreadLocal()
    {
        std::this_thread::sleep_for(200ms);
        say(QStringLiteral("thread-local gone"));
    }
};

int threadLocal()
{
    Queue(Queue::Sync).queue().sync([] {
        thread_local SlowThreadLocal object;
        (void)object;
    });
    Queue::stopAll();
    say(QStringLiteral("stopped"));
    return 0;
}

std::atomic<int> g_busy = 0;

// Holds a pool thread until the exit is under way.
void busyClosure()
{
    {
        std::lock_guard lock(g_mutex);
        ++g_busy;
        g_changed.notify_all();
    }
    waitUntil(g_exiting);
    std::this_thread::sleep_for(200ms);
}

int pools(int count)
{
    const int threads = QThread::idealThreadCount();
    for (int i = 0; i < threads; ++i) {
        background(busyClosure);
        highPriority(busyClosure);
    }
    {
        std::unique_lock lock(g_mutex);
        g_changed.wait(lock, [&] { return g_busy == 2 * threads; });
    }
    for (int i = 0; i < count; ++i) {
        background([i] { say(QStringLiteral("background %1").arg(i)); });
        highPriority([i] { say(QStringLiteral("high %1").arg(i)); });
    }
    background(
        [] { Queue(Queue::History).queue().async([] { userInitiated([] { say(QStringLiteral("handed on")); }); }); });
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    int status = 2;
    if (mode == QLatin1String("queued"))
        status = queued(arguments.value(2).toInt());
    else if (mode == QLatin1String("handoff"))
        status = handOff();
    else if (mode == QLatin1String("threadlocal"))
        status = threadLocal();
    else if (mode == QLatin1String("pools"))
        status = pools(arguments.value(2).toInt());
    else if (mode == QLatin1String("stuck"))
        status = stuck(std::chrono::milliseconds(arguments.value(2).toInt()));
    else
        std::fprintf(stderr, "usage: queue_exit_helper queued <n> | handoff | stuck <ms> | threadlocal | pools <n>\n");
    set(g_exiting);
    return status;
}
