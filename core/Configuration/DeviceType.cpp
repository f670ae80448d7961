#include "Configuration/DeviceType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<DeviceType, 4> table { {
    { DeviceType::Mobile, u"mobile" },
    { DeviceType::Tablet, u"tablet" },
    { DeviceType::Desktop, u"desktop" },
    { DeviceType::Unknown, u"unknown" },
} };
static_assert(tableCoversEnumerators(table, 4));

} // namespace

QString rawValue(DeviceType type)
{
    return tableRawValue(table, type, u"unknown");
}

std::optional<DeviceType> deviceTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
