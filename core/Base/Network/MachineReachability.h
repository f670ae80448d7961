#pragma once

#include "Base/Network/ReachabilityMonitor.h"

#include <functional>

namespace orvanta {

// Where the machine's reachability is read when a failed request needs it:
// a host lookup or a connection that fails while the machine is not
// reachable at all means offline (NetworkError::fromReplyError()).
using ReachabilitySource = std::function<ReachabilityStatus()>;

// What the source in place says now; any thread. Unknown while there is
// none.
ReachabilityStatus machineReachability();

// The system's source, installed by the library's composition at load: the
// shared NetworkStore's monitor of the system's network information (over
// its default backend or one that reports reachability), unknown where no
// backend loads and until the main thread has loaded one.
void installSystemReachability(ReachabilitySource source);

// Puts source in place of the system's (an empty one: the system's again)
// and returns the one it replaces (empty for the system's), for tests.
ReachabilitySource replaceReachabilitySource(ReachabilitySource source);

} // namespace orvanta
