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

// A thread pool kept for the life of the process. Closures wait in a queue
// under a mutex of our own, and each pool task takes the oldest: the hand-off
// stays visible to thread checkers. Each thread of the pool knows which pool
// it belongs to.
class Pool {
public:
    Pool(QThread::Priority priority, const char *name)
        : m_name(name)
    {
        m_pool.setThreadPriority(priority);
    }

    void start(std::function<void()> closure)
    {
        {
            std::lock_guard lock(m_mutex);
            m_closures.push_back(std::move(closure));
        }
        m_pool.start([this] { runOne(); });
    }

    bool isCurrent() const { return t_currentPool == this; }

    // Lets the running work end when the application object goes away, so
    // that no pool thread runs while the process's static objects are
    // destroyed. Work not yet started is abandoned.
    void shutdown()
    {
        m_pool.clear();
        if (!m_pool.waitForDone(5000))
            qCWarning(systemLog) << m_name << "work still running at exit";
    }

private:
    void runOne()
    {
        std::function<void()> closure;
        {
            std::lock_guard lock(m_mutex);
            closure = std::move(m_closures.front());
            m_closures.pop_front();
        }
        t_currentPool = this;
        closure();
        t_currentPool = nullptr;
    }

    static inline thread_local const Pool *t_currentPool = nullptr;

    const char *m_name;
    QThreadPool m_pool;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_closures;
};

std::atomic<Pool *> g_backgroundPool = nullptr;
std::atomic<Pool *> g_userInitiatedPool = nullptr;

void shutdownPools()
{
    for (const std::atomic<Pool *> *pool : { &g_backgroundPool, &g_userInitiatedPool }) {
        if (Pool *made = pool->load(std::memory_order_acquire))
            made->shutdown();
    }
}

// Made on first use and kept for the process; the pools are waited for when
// the application object goes.
Pool &makePool(std::atomic<Pool *> &slot, QThread::Priority priority, const char *name)
{
    static const bool routineAdded = [] {
        qAddPostRoutine(&shutdownPools);
        return true;
    }();
    (void)routineAdded;
    auto *pool = new Pool(priority, name);
    slot.store(pool, std::memory_order_release);
    return *pool;
}

Pool &backgroundPool()
{
    static Pool &pool = makePool(g_backgroundPool, QThread::LowPriority, "Background");
    return pool;
}

Pool &userInitiatedPool()
{
    static Pool &pool = makePool(g_userInitiatedPool, QThread::NormalPriority, "User-initiated");
    return pool;
}

ThreadContext *mainContext()
{
    ThreadContext *context = ThreadContext::main();
    if (!context)
        qCCritical(systemLog) << "No application object: work for the main thread cannot run";
    return context;
}

} // namespace

void main(std::function<void()> closure)
{
    if (ThreadContext *context = mainContext())
        context->post(std::move(closure));
}

void background(std::function<void()> closure)
{
    backgroundPool().start(std::move(closure));
}

void userInitiated(std::function<void()> closure)
{
    userInitiatedPool().start(std::move(closure));
}

bool isOnBackgroundPool()
{
    return g_backgroundPool.load(std::memory_order_acquire) && backgroundPool().isCurrent();
}

bool isOnUserInitiatedPool()
{
    return g_userInitiatedPool.load(std::memory_order_acquire) && userInitiatedPool().isCurrent();
}

void delay(double seconds, std::function<void()> closure)
{
    if (ThreadContext *context = mainContext())
        TimeSource::instance().schedule(context, durationFromSeconds(seconds), std::move(closure));
}

} // namespace orvanta
