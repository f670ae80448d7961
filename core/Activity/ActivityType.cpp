#include "Activity/ActivityType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ActivityType, 4> table { {
    { ActivityType::link, u"link" },
    { ActivityType::attachment, u"attachment" },
    { ActivityType::read, u"read" },
    { ActivityType::unknown, u"unknown" },
} };
static_assert(tableCoversEnumerators(table, 4));

} // namespace

QString rawValue(ActivityType type)
{
    return tableRawValue(table, type, u"unknown");
}

std::optional<ActivityType> activityTypeFromRawValue(QStringView text)
{
    return tableFromRawValue(table, text);
}

} // namespace orvanta
