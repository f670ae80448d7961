#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// Whether a device is notified of new mail.
enum class MailNotifications { New, None }; // "new", "none"

QString rawValue(MailNotifications value);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<MailNotifications> mailNotificationsFromRawValue(QStringView rawValue);

} // namespace orvanta
