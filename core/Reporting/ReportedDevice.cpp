/*
 * Builds the device description once, from the configured device type, in a static whose
 * initialisation C++ makes thread-safe; later configuration changes do not alter it.
 */
#include "Reporting/ReportedDevice.h"

#include "Configuration/CoreManager.h"
#include "Configuration/DevicePlatform.h"

namespace orvanta {

const ReportedDevice &ReportedDevice::current()
{
    static const ReportedDevice device = [] {
        const DeviceType type = CoreManager::sharedConfiguration()->deviceType();
        return ReportedDevice { rawValue(devicePlatform(type)), rawValue(type), deviceRecordVersion };
    }();
    return device;
}

} // namespace orvanta
