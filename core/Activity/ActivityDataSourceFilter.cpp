/*
 * Turns filters into stored type texts and back through one table, so the two directions cannot
 * drift apart.
 */
#include "Activity/ActivityDataSourceFilter.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ActivityDataSourceFilter, 3> activityFilterTable { {
    { ActivityDataSourceFilter::open, u"read" },
    { ActivityDataSourceFilter::link, u"link" },
    { ActivityDataSourceFilter::attachment, u"attachment" },
} };
// A new enumerator needs its own row and a higher count in both places.
static_assert(tableCoversEnumerators(activityFilterTable, 3));

} // namespace

QString rawValue(ActivityDataSourceFilter filter)
{
    return tableRawValue(activityFilterTable, filter, u"read");
}

std::optional<ActivityDataSourceFilter> activityDataSourceFilterFromRawValue(QStringView text)
{
    return tableFromRawValue(activityFilterTable, text);
}

} // namespace orvanta
