/*
 * Keeps one table, under one mutex, of the threads blocked on a queue and of those waiting for
 * other threads. A Blocked object enters its thread and notifies the waiters, which ask busy()
 * again and look up the threads it names. A wait ends when busy() names none, or when one is
 * blocked on a queue the waiter itself occupies.
 */
#include "Base/Dispatch/QueueWaits.h"

#include "Base/Dispatch/WorkQueue.h"

#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace orvanta {

namespace {

struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::unordered_map<std::thread::id, const WorkQueue *> blocked; // a thread blocks on one queue at a time
    std::unordered_set<std::thread::id> waiting; // threads in waitUnlessWaitedOn
};

Registry &registry()
{
    static auto *const instance = new Registry; // kept: queue threads use it until the process ends
    return *instance;
}

} // namespace

QueueWaits::Blocked::Blocked(const WorkQueue &queue)
{
    Registry &shared = registry();
    {
        std::lock_guard lock(shared.mutex);
        shared.blocked[std::this_thread::get_id()] = &queue;
    }
    // A new entry may close a circle around a thread already waiting, so waiters must look again;
    // removing one cannot, so the destructor notifies nobody.
    shared.changed.notify_all();
}

QueueWaits::Blocked::~Blocked()
{
    Registry &shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.blocked.erase(std::this_thread::get_id());
}

bool QueueWaits::waitUnlessWaitedOn(const std::function<std::vector<std::thread::id>()> &busy)
{
    Registry &shared = registry();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(shared.mutex);
    const auto ends = [&](bool finished) {
        shared.waiting.erase(self);
        return finished;
    };
    for (;;) {
        const std::vector<std::thread::id> threads = busy();
        if (threads.empty())
            return ends(true);
        for (const std::thread::id thread : threads) {
            const auto found = shared.blocked.find(thread);
            // isCurrent() answers for the waiting thread: if that runs Sync and a named thread is
            // blocked on Sync, neither could go on.
            if (found != shared.blocked.end() && found->second->isCurrent())
                return ends(false);
        }
        // Entered under the lock that wait() releases, so isWaiting() cannot report the thread
        // before its wait has begun.
        shared.waiting.insert(self);
        shared.changed.wait(lock);
    }
}

bool QueueWaits::isWaiting(std::thread::id thread)
{
    Registry &shared = registry();
    std::lock_guard lock(shared.mutex);
    return shared.waiting.contains(thread);
}

void QueueWaits::wake()
{
    Registry &shared = registry();
    {
        // Taken once so that a waiter between asking busy() and waiting
        // cannot miss the notice.
        std::lock_guard lock(shared.mutex);
    }
    shared.changed.notify_all();
}

} // namespace orvanta
