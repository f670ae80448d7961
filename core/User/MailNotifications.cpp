#include "User/MailNotifications.h"

namespace orvanta {

QString rawValue(MailNotifications value)
{
    return value == MailNotifications::New ? QStringLiteral("new") : QStringLiteral("none");
}

std::optional<MailNotifications> mailNotificationsFromRawValue(QStringView rawValue)
{
    for (MailNotifications value : { MailNotifications::New, MailNotifications::None }) {
        if (orvanta::rawValue(value) == rawValue)
            return value;
    }
    return std::nullopt;
}

} // namespace orvanta
