/*
 * Translates platform families to and from their texts through one table, and derives the family
 * from the kind of device.
 */
#include "Configuration/DevicePlatform.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<DevicePlatform, 3> devicePlatformTable { {
    { DevicePlatform::OSX, u"osx" },
    { DevicePlatform::iOS, u"ios" },
    { DevicePlatform::Unknown, u"unknown" },
} };
// The count is written by hand: a new platform needs a row above and both 3s raised.
static_assert(tableCoversEnumerators(devicePlatformTable, 3));

} // namespace

QString rawValue(DevicePlatform platform)
{
    return tableRawValue(devicePlatformTable, platform, u"unknown");
}

std::optional<DevicePlatform> devicePlatformFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(devicePlatformTable, rawValue);
}

DevicePlatform devicePlatform(DeviceType type)
{
    switch (type) {
    case DeviceType::Desktop:
        return DevicePlatform::OSX;
    case DeviceType::Mobile:
    case DeviceType::Tablet:
        return DevicePlatform::iOS;
    // Listed instead of a default, so that compilers can warn about a kind not handled here.
    case DeviceType::Unknown:
        break;
    }
    return DevicePlatform::Unknown;
}

} // namespace orvanta
