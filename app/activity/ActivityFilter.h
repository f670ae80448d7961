#pragma once

#include "Activity/ActivityDataSourceFilter.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace orvanta {

// A choice of the activity feed's filter menu. Its raw value is the title the
// menu and the filter button show.
enum class ActivityFilter { allActivity, read, clicked, downloaded };

QString rawValue(ActivityFilter filter);
// The choice whose raw value is exactly text; none otherwise.
std::optional<ActivityFilter> activityFilterFromRawValue(QStringView text);
// The list's filters of a choice: none for all activity (every kind).
std::vector<ActivityDataSourceFilter> dataSourceFilters(ActivityFilter filter);

} // namespace orvanta
