#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// Which notices of tracked messages being opened or clicked a device gets:
// all of them, the first only, or none.
enum class TrackingNotifications { All, First, None }; // "all", "first", "none"

QString rawValue(TrackingNotifications value);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<TrackingNotifications> trackingNotificationsFromRawValue(QStringView rawValue);

} // namespace orvanta
