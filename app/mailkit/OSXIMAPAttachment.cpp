/*
 * Fills an attachment's description from one of two sources: the metadata constructor copies ready
 * values, while the part constructor converts the kit's strings and gets its encoding from
 * encodingName.
 */
#include "mailkit/OSXIMAPAttachment.h"

namespace orvanta {

QString encodingName(const imapkit::Part &part)
{
    // The session turns this name back into an encoding when it downloads the part, so both sides
    // must agree on the spelling.
    switch (part.encoding) {
    case imapkit::Encoding::SevenBit:
        return QStringLiteral("7bit");
    case imapkit::Encoding::EightBit:
        return QStringLiteral("8bit");
    case imapkit::Encoding::Binary:
        return QStringLiteral("binary");
    case imapkit::Encoding::Base64:
        return QStringLiteral("base64");
    case imapkit::Encoding::QuotedPrintable:
        return QStringLiteral("quoted-printable");
    case imapkit::Encoding::Other:
        break;
    }
    // Kept as named, so a download of it fails rather than pass the encoded
    // bytes off as the file.
    return QString::fromStdString(part.encodingName.value_or("x-unknown"));
}

OSXIMAPAttachment::OSXIMAPAttachment(const ThreadMessageAttachment &attachment)
    : m_uniqueId(attachment.id)
    , m_filename(attachment.filename)
    , m_mimeType(attachment.mime)
    , m_size(attachment.length)
    , m_encoding(attachment.encoding)
{
}

// Takes the size as the part states it, before decoding: a base64 part of 4000 bytes is listed as
// 4000, though it decodes to at most 3000.
OSXIMAPAttachment::OSXIMAPAttachment(const imapkit::Part &part)
    : m_uniqueId(QString::fromStdString(part.partID))
    , m_size(qint64(part.size))
    , m_encoding(encodingName(part))
{
    if (part.filename)
        m_filename = QString::fromStdString(*part.filename);
    if (part.contentID)
        m_contentId = QString::fromStdString(*part.contentID);
    // An empty string here means no type was given, so the optional stays unset.
    if (!part.mimeType.empty())
        m_mimeType = QString::fromStdString(part.mimeType);
}

} // namespace orvanta
