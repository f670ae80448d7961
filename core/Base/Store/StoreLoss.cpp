/*
 * Passes each loss to the installed listener, or queues it until listen installs one; one mutex
 * guards both, so a loss is not stranded between the two calls.
 */
#include "Base/Store/StoreLoss.h"

#include <mutex>
#include <vector>

namespace orvanta {

namespace {

struct StoreLossRelay {
    std::mutex mutex;
    std::function<void(const StoreLoss &)> listener;
    std::vector<StoreLoss> waiting;
};

StoreLossRelay &storeLossRelay()
{
    static auto *instance = new StoreLossRelay; // lives as long as the process
    return *instance;
}

} // namespace

std::optional<qint64> StoreLoss::lost() const
{
    if (!recorded)
        return std::nullopt;
    // With 5 recorded and 3 kept this gives 2; with 3 recorded and 5 kept, 0.
    return *recorded > kept ? *recorded - kept : 0;
}

void StoreLossReports::report(const StoreLoss &loss)
{
    StoreLossRelay &all = storeLossRelay();
    std::function<void(const StoreLoss &)> listener;
    {
        std::lock_guard lock(all.mutex);
        if (!all.listener) {
            all.waiting.push_back(loss);
            return;
        }
        // Copied so that it runs outside the lock: a listener that itself calls report would
        // otherwise deadlock.
        listener = all.listener;
    }
    listener(loss);
}

void StoreLossReports::listen(std::function<void(const StoreLoss &)> listener)
{
    StoreLossRelay &all = storeLossRelay();
    std::vector<StoreLoss> waiting;
    {
        std::lock_guard lock(all.mutex);
        all.listener = listener;
        // An empty listener leaves the queue as it is.
        if (listener)
            waiting.swap(all.waiting);
    }
    for (const StoreLoss &loss : waiting)
        listener(loss);
}

} // namespace orvanta
