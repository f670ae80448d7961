#pragma once

#include "Base/Network/MachineReachability.h"

#include <atomic>
#include <memory>

namespace orvanta::test {

// What the machine's reachability reads while it lives, in place of the
// source before it, which it puts back when it goes. Every test process
// starts with unknown (TestMain), so that no test follows the network of the
// machine it runs on.
class ScriptedMachineReachability {
public:
    explicit ScriptedMachineReachability(ReachabilityStatus status)
        : m_status(std::make_shared<std::atomic<ReachabilityStatus>>(status))
    {
        m_previous = replaceReachabilitySource([status = m_status] { return status->load(); });
    }
    ~ScriptedMachineReachability() { replaceReachabilitySource(std::move(m_previous)); }
    ScriptedMachineReachability(const ScriptedMachineReachability &) = delete;
    ScriptedMachineReachability &operator=(const ScriptedMachineReachability &) = delete;

    void set(ReachabilityStatus status) { m_status->store(status); }

private:
    std::shared_ptr<std::atomic<ReachabilityStatus>> m_status;
    ReachabilitySource m_previous;
};

} // namespace orvanta::test
