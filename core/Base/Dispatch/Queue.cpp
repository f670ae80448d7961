#include "Base/Dispatch/Queue.h"

#include "SupportingFiles/SystemLog.h"

#include <QCoreApplication>

#include <array>
#include <atomic>
#include <mutex>

namespace orvanta {

namespace {

struct CaseInfo {
    const char *rawValue;
    const char *label;
    const char *name;
};

constexpr std::array<CaseInfo, Queue::count> cases = { {
    { "mailSearch", "mailSearch", "mailSearchSerial" },
    { "contact", "contactSync", "contactSerial" },
    { "history", "historySync", "historySerial" },
    { "sync", "sync", "syncSerialQueue" },
    { "mailSync", "mailSync", "mailSyncSerial" },
    { "commit", "commitSync", "commitSerial" },
    { "analytics", "analyticsSync", "analyticsSerial" },
    { "tabs", "tabs", "tabsSerial" },
    { "lock", "lock", "lockQueue" },
} };

constexpr const char *labelPrefix = "org.orvanta.";

std::array<std::atomic<WorkQueue *>, Queue::count> g_queues = {};
std::mutex g_creation;

} // namespace

// Stops the queue threads when the application object goes away, so that no
// queue thread is still running while the process's static objects are
// destroyed. Work still queued then is abandoned.
struct QueueShutdown {
    static void run()
    {
        for (auto &slot : g_queues) {
            if (WorkQueue *queue = slot.load(std::memory_order_acquire))
                queue->stop();
        }
    }
};

WorkQueue &Queue::queue() const
{
    std::atomic<WorkQueue *> &slot = g_queues[m_case];
    if (WorkQueue *queue = slot.load(std::memory_order_acquire))
        return *queue;
    std::lock_guard lock(g_creation);
    if (WorkQueue *queue = slot.load(std::memory_order_relaxed))
        return *queue;
    static std::once_flag shutdownRegistered;
    std::call_once(shutdownRegistered, [] { qAddPostRoutine(&QueueShutdown::run); });
    auto *queue = new WorkQueue(label(), m_case == Lock); // kept for the life of the process
    slot.store(queue, std::memory_order_release);
    return *queue;
}

QString Queue::name() const
{
    return QString::fromLatin1(cases[m_case].name);
}

QString Queue::rawValue() const
{
    return QString::fromLatin1(cases[m_case].rawValue);
}

QString Queue::label() const
{
    return QString::fromLatin1(labelPrefix) + QString::fromLatin1(cases[m_case].label);
}

std::optional<Queue> Queue::fromRawValue(QStringView rawValue)
{
    for (int i = 0; i < count; ++i) {
        if (rawValue == QLatin1String(cases[i].rawValue))
            return Queue(Case(i));
    }
    return std::nullopt;
}

void assertOnQueue(Queue queue)
{
    if (!queue.queue().isCurrent())
        qCCritical(systemLog).noquote() << "Called off its queue: expected" << queue.label();
}

} // namespace orvanta
