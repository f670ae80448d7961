/*
 * Converts list modes to and from their text through a single table, so both directions agree.
 */
#include "Contacts/Resources/ResourceDataSourceMode.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ResourceDataSourceMode, 6> resourceDataSourceModeTable { {
    { ResourceDataSourceMode::none, u"None" },
    { ResourceDataSourceMode::all, u"All" },
    { ResourceDataSourceMode::mail, u"Mail" },
    { ResourceDataSourceMode::notes, u"Notes" },
    { ResourceDataSourceMode::tracking, u"Tracking" },
    { ResourceDataSourceMode::attachments, u"Files" },
} };
// A new mode needs a table row and a higher count, both here and in the table's type.
static_assert(tableCoversEnumerators(resourceDataSourceModeTable, 6));

} // namespace

QString rawValue(ResourceDataSourceMode mode)
{
    // A mode absent from the table would read as "None".
    return tableRawValue(resourceDataSourceModeTable, mode, u"None");
}

std::optional<ResourceDataSourceMode> resourceDataSourceModeFromRawValue(QStringView text)
{
    return tableFromRawValue(resourceDataSourceModeTable, text);
}

} // namespace orvanta
