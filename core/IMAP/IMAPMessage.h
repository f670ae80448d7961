#pragma once

#include "IMAP/IMAPAttachment.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvanta {

// One message the application fetched over IMAP and rendered, as it hands it
// to the library (Message::fromIMAPMessage()). Addresses are ready to show,
// the body is the rendered HTML, still to be cleaned up as received mail.
class IMAPMessage {
public:
    virtual ~IMAPMessage() = default;

    // The Message-ID header, in angle brackets like other providers' ids.
    virtual QString rfcId() const = 0;
    virtual void setRfcId(const QString &rfcId) = 0;
    virtual QString from() const = 0;
    virtual void setFrom(const QString &from) = 0;
    virtual QStringList to() const = 0;
    virtual void setTo(const QStringList &to) = 0;
    virtual QStringList cc() const = 0;
    virtual void setCc(const QStringList &cc) = 0;
    virtual QStringList bcc() const = 0;
    virtual void setBcc(const QStringList &bcc) = 0;
    // Absent: the message keeps the reply-to of the service's summary.
    virtual std::optional<QString> replyTo() const = 0;
    virtual void setReplyTo(const std::optional<QString> &replyTo) = 0;
    virtual QString subject() const = 0;
    virtual void setSubject(const QString &subject) = 0;
    // A short plain-text excerpt.
    virtual QString preview() const = 0;
    virtual void setPreview(const QString &preview) = 0;
    // The body as HTML, quoted history included.
    virtual QString body() const = 0;
    virtual void setBody(const QString &body) = 0;
    virtual QList<std::shared_ptr<IMAPAttachment>> attachments() const = 0;
    virtual void setAttachments(const QList<std::shared_ptr<IMAPAttachment>> &attachments) = 0;
    // Never read by the library: tracking comes from the service's summary.
    virtual bool isTracked() const = 0;
    virtual void setIsTracked(bool isTracked) = 0;
};

} // namespace orvanta
