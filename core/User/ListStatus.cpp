#include "User/ListStatus.h"

namespace orvanta {

QString rawValue(ListStatus status)
{
    switch (status) {
    case ListStatus::ok:
        break;
    case ListStatus::deleting:
        return QStringLiteral("deleting");
    case ListStatus::updating:
        return QStringLiteral("updating");
    }
    return QStringLiteral("ok");
}

std::optional<ListStatus> listStatusFromRawValue(QStringView rawValue)
{
    for (ListStatus status : { ListStatus::ok, ListStatus::deleting, ListStatus::updating }) {
        if (orvanta::rawValue(status) == rawValue)
            return status;
    }
    return std::nullopt;
}

QString display(ListStatus status)
{
    switch (status) {
    case ListStatus::ok:
        break;
    case ListStatus::deleting:
        return QStringLiteral("Deleting");
    case ListStatus::updating:
        return QStringLiteral("Updating");
    }
    return QStringLiteral("Ok");
}

} // namespace orvanta
