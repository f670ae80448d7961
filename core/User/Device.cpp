#include "User/Device.h"

#include "Configuration/CoreManager.h"

#include <mutex>

namespace orvanta {

Device::Device(DeviceType deviceType, QString identifier)
    : type(deviceType)
    , deviceId(std::move(identifier))
{
    switch (type) {
    case DeviceType::Desktop:
        platform = DevicePlatform::OSX;
        break;
    case DeviceType::Mobile:
    case DeviceType::Tablet:
        platform = DevicePlatform::iOS;
        break;
    case DeviceType::Unknown:
        platform = DevicePlatform::Unknown;
        break;
    }
}

std::shared_ptr<Device> Device::currentDevice()
{
    struct Cached {
        std::mutex mutex;
        std::shared_ptr<Device> device;
    };
    static auto *cached = new Cached; // lives as long as the process
    std::lock_guard lock(cached->mutex);
    if (!cached->device) {
        const std::shared_ptr<CoreConfiguration> configuration = CoreManager::sharedConfiguration();
        cached->device = std::shared_ptr<Device>(new Device(configuration->deviceType(), configuration->deviceId()));
    }
    return cached->device;
}

} // namespace orvanta
