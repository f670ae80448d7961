#include "User/ListStatus.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<ListStatus, 3> table { {
    { ListStatus::ok, u"ok", u"Ok" },
    { ListStatus::deleting, u"deleting", u"Deleting" },
    { ListStatus::updating, u"updating", u"Updating" },
} };
static_assert(tableCoversEnumerators(table, 3));

} // namespace

QString rawValue(ListStatus status)
{
    return tableRawValue(table, status, u"ok");
}

std::optional<ListStatus> listStatusFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

QString display(ListStatus status)
{
    return tableName(table, status, u"Ok");
}

} // namespace orvanta
