#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The members of an Outlook message resource (and of its attachments and
// recipients) that are read; the raw values are the members' names. Three
// cases are named for what they mean rather than for their member.
enum class Office365Header {
    Id, // "Id"
    Sender, // "Sender"
    From, // "From"
    ToRecipients, // "ToRecipients"
    CcRecipients, // "CcRecipients"
    BccRecipients, // "BccRecipients"
    ReplyTo, // "ReplyTo"
    Subject, // "Subject"
    Body, // "Body"
    HasAttachments, // "HasAttachments"
    Snippet, // "BodyPreview"
    Name, // "Name"
    ContentType, // "ContentType"
    Size, // "Size"
    IsInline, // "IsInline"
    ContentId, // "ContentId"
    ContentBytes, // "ContentBytes"
    Email, // "EmailAddress"
    Attachments, // "Attachments"
    ConversationId, // "ConversationId"
    RFCId, // "InternetMessageId", the RFC 5322 Message-ID
};

QString rawValue(Office365Header header);
// The case whose raw value is exactly this text (letter case counts).
std::optional<Office365Header> office365HeaderFromRawValue(QStringView rawValue);

} // namespace orvanta
