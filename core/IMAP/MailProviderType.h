#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The kinds of mailbox a user can connect.
enum class MailProviderType { icloud, gmail, outlook, yahoo, office365, fastMail, imap };

// The kind's identifier in the application: "icloud", "gmail", "outlook",
// "yahoo", "office365", "fastmail", "imap".
QString rawValue(MailProviderType type);
// The case with exactly this raw value (case matters); none otherwise.
std::optional<MailProviderType> mailProviderTypeFromRawValue(QStringView rawValue);
// The name shown to the user ("iCloud", "Gmail", "FastMail"...).
QString displayName(MailProviderType type);
// The account type the service expects: Yahoo, FastMail and other IMAP
// mailboxes are all "imap", Outlook is "microsoft", Gmail "google".
QString apiName(MailProviderType type);

} // namespace orvanta
