#include "Activity/ActivityType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ActivityType, 4> activityTypeTable { {
    { ActivityType::link, u"link" },
    { ActivityType::attachment, u"attachment" },
    { ActivityType::read, u"read" },
    { ActivityType::unknown, u"unknown" },
} };
static_assert(tableCoversEnumerators(activityTypeTable, 4));

} // namespace

QString rawValue(ActivityType type)
{
    return tableRawValue(activityTypeTable, type, u"unknown");
}

std::optional<ActivityType> activityTypeFromRawValue(QStringView text)
{
    return tableFromRawValue(activityTypeTable, text);
}

} // namespace orvanta
