#pragma once

#include "Base/Dispatch/Queue.h"

#include <chrono>

namespace orvanta::test {

// Waits, running the main event loop, until every block submitted to queue
// before the call has run; false if that took longer than the real deadline.
bool drain(Queue queue, std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Waits until the shared analytics worker has posted every usage event it
// holds, so that none is still on its way when a test's service double goes.
bool waitForAnalyticsIdle(std::chrono::milliseconds deadline = std::chrono::seconds(10));

} // namespace orvanta::test
