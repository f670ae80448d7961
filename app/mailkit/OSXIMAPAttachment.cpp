#include "mailkit/OSXIMAPAttachment.h"

namespace orvanta {

QString encodingName(const imapkit::Part &part)
{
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
    : uniqueId(attachment.id)
    , filename(attachment.filename)
    , mimeType(attachment.mime)
    , size(attachment.length)
    , encoding(attachment.encoding)
{
}

OSXIMAPAttachment::OSXIMAPAttachment(const imapkit::Part &part)
    : uniqueId(QString::fromStdString(part.partID))
    , size(qint64(part.size))
    , encoding(encodingName(part))
{
    if (part.filename)
        filename = QString::fromStdString(*part.filename);
    if (part.contentID)
        contentId = QString::fromStdString(*part.contentID);
    if (!part.mimeType.empty())
        mimeType = QString::fromStdString(part.mimeType);
}

} // namespace orvanta
