#include "Configuration/DeviceType.h"

namespace orvanta {

QString rawValue(DeviceType type)
{
    switch (type) {
    case DeviceType::Mobile:
        return QStringLiteral("mobile");
    case DeviceType::Tablet:
        return QStringLiteral("tablet");
    case DeviceType::Desktop:
        return QStringLiteral("desktop");
    case DeviceType::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<DeviceType> deviceTypeFromRawValue(QStringView rawValue)
{
    for (DeviceType type : { DeviceType::Mobile, DeviceType::Tablet, DeviceType::Desktop, DeviceType::Unknown }) {
        if (orvanta::rawValue(type) == rawValue)
            return type;
    }
    return std::nullopt;
}

} // namespace orvanta
