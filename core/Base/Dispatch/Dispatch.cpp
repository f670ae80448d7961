#include "Base/Dispatch/Dispatch.h"

#include "Base/Dispatch/PoolStop.h"
#include "Base/Dispatch/ThreadContext.h"
#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/SystemLog.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <deque>
#include <limits>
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
            if (!m_stopped) {
                m_closures.push_back(std::move(closure));
                ++m_handed;
                // Under the lock, so that a stop that has begun waits for it.
                m_pool.start([this] { runOne(); });
                return;
            }
        }
        qCWarning(systemLog) << m_name << "pool has stopped: refused a closure";
    }

    bool isCurrent() const { return t_currentPool == this; }

    quint64 handed() const
    {
        std::lock_guard lock(m_mutex);
        return m_handed;
    }

    // Waits until the pool neither runs nor holds a closure, those handed on
    // meanwhile included.
    bool waitForDone(QDeadlineTimer deadline)
    {
        return m_pool.waitForDone(int(std::min<qint64>(deadline.remainingTime(), std::numeric_limits<int>::max())));
    }

    // At exit, so that no pool thread runs while the process's static objects
    // are destroyed: refuses what comes from now on and runs what it holds,
    // until the deadline.
    void stop(QDeadlineTimer deadline)
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        if (!waitForDone(deadline)) {
            std::lock_guard lock(m_mutex);
            qCWarning(systemLog) << m_name << "work still running at exit, closures not started:" << m_closures.size();
        }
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
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_closures;
    quint64 m_handed = 0;
    bool m_stopped = false;
};

std::atomic<Pool *> g_backgroundPool = nullptr;
std::atomic<Pool *> g_userInitiatedPool = nullptr;
std::atomic<Pool *> g_highPriorityPool = nullptr;

template<class Action> void forEachPool(Action action)
{
    for (const std::atomic<Pool *> *pool : { &g_backgroundPool, &g_userInitiatedPool, &g_highPriorityPool }) {
        if (Pool *made = pool->load(std::memory_order_acquire))
            action(*made);
    }
}

// Made on first use and kept for the process; the pools stop with the queues
// when the application object goes.
Pool &makePool(std::atomic<Pool *> &slot, QThread::Priority priority, const char *name)
{
    detail::registerExitStop();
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

Pool &highPriorityPool()
{
    static Pool &pool = makePool(g_highPriorityPool, QThread::HighPriority, "High-priority");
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

quint64 detail::poolClosuresHanded()
{
    quint64 handed = 0;
    forEachPool([&](const Pool &pool) { handed += pool.handed(); });
    return handed;
}

bool detail::waitForPools(QDeadlineTimer deadline)
{
    bool done = true;
    forEachPool([&](Pool &pool) { done = pool.waitForDone(deadline) && done; });
    return done;
}

void detail::stopPools(QDeadlineTimer deadline)
{
    forEachPool([&](Pool &pool) { pool.stop(deadline); });
}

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

void highPriority(std::function<void()> closure)
{
    highPriorityPool().start(std::move(closure));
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
