/*
 * Maps each list status to its raw value and its shown name through one table, so the lookups in
 * both directions agree.
 */
#include "User/ListStatus.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ListStatus, 3> listStatusTable { {
    { ListStatus::ok, u"ok", u"Ok" },
    { ListStatus::deleting, u"deleting", u"Deleting" },
    { ListStatus::updating, u"updating", u"Updating" },
} };
// A new status needs a row and both counts raised; a table that misses a counted one stops the
// build.
static_assert(tableCoversEnumerators(listStatusTable, 3));

} // namespace

QString rawValue(ListStatus status)
{
    return tableRawValue(listStatusTable, status, u"ok");
}

std::optional<ListStatus> listStatusFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(listStatusTable, rawValue);
}

QString display(ListStatus status)
{
    return tableName(listStatusTable, status, u"Ok");
}

} // namespace orvanta
