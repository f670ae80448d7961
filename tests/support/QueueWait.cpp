#include "support/QueueWait.h"

#include "support/Wait.h"

#include <atomic>
#include <memory>

namespace orvanta::test {

bool drain(Queue queue, std::chrono::milliseconds deadline)
{
    auto reached = std::make_shared<std::atomic<bool>>(false);
    queue.queue().async([reached] { reached->store(true); });
    return waitFor([reached] { return reached->load(); }, deadline);
}

} // namespace orvanta::test
