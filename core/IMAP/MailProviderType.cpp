/*
 * Translates mailbox kinds to and from text through two constant tables, one for the application's
 * identifiers and shown names, one for the service's names.
 */
#include "IMAP/MailProviderType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

// Each row holds the case, its identifier and its shown name. The identifier is what
// mailProviderTypeFromRawValue() matches, so changing one stops older text from being recognised.
constexpr EnumTable<MailProviderType, 7> mailProviderTypeTable { {
    { MailProviderType::icloud, u"icloud", u"iCloud" },
    { MailProviderType::gmail, u"gmail", u"Gmail" },
    { MailProviderType::outlook, u"outlook", u"Outlook" },
    { MailProviderType::yahoo, u"yahoo", u"Yahoo" },
    { MailProviderType::office365, u"office365", u"Office365" },
    { MailProviderType::fastMail, u"fastmail", u"FastMail" },
    { MailProviderType::imap, u"imap", u"IMAP" },
} };
// A failed check stops the build, so a new kind needs a row in both tables and a new count.
static_assert(tableCoversEnumerators(mailProviderTypeTable, 7));

// The service's name of the provider kind, as a table of its own.
constexpr EnumTable<MailProviderType, 7> apiNames { {
    { MailProviderType::icloud, u"icloud" },
    { MailProviderType::gmail, u"google" },
    { MailProviderType::outlook, u"microsoft" },
    { MailProviderType::yahoo, u"imap" },
    { MailProviderType::office365, u"office365" },
    { MailProviderType::fastMail, u"imap" },
    { MailProviderType::imap, u"imap" },
} };
static_assert(tableCoversEnumerators(apiNames, 7));

} // namespace

QString rawValue(MailProviderType type)
{
    return tableRawValue(mailProviderTypeTable, type, u"icloud");
}

std::optional<MailProviderType> mailProviderTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(mailProviderTypeTable, rawValue);
}

QString displayName(MailProviderType type)
{
    return tableName(mailProviderTypeTable, type, u"iCloud");
}

// This cannot be reversed, as three kinds share "imap". For fastMail the identifier is "fastmail"
// and the service's name "imap"; "google" is no identifier, so looking it up gives none.
QString apiName(MailProviderType type)
{
    return tableRawValue(apiNames, type, u"icloud");
}

} // namespace orvanta
