/*
 * Builds a whole message in its constructor from the header, the two renderings, the thread
 * metadata and the structure's parts. The helpers above the constructor turn kit addresses into
 * text and cut the preview, and the attachments are made as OSXIMAPAttachment objects from both
 * sources.
 */
#include "mailkit/OSXIMAPMessage.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace orvanta {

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
    qsizetype end = 0;
    for (int i = 0; i < count; ++i) {
        // A negative result means the text has run out before count characters, so all of it is
        // the answer.
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace

OSXIMAPMessage::OSXIMAPMessage(const QString &html, const QString &plainText,
    const std::optional<imapkit::MessageHeader> &header, const ThreadMessage &meta,
    const std::vector<imapkit::Part> &parts)
{
    // A missing header leaves its texts empty without stopping the rest from being filled.
    if (header) {
        if (header->messageID) {
            m_rfcId = QString::fromStdString(*header->messageID);
            // Adds the brackets to a bare id, so a@b is stored as <a@b>.
            if (!m_rfcId.startsWith(u'<') && !m_rfcId.endsWith(u'>'))
                m_rfcId = u'<' + m_rfcId + u'>';
        }
        if (header->from)
            m_from = addressText(*header->from);
        m_to = addressTexts(header->to);
        m_cc = addressTexts(header->cc);
        m_bcc = addressTexts(header->bcc);
        if (!header->replyTo.empty())
            m_replyTo = addressText(header->replyTo.front());
        if (header->subject)
            m_subject = QString::fromStdString(*header->subject);
    }
    m_body = html;
    m_preview = firstCharacters(plainText, previewLength);
    // A file both the metadata and the structure describe is listed once, as
    // the structure's part, which knows its content id.
    for (const ThreadMessageAttachment &attachment : meta.attachments) {
        // The part id is the key: if the metadata lists "1.2" and "1.3" and the structure has
        // "1.2", this loop keeps "1.3" and leaves "1.2" to the loop over parts.
        const bool described = std::any_of(parts.begin(), parts.end(),
            [&](const imapkit::Part &part) { return QString::fromStdString(part.partID) == attachment.id; });
        if (!described)
            m_attachments.append(std::make_shared<OSXIMAPAttachment>(attachment));
    }
    // Parts go in after the metadata's files and in the order given, so attachment parts stay
    // ahead of inline ones.
    for (const imapkit::Part &part : parts)
        m_attachments.append(std::make_shared<OSXIMAPAttachment>(part));
}

} // namespace orvanta
