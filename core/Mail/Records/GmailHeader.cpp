#include "Mail/Records/GmailHeader.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<GmailHeader, 14> gmailHeaderTable { {
    { GmailHeader::DeliveredTo, u"Delivered-To" },
    { GmailHeader::Subject, u"Subject" },
    { GmailHeader::From, u"From" },
    { GmailHeader::ReplyTo, u"Reply-To" },
    { GmailHeader::To, u"To" },
    { GmailHeader::Cc, u"Cc" },
    { GmailHeader::Bcc, u"Bcc" },
    { GmailHeader::Date, u"Date" },
    { GmailHeader::MessageID, u"Message-ID" },
    { GmailHeader::Sender, u"Sender" },
    { GmailHeader::ListUnsubscribe, u"List-Unsubscribe" },
    { GmailHeader::Snippet, u"Snippet" },
    { GmailHeader::OrvantaId, u"X-Orvanta-Id" },
    { GmailHeader::TrackingId, u"X-Orvanta-Zq" },
} };
static_assert(tableCoversEnumerators(gmailHeaderTable, 14));

} // namespace

QString rawValue(GmailHeader header)
{
    return tableRawValue(gmailHeaderTable, header, u"Subject");
}

std::optional<GmailHeader> gmailHeaderFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(gmailHeaderTable, rawValue);
}

std::optional<GmailHeader> gmailHeaderFromLowercaseString(QStringView lowercaseName)
{
    for (const EnumCase<GmailHeader> &entry : gmailHeaderTable) {
        if (enum_table_detail::text(entry.raw).toLower() == lowercaseName)
            return entry.value;
    }
    return std::nullopt;
}

} // namespace orvanta
