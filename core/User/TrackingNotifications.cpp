#include "User/TrackingNotifications.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<TrackingNotifications, 3> table { {
    { TrackingNotifications::All, u"all" },
    { TrackingNotifications::First, u"first" },
    { TrackingNotifications::None, u"none" },
} };
static_assert(tableCoversEnumerators(table, 3));

} // namespace

QString rawValue(TrackingNotifications value)
{
    return tableRawValue(table, value, u"none");
}

std::optional<TrackingNotifications> trackingNotificationsFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
