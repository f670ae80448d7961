#include "Configuration/DevicePlatform.h"

namespace orvanta {

QString rawValue(DevicePlatform platform)
{
    switch (platform) {
    case DevicePlatform::OSX:
        return QStringLiteral("osx");
    case DevicePlatform::iOS:
        return QStringLiteral("ios");
    case DevicePlatform::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<DevicePlatform> devicePlatformFromRawValue(QStringView rawValue)
{
    for (DevicePlatform platform : { DevicePlatform::OSX, DevicePlatform::iOS, DevicePlatform::Unknown }) {
        if (orvanta::rawValue(platform) == rawValue)
            return platform;
    }
    return std::nullopt;
}

DevicePlatform devicePlatform(DeviceType type)
{
    switch (type) {
    case DeviceType::Desktop:
        return DevicePlatform::OSX;
    case DeviceType::Mobile:
    case DeviceType::Tablet:
        return DevicePlatform::iOS;
    case DeviceType::Unknown:
        break;
    }
    return DevicePlatform::Unknown;
}

} // namespace orvanta
