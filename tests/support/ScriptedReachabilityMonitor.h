#pragma once

#include "Base/Network/ReachabilityMonitor.h"

#include <atomic>
#include <functional>

namespace orvanta::test {

// Stands in for the operating system's view of the network: the test says
// what it reports. Give it to a NetworkStore of the test's own.
class ScriptedReachabilityMonitor final : public ReachabilityMonitor {
public:
    explicit ScriptedReachabilityMonitor(ReachabilityStatus initial = ReachabilityStatus::reachableViaEthernetOrWiFi)
        : m_status(initial)
    {
    }

    ReachabilityStatus status() const override { return m_status; }
    void setStatusCallback(std::function<void(ReachabilityStatus)> callback) override
    {
        m_callback = std::move(callback);
    }
    void startListening() override { }

    // A report, delivered as the system's would be: call it on the main thread.
    void report(ReachabilityStatus status)
    {
        m_status = status;
        if (m_callback)
            m_callback(status);
    }

private:
    std::atomic<ReachabilityStatus> m_status;
    std::function<void(ReachabilityStatus)> m_callback;
};

} // namespace orvanta::test
