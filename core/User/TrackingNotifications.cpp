#include "User/TrackingNotifications.h"

namespace orvanta {

QString rawValue(TrackingNotifications value)
{
    switch (value) {
    case TrackingNotifications::All:
        return QStringLiteral("all");
    case TrackingNotifications::First:
        return QStringLiteral("first");
    case TrackingNotifications::None:
        break;
    }
    return QStringLiteral("none");
}

std::optional<TrackingNotifications> trackingNotificationsFromRawValue(QStringView rawValue)
{
    for (TrackingNotifications value :
        { TrackingNotifications::All, TrackingNotifications::First, TrackingNotifications::None }) {
        if (orvanta::rawValue(value) == rawValue)
            return value;
    }
    return std::nullopt;
}

} // namespace orvanta
