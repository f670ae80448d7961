#include "Mail/Providers/ProviderFetchLimit.h"

#include "Base/Network/NetworkStore.h"
#include "Base/Network/Session.h"
#include "KeyValue/KeyValueStore.h"
#include "SupportingFiles/ServerConfig.h"
#include "User/Device.h"
#include "User/User.h"

#include <algorithm>

namespace orvanta {

int ProviderFetchLimit::compute(const Inputs &inputs)
{
    const int configured = std::max(1, inputs.configured);
    const int previous = std::max(1, inputs.previous);
    const bool reachable = inputs.reachability
        && (*inputs.reachability == ReachabilityStatus::reachableViaEthernetOrWiFi
            || *inputs.reachability == ReachabilityStatus::reachableViaCellular);
    const bool mobile
        = reachable && inputs.device && (*inputs.device == DeviceType::Mobile || *inputs.device == DeviceType::Tablet);
    int limit = configured;
    if (mobile) {
        if (*inputs.reachability == ReachabilityStatus::reachableViaCellular)
            limit = std::max(1, limit / 2);
        if (inputs.force)
            return 2;
    } else if (inputs.force) {
        return limit;
    }
    return std::min(limit, 2 * previous);
}

int ProviderFetchLimit::current(Size size, int previous, bool force)
{
    const std::optional<ServerConfig> config = KeyValueStore::sharedInstance().get<ServerConfig>(ServerConfig::key());
    const ServerConfig values = config.value_or(ServerConfig());
    Inputs inputs;
    const qint64 configured = size == Size::google ? values.googleBatchFetchSize : values.microsoftBatchFetchSize;
    inputs.configured = int(std::clamp<qint64>(configured, 0, 1'000'000));
    inputs.previous = previous;
    inputs.force = force;
    if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
        if (const std::shared_ptr<Device> device = user->currentDevice())
            inputs.device = device->type;
    }
    if (const ReachabilityMonitor *monitor = NetworkStore::sharedInstance().reachability())
        inputs.reachability = monitor->status();
    return compute(inputs);
}

} // namespace orvanta
