/*
 * Translates kinds of device to and from their texts through one table, so both directions share
 * the same spellings.
 */
#include "Configuration/DeviceType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<DeviceType, 4> deviceTypeTable { {
    { DeviceType::Mobile, u"mobile" },
    { DeviceType::Tablet, u"tablet" },
    { DeviceType::Desktop, u"desktop" },
    { DeviceType::Unknown, u"unknown" },
} };
// A new kind needs a row above and both 4s raised.
static_assert(tableCoversEnumerators(deviceTypeTable, 4));

} // namespace

QString rawValue(DeviceType type)
{
    return tableRawValue(deviceTypeTable, type, u"unknown");
}

std::optional<DeviceType> deviceTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(deviceTypeTable, rawValue);
}

} // namespace orvanta
