#include "Base/Network/MachineReachability.h"

#include <mutex>
#include <utility>

namespace orvanta {

namespace {

// Made at first use: the composition installs the system's source while the
// library loads, in an order no other file controls.
struct Sources {
    std::mutex mutex;
    ReachabilitySource system;
    ReachabilitySource replacement;
};

Sources &sources()
{
    static Sources *const made = new Sources();
    return *made;
}

} // namespace

ReachabilityStatus machineReachability()
{
    ReachabilitySource source;
    {
        Sources &all = sources();
        std::lock_guard lock(all.mutex);
        source = all.replacement ? all.replacement : all.system;
    }
    return source ? source() : ReachabilityStatus::unknown;
}

void installSystemReachability(ReachabilitySource source)
{
    Sources &all = sources();
    std::lock_guard lock(all.mutex);
    all.system = std::move(source);
}

ReachabilitySource replaceReachabilitySource(ReachabilitySource source)
{
    Sources &all = sources();
    std::lock_guard lock(all.mutex);
    return std::exchange(all.replacement, std::move(source));
}

} // namespace orvanta
