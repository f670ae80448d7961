#include "state/AppGlobals.h"
#include "state/UserDefaults.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Store/CoreDataStackManager.h"
#include "SupportingFiles/SystemLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <mutex>

namespace orvanta::app {

namespace {

std::atomic<QThreadPool *> g_pool = nullptr;

// No pool thread may run while static objects are destroyed: when the
// application object goes, work not yet started is dropped and running work
// is waited for.
void shutdownPool()
{
    QThreadPool *pool = g_pool.load(std::memory_order_acquire);
    pool->clear();
    if (!pool->waitForDone(5000))
        qCWarning(systemLog) << "High-priority background work still running at exit";
}

QThreadPool &pool()
{
    static QThreadPool *created = [] {
        auto *made = new QThreadPool; // kept for the life of the process
        made->setThreadPriority(QThread::HighPriority);
        g_pool.store(made, std::memory_order_release);
        qAddPostRoutine(&shutdownPool);
        return made;
    }();
    return *created;
}

// Closures wait in a queue of our own so the hand-off to the pool thread stays
// visible to thread checkers.
std::mutex g_mutex;
std::deque<std::function<void()>> g_closures;

void runOne()
{
    std::function<void()> closure;
    {
        std::lock_guard lock(g_mutex);
        closure = std::move(g_closures.front());
        g_closures.pop_front();
    }
    closure();
}

} // namespace

QString applicationSupportPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(base + QLatin1Char('/') + CoreDataStackManager::applicationDocumentsDirectoryName())
        + QLatin1Char('/');
}

QString supportAddress()
{
    const QString stored = userDefaults()->value(QStringLiteral("supportAddress")).toString().trimmed();
    return stored.isEmpty() ? QStringLiteral("support@orvanta.invalid") : stored;
}

void main(std::function<void()> closure)
{
    orvanta::main(std::move(closure));
}

void background(std::function<void()> closure)
{
    {
        std::lock_guard lock(g_mutex);
        g_closures.push_back(std::move(closure));
    }
    pool().start(&runOne);
}

void delay(double seconds, std::function<void()> closure)
{
    orvanta::delay(seconds, std::move(closure));
}

} // namespace orvanta::app
