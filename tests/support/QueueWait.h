#pragma once

#include "support/Wait.h"

#include "Base/Dispatch/Queue.h"

#include <chrono>

namespace orvanta::test {

// Waits, running the main event loop, until every block submitted to queue
// before the call has run. Past the real deadline it fails the running test
// and returns false: a test that went on would advance virtual time past work
// not yet scheduled.
bool drain(Queue queue, std::chrono::milliseconds deadline = eventDeadline);

// Waits until the shared analytics worker has posted every usage event it
// holds, so that none is still on its way when a test's service double goes.
bool waitForAnalyticsIdle(std::chrono::milliseconds deadline = eventDeadline);

} // namespace orvanta::test
