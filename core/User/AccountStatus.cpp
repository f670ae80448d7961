#include "User/AccountStatus.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<AccountStatus, 3> table { {
    { AccountStatus::ok, u"ok" },
    { AccountStatus::invalid, u"invalid" },
    { AccountStatus::deleting, u"deleting" },
} };
static_assert(tableCoversEnumerators(table, 3));

} // namespace

QString rawValue(AccountStatus status)
{
    return tableRawValue(table, status, u"ok");
}

std::optional<AccountStatus> accountStatusFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
