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

QString threadName()
{
    QThread *thread = QThread::currentThread();
    if (!thread->objectName().isEmpty())
        return thread->objectName();
    if (QCoreApplication *app = QCoreApplication::instance(); app && app->thread() == thread)
        return QStringLiteral("main");
    return QStringLiteral("unnamed");
}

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

bool WorkQueue::post(std::function<void()> block, const char *what) const
{
    {
        std::lock_guard lock(m_postLock);
        if (!m_stopped) {
            m_context->post(std::move(block));
            return true;
        }
    }
    qCWarning(systemLog).noquote() << "Queue" << m_label << "has stopped: refused" << what << "from thread"
                                   << threadName();
    return false;
}

void WorkQueue::stop() const
{
    {
        std::lock_guard lock(m_postLock);
        m_stopped = true;
    }
    m_thread->quit();
    // What came behind this block before the refusals began; a synchronous
    // submitter among them is waiting for it.
    while (m_context->runNext()) { }
}

bool WorkQueue::isStopped() const
{
    std::lock_guard lock(m_postLock);
    return m_stopped;
}

bool WorkQueue::async(std::function<void()> block) const
{
    if (isLock()) {
        qCWarning(systemLog).noquote() << "Asynchronous submission to" << m_label << "runs synchronously: it is a lock";
        return sync(block);
    }
    return post(std::move(block), "an asynchronous block");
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

bool WorkQueue::sync(const std::function<void()> &block) const
{
    if (isLock()) {
        if (isCurrent()) {
            // Waiting on itself would never end; run it as part of the block
            // that already holds the lock.
            qCWarning(systemLog).noquote() << "Synchronous submission to" << m_label << "from a block already on it";
            block();
            return true;
        }
        std::unique_lock lock(m_lock, std::try_to_lock);
        if (!lock.owns_lock()) {
            QueueWaits::Blocked blocked(*this);
            lock.lock();
        }
        HeldLock held(this);
        block();
        return true;
    }
    if (isCurrent()) {
        block();
        return true;
    }
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    const bool posted = post(
        [&] {
            block();
            std::lock_guard lock(mutex);
            finished = true;
            done.notify_one();
        },
        "a synchronous block");
    if (!posted)
        return false;
    QueueWaits::Blocked blocked(*this);
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished; });
    return true;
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
