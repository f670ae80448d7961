#pragma once

#include <functional>

namespace orvanta {

// What the operating system says of the network's reachability.
enum class ReachabilityStatus {
    reachableViaEthernetOrWiFi,
    reachableViaCellular,
    notReachable,
    unknown,
};

// A monitor of the network's reachability, read by NetworkStore and, for
// sizing their fetches, by the mail providers. The status may be read from
// any thread; the callback runs on the main thread, for every status the
// monitor reports once it listens.
class ReachabilityMonitor {
public:
    virtual ~ReachabilityMonitor() = default;

    virtual ReachabilityStatus status() const = 0;
    // Set before startListening().
    virtual void setStatusCallback(std::function<void(ReachabilityStatus)> callback) = 0;
    virtual void startListening() = 0;
};

} // namespace orvanta
