#include "Base/Dispatch/Dispatch.h"

#include "Base/Dispatch/ThreadContext.h"
#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/SystemLog.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <mutex>

namespace orvanta {

namespace {

std::atomic<QThreadPool *> g_pool = nullptr;

// Lets the pool's running work end when the application object goes away, so
// that no pool thread runs while the process's static objects are destroyed.
// Work not yet started is abandoned.
void shutdownBackground()
{
    QThreadPool *pool = g_pool.load(std::memory_order_acquire);
    pool->clear();
    if (!pool->waitForDone(5000))
        qCWarning(systemLog) << "Background work still running at exit";
}

QThreadPool &backgroundPool()
{
    static QThreadPool *pool = [] {
        auto *created = new QThreadPool; // kept for the life of the process
        created->setThreadPriority(QThread::LowPriority);
        g_pool.store(created, std::memory_order_release);
        qAddPostRoutine(&shutdownBackground);
        return created;
    }();
    return *pool;
}

ThreadContext *mainContext()
{
    ThreadContext *context = ThreadContext::main();
    if (!context)
        qCCritical(systemLog) << "No application object: work for the main thread cannot run";
    return context;
}

// Closures for the pool wait here, under a mutex of our own, and each pool
// task takes the oldest: the hand-off stays visible to thread checkers.
std::mutex g_backgroundMutex;
std::deque<std::function<void()>> g_backgroundClosures;

void runOneBackgroundClosure()
{
    std::function<void()> closure;
    {
        std::lock_guard lock(g_backgroundMutex);
        closure = std::move(g_backgroundClosures.front());
        g_backgroundClosures.pop_front();
    }
    closure();
}

} // namespace

void main(std::function<void()> closure)
{
    if (ThreadContext *context = mainContext())
        context->post(std::move(closure));
}

void background(std::function<void()> closure)
{
    {
        std::lock_guard lock(g_backgroundMutex);
        g_backgroundClosures.push_back(std::move(closure));
    }
    backgroundPool().start(&runOneBackgroundClosure);
}

void delay(double seconds, std::function<void()> closure)
{
    if (ThreadContext *context = mainContext())
        TimeSource::instance().schedule(context, durationFromSeconds(seconds), std::move(closure));
}

} // namespace orvanta
