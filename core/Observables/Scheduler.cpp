/*
 * Runs actions on the main thread, a named queue or a thread pool, now or after a delay. One class
 * serves all three: a set m_pool means a pool, otherwise a set m_queue means that queue, and
 * neither means the main thread. Main-thread work goes through a process-wide counter that decides
 * between running inline and posting.
 */
#include "Observables/Scheduler.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Dispatch/ThreadContext.h"

#include "SupportingFiles/SystemLog.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace orvanta {

namespace {

// Actions the main scheduler has posted and not yet run (or is running
// inline). While it is not zero, a new action is posted behind them.
std::atomic<int> g_mainEnqueued = 0;

} // namespace

// False on every thread while no application object exists.
bool isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

Scheduler::Scheduler(const WorkQueue *queue, QString name, std::optional<Priority> pool)
    : m_queue(queue)
    , m_name(std::move(name))
    , m_pool(pool)
{
}

Scheduler Scheduler::concurrent(Priority priority)
{
    return Scheduler(nullptr,
        priority == Priority::background ? QStringLiteral("background") : QStringLiteral("userInitiated"), priority);
}

Scheduler Scheduler::main()
{
    return Scheduler(nullptr, QStringLiteral("main"));
}

// Keeps only a pointer to the queue, which must outlive the scheduler and its copies.
Scheduler Scheduler::serial(Queue queue)
{
    return Scheduler(&queue.queue(), queue.name());
}

QString Scheduler::name() const
{
    return m_name;
}

bool Scheduler::isCurrent() const
{
    if (m_pool)
        return *m_pool == Priority::background ? isOnBackgroundPool() : isOnUserInitiatedPool();
    return m_queue ? m_queue->isCurrent() : isMainThread();
}

void Scheduler::schedule(std::function<void()> action) const
{
    if (m_pool) {
        if (*m_pool == Priority::background)
            background(std::move(action));
        else
            userInitiated(std::move(action));
        return;
    }
    if (m_queue) {
        m_queue->async(std::move(action));
        return;
    }
    // Counting first makes nested calls queue up: an action running inline holds the count at 1,
    // so one it schedules sees 1 and is posted to run after it.
    const int before = g_mainEnqueued.fetch_add(1, std::memory_order_acq_rel);
    if (before == 0 && isMainThread()) {
        action();
        g_mainEnqueued.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    ThreadContext *main = ThreadContext::main();
    if (!main) {
        // Takes back the count for the dropped action; otherwise later actions would never run
        // inline again.
        g_mainEnqueued.fetch_sub(1, std::memory_order_acq_rel);
        qCCritical(systemLog) << "No application object: work for the main thread cannot run";
        return;
    }
    main->post([action = std::move(action)] {
        action();
        g_mainEnqueued.fetch_sub(1, std::memory_order_acq_rel);
    });
}

Disposable Scheduler::scheduleAfter(Duration delay, std::function<void()> action) const
{
    if (m_queue)
        return Disposable::cancelling(m_queue->asyncAfter(delay, std::move(action)));
    ThreadContext *main = ThreadContext::main();
    if (!main) {
        qCCritical(systemLog) << "No application object: work for the main thread cannot run";
        return {};
    }
    if (m_pool) {
        // The returned handle cancels the timer only. Once it has fired, the action belongs to the
        // pool.
        return Disposable::cancelling(TimeSource::instance().schedule(
            main, delay, [pool = *this, action = std::move(action)]() mutable { pool.schedule(std::move(action)); }));
    }
    return Disposable::cancelling(TimeSource::instance().schedule(main, delay, std::move(action)));
}

} // namespace orvanta
