#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// What a recipient did with a tracked message; the raw value is the wire and
// stored name.
enum class ActivityType { link, attachment, read, unknown };

QString rawValue(ActivityType type);
// The case whose raw value is exactly text (case matters); none otherwise.
std::optional<ActivityType> activityTypeFromRawValue(QStringView text);

} // namespace orvanta
