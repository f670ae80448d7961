#include "Base/Dispatch/ThreadContext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <atomic>

namespace orvanta {

namespace {

const QEvent::Type runBlockEvent = QEvent::Type(QEvent::registerEventType());

} // namespace

ThreadContext *ThreadContext::main()
{
    static std::atomic<ThreadContext *> context = nullptr;
    static std::mutex creation;
    if (ThreadContext *made = context.load(std::memory_order_acquire))
        return made;
    std::lock_guard lock(creation);
    if (ThreadContext *made = context.load(std::memory_order_relaxed))
        return made;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    auto *made = new ThreadContext(app->thread()); // kept for the life of the process
    context.store(made, std::memory_order_release);
    return made;
}

ThreadContext::ThreadContext(QThread *thread)
{
    moveToThread(thread);
}

quint64 ThreadContext::post(std::function<void()> block)
{
    quint64 number = 0;
    {
        std::lock_guard lock(m_mutex);
        m_blocks.push_back(std::move(block));
        number = ++m_posted;
    }
    // One event per block, so that blocks keep their place among the
    // thread's other events.
    QCoreApplication::postEvent(this, new QEvent(runBlockEvent));
    return number;
}

quint64 ThreadContext::postedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_posted;
}

int ThreadContext::waitingCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_blocks.size());
}

bool ThreadContext::runNext()
{
    std::function<void()> block;
    {
        std::lock_guard lock(m_mutex);
        if (m_blocks.empty())
            return false;
        block = std::move(m_blocks.front());
        m_blocks.pop_front();
    }
    block();
    return true;
}

bool ThreadContext::event(QEvent *event)
{
    if (event->type() != runBlockEvent)
        return QObject::event(event);
    // A block run early by runNext() leaves its event with nothing to do.
    runNext();
    return true;
}

} // namespace orvanta
