#include "User/DevicePlatform.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<DevicePlatform, 3> table { {
    { DevicePlatform::OSX, u"osx" },
    { DevicePlatform::iOS, u"ios" },
    { DevicePlatform::Unknown, u"unknown" },
} };
static_assert(tableCoversEnumerators(table, 3));

} // namespace

QString rawValue(DevicePlatform platform)
{
    return tableRawValue(table, platform, u"unknown");
}

std::optional<DevicePlatform> devicePlatformFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
