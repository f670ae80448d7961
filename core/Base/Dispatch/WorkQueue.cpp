#include "Base/Dispatch/WorkQueue.h"

#include "Base/Dispatch/QueueWaits.h"
#include "Base/Dispatch/ThreadContext.h"

#include "SupportingFiles/SystemLog.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <condition_variable>

namespace orvanta {

namespace {

// The lock queues the calling thread is inside, innermost last.
thread_local const WorkQueue *t_heldLock = nullptr;

struct HeldLock {
    explicit HeldLock(const WorkQueue *queue)
        : previous(t_heldLock)
    {
        t_heldLock = queue;
    }
    ~HeldLock() { t_heldLock = previous; }
    const WorkQueue *previous;
};

} // namespace

WorkQueue::WorkQueue(QString label, bool lock)
    : m_label(std::move(label))
{
    if (lock)
        return;
    m_thread = new QThread; // kept for the life of the process
    m_thread->setObjectName(m_label);
    m_context = new ThreadContext(m_thread); // kept for the life of the process
    m_context->setObjectName(m_label);
    m_thread->start(QThread::LowPriority);
}

void WorkQueue::async(std::function<void()> block) const
{
    if (isLock()) {
        qCWarning(systemLog).noquote() << "Asynchronous submission to" << m_label << "runs synchronously: it is a lock";
        sync(block);
        return;
    }
    m_context->post(std::move(block));
}

CancelHandle WorkQueue::asyncAfter(Duration delay, std::function<void()> block) const
{
    if (isLock()) {
        qCWarning(systemLog).noquote() << "Delayed submission to" << m_label
                                       << "runs on the main thread under the lock";
        return TimeSource::instance().schedule(
            ThreadContext::main(), delay, [this, block = std::move(block)] { sync(block); });
    }
    return TimeSource::instance().schedule(m_context, delay, std::move(block));
}

void WorkQueue::sync(const std::function<void()> &block) const
{
    if (isLock()) {
        if (isCurrent()) {
            // Waiting on itself would never end; run it as part of the block
            // that already holds the lock.
            qCWarning(systemLog).noquote() << "Synchronous submission to" << m_label << "from a block already on it";
            block();
            return;
        }
        std::unique_lock lock(m_lock, std::try_to_lock);
        if (!lock.owns_lock()) {
            QueueWaits::Blocked blocked(*this);
            lock.lock();
        }
        HeldLock held(this);
        block();
        return;
    }
    if (isCurrent()) {
        block();
        return;
    }
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    m_context->post([&] {
        block();
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_one();
    });
    QueueWaits::Blocked blocked(*this);
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished; });
}

bool WorkQueue::isCurrent() const
{
    if (isLock()) {
        // Only the innermost held lock counts; nesting two different lock
        // queues does not occur (there is one).
        return t_heldLock == this;
    }
    return QThread::currentThread() == m_thread;
}

} // namespace orvanta
