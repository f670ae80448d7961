#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The kind of a connected mailbox, with the service's raw values. It lives
// with the service client, which picks a provider's wire format by it.
enum class AccountType {
    google, // "google": Gmail
    icloud, // "icloud"
    alias, // "alias": a further sending address of another account
    office365, // "microsoft"
    imap, // "imap": any other IMAP/SMTP mailbox
    unknown, // "unknown"
};

QString rawValue(AccountType type);
// The case with exactly this raw value (case matters); none for other text.
std::optional<AccountType> accountTypeFromRawValue(QStringView rawValue);

} // namespace orvanta
