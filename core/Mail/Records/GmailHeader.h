#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The message headers read from a Gmail message resource; every other header
// is never looked at. The raw values are the header names as spelled here.
enum class GmailHeader {
    DeliveredTo, // "Delivered-To", recognised, not applied
    Subject, // "Subject"
    From, // "From"
    ReplyTo, // "Reply-To"
    To, // "To"
    Cc, // "Cc"
    Bcc, // "Bcc"
    Date, // "Date", recognised, not applied
    MessageID, // "Message-ID"
    Sender, // "Sender", recognised, not applied
    ListUnsubscribe, // "List-Unsubscribe"
    Snippet, // "Snippet"
    OrvantaId, // "X-Orvanta-Id", recognised, not applied
    TrackingId, // "X-Orvanta-Zq", recognised, not applied
};

QString rawValue(GmailHeader header);
// The case whose raw value is exactly this text.
std::optional<GmailHeader> gmailHeaderFromRawValue(QStringView rawValue);
// The case whose lower-cased raw value equals this text, which the caller has
// lower-cased: header names match whatever their letter case.
std::optional<GmailHeader> gmailHeaderFromLowercaseString(QStringView lowercaseName);

} // namespace orvanta
