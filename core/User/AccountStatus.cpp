#include "User/AccountStatus.h"

namespace orvanta {

QString rawValue(AccountStatus status)
{
    switch (status) {
    case AccountStatus::ok:
        break;
    case AccountStatus::invalid:
        return QStringLiteral("invalid");
    case AccountStatus::deleting:
        return QStringLiteral("deleting");
    }
    return QStringLiteral("ok");
}

std::optional<AccountStatus> accountStatusFromRawValue(QStringView rawValue)
{
    for (AccountStatus status : { AccountStatus::ok, AccountStatus::invalid, AccountStatus::deleting }) {
        if (orvanta::rawValue(status) == rawValue)
            return status;
    }
    return std::nullopt;
}

} // namespace orvanta
