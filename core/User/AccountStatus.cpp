#include "User/AccountStatus.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<AccountStatus, 3> accountStatusTable { {
    { AccountStatus::ok, u"ok" },
    { AccountStatus::invalid, u"invalid" },
    { AccountStatus::deleting, u"deleting" },
} };
static_assert(tableCoversEnumerators(accountStatusTable, 3));

} // namespace

QString rawValue(AccountStatus status)
{
    return tableRawValue(accountStatusTable, status, u"ok");
}

std::optional<AccountStatus> accountStatusFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(accountStatusTable, rawValue);
}

} // namespace orvanta
