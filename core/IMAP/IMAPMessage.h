#pragma once

#include "IMAP/IMAPAttachment.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

// One message the application fetched over IMAP and rendered, as it hands it
// to the library (Message::fromIMAPMessage()). Addresses are ready to show,
// the body is the rendered HTML, still to be cleaned up as received mail.
struct IMAPMessage {
    // The Message-ID header, in angle brackets like other providers' ids.
    QString rfcId;
    QString from;
    QStringList to;
    QStringList cc;
    QStringList bcc;
    // Absent: the message keeps the reply-to of the service's summary.
    std::optional<QString> replyTo;
    QString subject;
    // A short plain-text excerpt.
    QString preview;
    // The body as HTML, quoted history included.
    QString body;
    QList<IMAPAttachment> attachments;
    // Never read by the library: tracking comes from the service's summary.
    bool isTracked = false;
    // Never set by the bridge nor read by the library.
    qint64 size = 0;
};

} // namespace orvanta
