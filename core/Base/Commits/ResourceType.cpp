/*
 * Converts resource types to raw text and back through one shared table, so both directions agree.
 */
#include "Base/Commits/ResourceType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ResourceType, 3> resourceTypeTable { {
    { ResourceType::Thread, u"threads" },
    { ResourceType::Draft, u"drafts" },
    { ResourceType::Unknown, u"unknown" },
} };
// A new enumerator needs its own row and a higher count here and in the table's size.
static_assert(tableCoversEnumerators(resourceTypeTable, 3));

} // namespace

QString rawValue(ResourceType type)
{
    return tableRawValue(resourceTypeTable, type, u"unknown");
}

ResourceType resourceTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(resourceTypeTable, rawValue).value_or(ResourceType::Unknown);
}

} // namespace orvanta
