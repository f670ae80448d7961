#include "User/DevicePlatform.h"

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

} // namespace orvanta
