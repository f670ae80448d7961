#include "Base/Network/AccountType.h"

#include <array>

namespace orvanta {

namespace {

constexpr std::array<std::pair<AccountType, const char *>, 6> rawValues = { {
    { AccountType::google, "google" },
    { AccountType::icloud, "icloud" },
    { AccountType::alias, "alias" },
    { AccountType::office365, "microsoft" },
    { AccountType::imap, "imap" },
    { AccountType::unknown, "unknown" },
} };

} // namespace

QString rawValue(AccountType type)
{
    for (const auto &[candidate, text] : rawValues) {
        if (candidate == type)
            return QString::fromLatin1(text);
    }
    return QStringLiteral("unknown");
}

std::optional<AccountType> accountTypeFromRawValue(QStringView rawValue)
{
    for (const auto &[type, text] : rawValues) {
        if (rawValue == QLatin1String(text))
            return type;
    }
    return std::nullopt;
}

} // namespace orvanta
