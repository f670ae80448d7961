#pragma once

#include "Base/Network/ReachabilityMonitor.h"
#include "Configuration/DeviceType.h"

#include <optional>

namespace orvanta {

// How many threads one pass of a mail provider hands to its batch. A phone
// or tablet on the network starts at 2 and doubles after each successful
// batch up to the configured size (half of it, at least 1, over a cellular
// connection); any other computer takes the configured size from the start,
// and after a batch never more than twice the previous limit.
struct ProviderFetchLimit {
    // The configured batch size that applies.
    enum class Size { google, microsoft };

    struct Inputs {
        // Below 1 counts as 1 (0 would read every unresolved thread).
        int configured = 20;
        int previous = 20;
        // At construction rather than after a batch.
        bool force = false;
        // The signed-in user's device, when there is one.
        std::optional<DeviceType> device;
        // None without a reachability monitor.
        std::optional<ReachabilityStatus> reachability;
    };

    static int compute(const Inputs &inputs);

    // With the inputs of now: the server configuration under "server-config"
    // (not stale; 20 without one), this computer's device among the
    // signed-in user's devices and NetworkStore's reachability.
    static int current(Size size, int previous, bool force);
};

} // namespace orvanta
