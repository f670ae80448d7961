#pragma once

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/NetworkStoreAction.h"
#include "Base/Network/ReachabilityMonitor.h"
#include "Base/Runtime/Store.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace orvanta {

// The library's one view of whether the service can be reached, from two
// sources: the system's reachability monitor and an explicit probe of the
// service base.
//
// networkReachable() starts true and takes the monitor's view at creation
// without publishing anything. Afterwards it changes only on the main thread:
// on each status the monitor reports (false for not reachable, true for any
// other status) and at the end of each probe; every change publishes
// networkReachable(value) exactly once. Any thread may read it.
//
// checkConnectivity() sends GET probePath (a fresh API, answer on the main
// thread), which the service answers signed in or not, and gives it
// probeTimeout on the time source: success
// makes the flag true even when the monitor disagrees; any failure falls back
// to the monitor (false only when there is one and it says not reachable).
// So without a monitor the flag is true for good.
class NetworkStore : public Store<NetworkStoreAction> {
public:
    static constexpr Duration probeTimeout = std::chrono::seconds(5);
    static constexpr const char *probePath = "v1/ping";

    // Made on first use over the system's monitor (or none where no backend
    // exists) and kept for the life of the process.
    static NetworkStore &sharedInstance();

    // A store over monitor, or over none. Destroy it on the main thread.
    explicit NetworkStore(std::unique_ptr<ReachabilityMonitor> monitor);
    ~NetworkStore() override;

    bool networkReachable() const { return m_networkReachable.load(std::memory_order_acquire); }
    // The monitor, or null when there is none.
    const ReachabilityMonitor *reachability() const { return m_reachability.get(); }

    // Starts one probe and returns at once; probes are independent.
    void checkConnectivity();

private:
    // On the main thread.
    void setReachableStatus(bool ok);
    bool monitorSaysReachable() const;

    std::atomic<bool> m_networkReachable = true;
    std::unique_ptr<ReachabilityMonitor> m_reachability;
    // Callbacks hold it weakly: a store gone away is left alone.
    std::shared_ptr<NetworkStore *> m_self;
};

} // namespace orvanta
