/*
 * Turns a fetched message's header, two renderings, structure parts and thread metadata into one
 * value. messageValue does the assembly: it copies the header texts when there is a header, cuts
 * the preview and joins the two sources of attachments, each converted by its attachmentValue
 * overload. The functions share no state and work from their arguments alone.
 */
#include "mailkit/KitValues.h"

#include "imapkit/TransferEncoding.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace orvanta::mailkit {

namespace {

QString addressText(const imapkit::Address &address)
{
    return QString::fromStdString(address.nonEncodedRFC822String());
}

QStringList addressTexts(const std::vector<imapkit::Address> &addresses)
{
    QStringList texts;
    for (const imapkit::Address &address : addresses)
        texts.append(addressText(address));
    return texts;
}

// The first count user-perceived characters: an emoji of several code
// points counts once.
QString firstCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Counted in UTF-16 units, while the loop counts graphemes. As end is set from a boundary, the
    // cut never splits a surrogate pair or a joined emoji.
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        // Gives -1 once the end is passed: for "abc" and a count of 100 the calls give 1, 2, 3,
        // then -1, and the text comes back whole.
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace

QString encodingName(const imapkit::Part &part)
{
    // A download maps this name back to the kit's encoding in OSXIMAPSession.cpp, so a name
    // changed here must change there too, or the download ends in a client error.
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

IMAPAttachment attachmentValue(const ThreadMessageAttachment &attachment)
{
    IMAPAttachment value;
    value.uniqueId = attachment.id;
    value.filename = attachment.filename;
    value.mimeType = attachment.mime;
    value.size = attachment.length;
    value.encoding = attachment.encoding;
    return value;
}

IMAPAttachment attachmentValue(const imapkit::Part &part)
{
    IMAPAttachment value;
    value.uniqueId = QString::fromStdString(part.partID);
    // Listed at the size it has once saved.
    value.size = qint64(imapkit::TransferEncoding::decodedSize(part.size, part.encoding));
    value.encoding = encodingName(part);
    if (part.filename)
        value.filename = QString::fromStdString(*part.filename);
    if (part.contentID)
        value.contentId = QString::fromStdString(*part.contentID);
    if (part.description)
        value.description = QString::fromStdString(*part.description);
    // The MIME type is a plain string, not an optional, so an empty one stands for none and leaves
    // the field unset.
    if (!part.mimeType.empty())
        value.mimeType = QString::fromStdString(part.mimeType);
    return value;
}

IMAPMessage messageValue(const QString &html, const QString &plainText,
    const std::optional<imapkit::MessageHeader> &header, const ThreadMessage &meta,
    const std::vector<imapkit::Part> &parts)
{
    IMAPMessage message;
    // Without a header its texts stay unset, but the body, preview and attachments are still
    // filled.
    if (header) {
        if (header->messageID) {
            message.rfcId = QString::fromStdString(*header->messageID);
            // An id without brackets, such as a@b, becomes <a@b>; one that has them is not wrapped
            // twice.
            if (!message.rfcId.startsWith(u'<') && !message.rfcId.endsWith(u'>'))
                message.rfcId = u'<' + message.rfcId + u'>';
        }
        if (header->from)
            message.from = addressText(*header->from);
        message.to = addressTexts(header->to);
        message.cc = addressTexts(header->cc);
        message.bcc = addressTexts(header->bcc);
        // front() needs a non-empty list, and a message without Reply-To gives an empty one.
        if (!header->replyTo.empty())
            message.replyTo = addressText(header->replyTo.front());
        if (header->subject)
            message.subject = QString::fromStdString(*header->subject);
    }
    message.body = html;
    message.preview = firstCharacters(plainText, previewLength);
    for (const ThreadMessageAttachment &attachment : meta.attachments) {
        // Matched by part id: with metadata ids "2" and "3" and a part "2", the loop adds "3"
        // alone and the part follows below, so the list reads "3", "2".
        const bool described = std::any_of(parts.begin(), parts.end(),
            [&](const imapkit::Part &part) { return QString::fromStdString(part.partID) == attachment.id; });
        if (!described)
            message.attachments.append(attachmentValue(attachment));
    }
    for (const imapkit::Part &part : parts)
        message.attachments.append(attachmentValue(part));
    return message;
}

} // namespace orvanta::mailkit
