#include "Mail/Records/Message.h"

#include "IMAP/IMAPAttachment.h"
#include "IMAP/IMAPMessage.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Records/ThreadMessage.h"
#include "SupportingFiles/EmailAddressHelpers.h"

namespace orvanta {

Message Message::fromIMAPMessage(
    const IMAPMessage &imapMessage, const ThreadMessage &meta, const QString &folder, qint64 uid)
{
    Message message = fromSummary(meta);
    // The IMAP location lives in the attachments, and a mailbox thread id
    // means nothing to an IMAP server.
    message.threadApiId.reset();
    if (imapMessage.replyTo)
        message.replyTo = receivedAddressText(*imapMessage.replyTo);
    message.from = receivedAddressText(imapMessage.from);
    message.to = receivedAddressTexts(imapMessage.to);
    message.cc = receivedAddressTexts(imapMessage.cc);
    message.bcc = receivedAddressTexts(imapMessage.bcc);
    message.smtpId = imapMessage.rfcId;
    message.preview = imapMessage.preview;
    message.subject = imapMessage.subject;
    message.setBodyAndHistory(imapMessage.body, false);

    message.attachments.clear();
    QList<std::optional<QByteArray>> carried;
    for (const IMAPAttachment &attachment : imapMessage.attachments) {
        // A part with neither a name, a description nor a content id is
        // nothing to show.
        if (!attachment.filename && !attachment.contentId && !attachment.description)
            continue;
        message.attachments.append(
            std::make_shared<Attachment>(Attachment::fromIMAPAttachment(attachment, message, folder, uid)));
        carried.append(attachment.data);
    }
    // Written only once every file has its own name; a file there already
    // is the same part from an earlier read.
    message.keepShownContentIds();
    Attachment::nameFiles(message.attachments);
    for (qsizetype i = 0; i < carried.size(); ++i) {
        if (carried[i])
            writeOwnAttachmentFile(*carried[i], message.attachments[i]->expectedFilePath());
    }
    message.processBody();
    return message;
}

} // namespace orvanta
