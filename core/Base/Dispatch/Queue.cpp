#include "Base/Dispatch/Queue.h"

#include "Base/Dispatch/PoolStop.h"
#include "Base/Dispatch/ThreadContext.h"

#include "SupportingFiles/SystemLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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

// Told when a queue's thread has destroyed its thread-local objects (the
// SQLite connections among them), which happens after QThread::wait() has
// returned.
struct ThreadEnd {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;

    // Made by the queue's first block, before any other block runs there, so
    // destroyed after every thread-local object its blocks made: they go in
    // the reverse order of their making.
    struct Notice {
        ThreadEnd *end = nullptr;

        ~Notice()
        {
            if (!end)
                return;
            std::lock_guard lock(end->mutex);
            end->ended = true;
            end->changed.notify_all();
        }
    };

    bool wait(QDeadlineTimer deadline)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, deadline.remainingTimeAsDuration(), [this] { return ended; });
    }
};

// Set before the queue is published in g_queues; kept for the life of the
// process, like the queues.
std::array<ThreadEnd *, Queue::count> g_threadEnds = {};

} // namespace

WorkQueue &Queue::queue() const
{
    std::atomic<WorkQueue *> &slot = g_queues[m_case];
    if (WorkQueue *queue = slot.load(std::memory_order_acquire))
        return *queue;
    std::lock_guard lock(g_creation);
    if (WorkQueue *queue = slot.load(std::memory_order_relaxed))
        return *queue;
    detail::registerExitStop();
    auto *queue = new WorkQueue(label(), m_case == Lock); // kept for the life of the process
    if (!queue->isLock()) {
        auto *end = new ThreadEnd;
        g_threadEnds[m_case] = end;
        queue->context()->post([end] {
            thread_local ThreadEnd::Notice notice;
            notice.end = end;
        });
    }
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

namespace {

using Clock = std::chrono::steady_clock;

// The stop of the queue threads and the pools at exit. Queues only hand each
// other work through their contexts, so the queues are settled once every
// queue has run what it held without anything being posted behind, and the
// pools are idle without having been handed more: the stop posts a marker to
// every queue, waits for all of them and then for the pools, and goes round
// again while blocks handed work on (or started a queue). Then each loop is
// told to end behind what it holds, all first, then all waited for, and the
// pools stop.
class QueueStop {
public:
    QueueStop(std::chrono::milliseconds cap, std::function<void(const WorkQueue &)> stop)
        : m_stop(std::move(stop))
        , m_end(Clock::now() + cap)
        // The loops need a moment to end once told: the rounds leave them the
        // last tenth of the time.
        , m_roundsEnd(m_end - std::min<std::chrono::milliseconds>(cap / 10, std::chrono::milliseconds(500)))
    {
        for (auto &own : m_own)
            own = std::make_shared<std::atomic<int>>(0);
    }

    void run()
    {
        while (runRound() == Round::HandedOn) { }
        const std::vector<Queue> queues = started();
        for (Queue queue : queues)
            // By value: a queue stuck past the cap runs it after the stop has gone.
            post(queue, [stop = m_stop, &work = queue.queue()] { stop(work); });
        for (Queue queue : queues) {
            WorkQueue &work = queue.queue();
            const QDeadlineTimer deadline(m_end, Qt::PreciseTimer);
            const bool ended = work.thread()->wait(deadline) && g_threadEnds[queue.value()]->wait(deadline);
            const int left = work.context()->waitingCount() - m_own[queue.value()]->load();
            if (!ended)
                qCWarning(systemLog).noquote() << "Queue" << work.label() << "still busy at exit, blocks left:" << left;
            else if (left > 0)
                qCWarning(systemLog).noquote() << "Queue" << work.label() << "ended at exit, blocks left:" << left;
        }
        detail::stopPools(QDeadlineTimer(m_end, Qt::PreciseTimer));
    }

private:
    enum class Round { Settled, HandedOn, TimedOut };

    struct Countdown {
        std::mutex mutex;
        std::condition_variable done;
        std::size_t left = 0;
    };

    static std::vector<Queue> started()
    {
        std::vector<Queue> queues;
        for (int i = 0; i < Queue::count; ++i) {
            WorkQueue *queue = g_queues[i].load(std::memory_order_acquire);
            if (queue && !queue->isLock())
                queues.emplace_back(Queue::Case(i));
        }
        return queues;
    }

    // Posts a block of the stop's own, which is not counted among the blocks
    // a queue leaves.
    quint64 post(Queue queue, std::function<void()> block)
    {
        const std::shared_ptr<std::atomic<int>> &own = m_own[queue.value()];
        ++*own;
        return queue.queue().context()->post([own, block = std::move(block)] {
            --*own;
            block();
        });
    }

    Round runRound()
    {
        const quint64 handedToPools = detail::poolClosuresHanded();
        const std::vector<Queue> queues = started();
        auto countdown = std::make_shared<Countdown>();
        countdown->left = queues.size();
        std::vector<quint64> markers;
        for (Queue queue : queues) {
            markers.push_back(post(queue, [countdown] {
                std::lock_guard lock(countdown->mutex);
                if (--countdown->left == 0)
                    countdown->done.notify_all();
            }));
        }
        {
            std::unique_lock lock(countdown->mutex);
            if (!countdown->done.wait_until(lock, m_roundsEnd, [&] { return countdown->left == 0; }))
                return Round::TimedOut;
        }
        if (!detail::waitForPools(QDeadlineTimer(m_roundsEnd, Qt::PreciseTimer)))
            return Round::TimedOut;
        if (detail::poolClosuresHanded() != handedToPools)
            return Round::HandedOn;
        for (std::size_t i = 0; i < queues.size(); ++i) {
            if (queues[i].queue().context()->postedCount() != markers[i])
                return Round::HandedOn;
        }
        return started().size() == queues.size() ? Round::Settled : Round::HandedOn;
    }

    const std::function<void(const WorkQueue &)> m_stop;
    const Clock::time_point m_end;
    const Clock::time_point m_roundsEnd;
    std::array<std::shared_ptr<std::atomic<int>>, Queue::count> m_own;
};

std::atomic<bool> g_stopped = false;

} // namespace

void Queue::stopAll(std::chrono::milliseconds cap)
{
    if (g_stopped.exchange(true))
        return;
    QueueStop(cap, [](const WorkQueue &queue) { queue.stop(); }).run();
}

void detail::registerExitStop()
{
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine([] { Queue::stopAll(); }); });
}

void assertOnQueue(Queue queue)
{
    if (!queue.queue().isCurrent())
        qCCritical(systemLog).noquote() << "Called off its queue: expected" << queue.label();
}

} // namespace orvanta
