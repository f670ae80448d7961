/*
 * Converts the choice of tracking notices to and from its wire text by a constant table, with
 * "none" passed as the fallback when writing.
 */
#include "User/TrackingNotifications.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

// These rows give no display name, as no function here asks for one.
constexpr EnumTable<TrackingNotifications, 3> trackingNotificationsTable { {
    { TrackingNotifications::All, u"all" },
    { TrackingNotifications::First, u"first" },
    { TrackingNotifications::None, u"none" },
} };
static_assert(tableCoversEnumerators(trackingNotificationsTable, 3));

} // namespace

QString rawValue(TrackingNotifications value)
{
    return tableRawValue(trackingNotificationsTable, value, u"none");
}

std::optional<TrackingNotifications> trackingNotificationsFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(trackingNotificationsTable, rawValue);
}

} // namespace orvanta
