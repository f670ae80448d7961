#include "Base/Dispatch.h"

#include "Base/TimeSource.h"
#include "SupportingFiles/SystemLog.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>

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

QObject *mainContext()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        qCCritical(systemLog) << "No application object: work for the main thread cannot run";
    return app;
}

} // namespace

void main(std::function<void()> closure)
{
    if (QObject *context = mainContext())
        QMetaObject::invokeMethod(context, std::move(closure), Qt::QueuedConnection);
}

void background(std::function<void()> closure)
{
    backgroundPool().start(std::move(closure));
}

void delay(double seconds, std::function<void()> closure)
{
    if (QObject *context = mainContext())
        TimeSource::instance().schedule(context, durationFromSeconds(seconds), std::move(closure));
}

} // namespace orvanta
