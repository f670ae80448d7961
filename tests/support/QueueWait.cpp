#include "support/QueueWait.h"

#include "support/Wait.h"

#include "Reporting/Analytics.h"

#include <atomic>
#include <memory>

namespace orvanta::test {

bool drain(Queue queue, std::chrono::milliseconds deadline)
{
    auto reached = std::make_shared<std::atomic<bool>>(false);
    queue.queue().async([reached] { reached->store(true); });
    return waitFor([reached] { return reached->load(); }, deadline);
}

bool waitForAnalyticsIdle(std::chrono::milliseconds deadline)
{
    return waitFor(
        [] {
            bool idle = false;
            Queue(Queue::Analytics).queue().sync([&] {
                const Analytics &analytics = Analytics::sharedInstance();
                idle = analytics.pendingCount() == 0 && !analytics.isRunning();
            });
            return idle;
        },
        deadline);
}

} // namespace orvanta::test
