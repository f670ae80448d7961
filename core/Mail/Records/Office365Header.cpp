/*
 * Ties each Outlook member name to its enum case through one constant table, which both lookups
 * share so that the two directions cannot drift apart.
 */
#include "Mail/Records/Office365Header.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

// The row count is written here and again in the check below, so a new case needs a row and both
// numbers raised.
constexpr EnumTable<Office365Header, 21> office365HeaderTable { {
    { Office365Header::Id, u"Id" },
    { Office365Header::Sender, u"Sender" },
    { Office365Header::From, u"From" },
    { Office365Header::ToRecipients, u"ToRecipients" },
    { Office365Header::CcRecipients, u"CcRecipients" },
    { Office365Header::BccRecipients, u"BccRecipients" },
    { Office365Header::ReplyTo, u"ReplyTo" },
    { Office365Header::Subject, u"Subject" },
    { Office365Header::Body, u"Body" },
    { Office365Header::HasAttachments, u"HasAttachments" },
    { Office365Header::Snippet, u"BodyPreview" },
    { Office365Header::Name, u"Name" },
    { Office365Header::ContentType, u"ContentType" },
    { Office365Header::Size, u"Size" },
    { Office365Header::IsInline, u"IsInline" },
    { Office365Header::ContentId, u"ContentId" },
    { Office365Header::ContentBytes, u"ContentBytes" },
    { Office365Header::Email, u"EmailAddress" },
    { Office365Header::Attachments, u"Attachments" },
    { Office365Header::ConversationId, u"ConversationId" },
    { Office365Header::RFCId, u"InternetMessageId" },
} };
static_assert(tableCoversEnumerators(office365HeaderTable, 21));

} // namespace

QString rawValue(Office365Header header)
{
    return tableRawValue(office365HeaderTable, header, u"Id");
}

// "BodyPreview" gives Snippet, while "Snippet" gives none: the text is matched against the member
// names, not the names of the cases.
std::optional<Office365Header> office365HeaderFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(office365HeaderTable, rawValue);
}

} // namespace orvanta
