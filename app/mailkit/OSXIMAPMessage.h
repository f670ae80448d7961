#pragma once

#include "Mail/ThreadMessage.h"
#include "mailkit/OSXIMAPAttachment.h"

#include "imapkit/MessageHeader.h"
#include "imapkit/Part.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orvanta {

// One message fetched over IMAP, in the form the core reads it: header texts,
// the HTML rendering as the body, a preview from the plain-text rendering and
// the attachments described. Built on the mail-sync queue and handed over
// whole; nothing here changes it afterwards.
class OSXIMAPMessage {
public:
    // html and plainText are the kit's two renderings of the body; parts are
    // the message's attachment parts, then its inline parts.
    OSXIMAPMessage(const QString &html, const QString &plainText, const std::optional<imapkit::MessageHeader> &header,
        const ThreadMessage &meta, const std::vector<imapkit::Part> &parts);

    // The Message-ID in angle brackets, like other providers' message ids.
    QString rfcId;
    QString from;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    std::optional<QString> replyTo; // the first Reply-To address
    QString subject;
    // The first 100 characters (as a reader counts them) of the plain text.
    QString preview;
    QString body;
    QList<OSXIMAPAttachment> attachments;
    bool isTracked = false;
    qint64 size = 0;

    static constexpr int previewLength = 100;
};

} // namespace orvanta
