/*
 * Posts passes and retries to the worker's queue, where the isRunning() check decides whether
 * single() is called.
 */
#include "Base/Runtime/WorkerQueueProtocol.h"

#include "Base/Dispatch/RandomSource.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

std::function<void()> WorkerQueueProtocol::bind(std::function<void(WorkerQueueProtocol &)> block)
{
    // Null when no shared_ptr owns the worker; the block then relies on the raw this.
    std::shared_ptr<WorkerQueueProtocol> self = weak_from_this().lock();
    return [this, self = std::move(self), block = std::move(block)] { block(*this); };
}

void WorkerQueueProtocol::run()
{
    syncQueue().queue().async(bind([](WorkerQueueProtocol &worker) {
        if (!worker.isRunning())
            worker.single();
    }));
}

WorkerQueueProtocol::RetryStep WorkerQueueProtocol::nextRetry(double timeToRetry, double growth)
{
    double next = timeToRetry * growth;
    // A NaN, as from infinity times 0, would pass through std::min and has no valid conversion to
    // quint32.
    if (std::isnan(next))
        next = 0;
    next = std::min(next, maxTimeToRetry);
    const quint32 ceiling = next < 1 ? 0 : quint32(next);
    // From 8 with growth 2, the ceiling is 16 and the wait 0 to 15 seconds.
    return { next, RandomSource::instance().uniform(ceiling) };
}

CancelHandle WorkerQueueProtocol::retryAfterFailure(double &timeToRetry, double growth)
{
    // Left set, the flag would make the retry's run() drop its pass.
    setRunning(false);
    const RetryStep step = nextRetry(timeToRetry, growth);
    timeToRetry = step.timeToRetry;
    return syncQueue().queue().asyncAfter(
        std::chrono::seconds(step.wait), bind([](WorkerQueueProtocol &worker) { worker.run(); }));
}

} // namespace orvanta
