#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// A kind of activity the feed can be narrowed to. Its raw value is the
// stored type it admits ("read" for open), so no filter admits unknown.
enum class ActivityDataSourceFilter { open, link, attachment };

QString rawValue(ActivityDataSourceFilter filter);
// The filter whose raw value is exactly text; none otherwise.
std::optional<ActivityDataSourceFilter> activityDataSourceFilterFromRawValue(QStringView text);

} // namespace orvanta
