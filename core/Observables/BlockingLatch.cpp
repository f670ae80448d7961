#include "Observables/BlockingLatch.h"

#include "Observables/Scheduler.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace orvanta::detail {

// The flag is set under the lock before anyone is woken, so a woken waiter finds it set. It is not
// reset, so later waits return true at once.
void BlockingLatch::signal()
{
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
    }
    m_condition.notify_all();
    // The condition variable can't reach a main thread that sleeps in its event loop, so its
    // dispatcher is woken as well.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(app->thread()))
            dispatcher->wakeUp();
    }
}

bool BlockingLatch::wait(std::chrono::milliseconds deadline)
{
    if (!isMainThread()) {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, deadline, [this] { return m_signalled; });
    }
    // A real-time guard against a stream that never ends, not a delay of the
    // library: it deliberately bypasses the time source.
    const QDeadlineTimer expiry(deadline);
    // Without a timer, WaitForMoreEvents could sleep past the deadline when no other event
    // arrives.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(deadline);
    while (true) {
        {
            // Checked before the expiry, so a signal that is already there wins even with a zero
            // deadline.
            std::lock_guard lock(m_mutex);
            if (m_signalled)
                return true;
        }
        if (expiry.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace orvanta::detail
