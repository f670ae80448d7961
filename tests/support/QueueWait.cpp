/*
 * Waits for background queues to finish their work, by polling a condition through waitFor until
 * the deadline.
 */
#include "support/QueueWait.h"

#include "support/Wait.h"

#include "Reporting/Analytics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace orvanta::test {

bool drain(Queue queue, std::chrono::milliseconds deadline)
{
    // The flag is shared because after a time-out the block may still run once this function has
    // returned.
    auto reached = std::make_shared<std::atomic<bool>>(false);
    queue.queue().async([reached] { reached->store(true); });
    if (waitFor([reached] { return reached->load(); }, deadline))
        return true;
    ADD_FAILURE() << "Queue " << queue.name().toStdString() << " did not run what it held within " << deadline.count()
                  << " ms";
    return false;
}

bool waitForAnalyticsIdle(std::chrono::milliseconds deadline)
{
    return waitFor(
        [] {
            bool idle = false;
            // Both values are read in one block on the queue. An empty backlog alone is not idle,
            // since a post may still be running.
            Queue(Queue::Analytics).queue().sync([&] {
                const Analytics &analytics = Analytics::sharedInstance();
                idle = analytics.pendingCount() == 0 && !analytics.isRunning();
            });
            return idle;
        },
        deadline);
}

} // namespace orvanta::test
