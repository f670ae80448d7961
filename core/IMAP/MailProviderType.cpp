#include "IMAP/MailProviderType.h"

#include <array>

namespace orvanta {

namespace {

struct Names {
    MailProviderType type;
    const char16_t *raw;
    const char16_t *display;
    const char16_t *api;
};

constexpr std::array<Names, 7> table { {
    { MailProviderType::icloud, u"icloud", u"iCloud", u"icloud" },
    { MailProviderType::gmail, u"gmail", u"Gmail", u"google" },
    { MailProviderType::outlook, u"outlook", u"Outlook", u"microsoft" },
    { MailProviderType::yahoo, u"yahoo", u"Yahoo", u"imap" },
    { MailProviderType::office365, u"office365", u"Office365", u"office365" },
    { MailProviderType::fastMail, u"fastmail", u"FastMail", u"imap" },
    { MailProviderType::imap, u"imap", u"IMAP", u"imap" },
} };

const Names &namesOf(MailProviderType type)
{
    return table[static_cast<std::size_t>(type)];
}

} // namespace

QString rawValue(MailProviderType type)
{
    return QString::fromUtf16(namesOf(type).raw);
}

std::optional<MailProviderType> mailProviderTypeFromRawValue(QStringView rawValue)
{
    for (const Names &names : table) {
        if (QStringView(names.raw) == rawValue)
            return names.type;
    }
    return std::nullopt;
}

QString displayName(MailProviderType type)
{
    return QString::fromUtf16(namesOf(type).display);
}

QString apiName(MailProviderType type)
{
    return QString::fromUtf16(namesOf(type).api);
}

} // namespace orvanta
