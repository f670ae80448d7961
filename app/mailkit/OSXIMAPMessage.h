#pragma once

#include "IMAP/IMAPMessage.h"
#include "Mail/Records/ThreadMessage.h"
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
class OSXIMAPMessage final : public IMAPMessage {
public:
    // html and plainText are the kit's two renderings of the body; parts are
    // the message's attachment parts, then its inline parts.
    OSXIMAPMessage(const QString &html, const QString &plainText, const std::optional<imapkit::MessageHeader> &header,
        const ThreadMessage &meta, const std::vector<imapkit::Part> &parts);

    // The Message-ID in angle brackets, like other providers' message ids.
    QString rfcId() const override { return m_rfcId; }
    void setRfcId(const QString &rfcId) override { m_rfcId = rfcId; }
    QString from() const override { return m_from; }
    void setFrom(const QString &from) override { m_from = from; }
    QStringList to() const override { return m_to; }
    void setTo(const QStringList &to) override { m_to = to; }
    QStringList cc() const override { return m_cc; }
    void setCc(const QStringList &cc) override { m_cc = cc; }
    QStringList bcc() const override { return m_bcc; }
    void setBcc(const QStringList &bcc) override { m_bcc = bcc; }
    // The first Reply-To address.
    std::optional<QString> replyTo() const override { return m_replyTo; }
    void setReplyTo(const std::optional<QString> &replyTo) override { m_replyTo = replyTo; }
    QString subject() const override { return m_subject; }
    void setSubject(const QString &subject) override { m_subject = subject; }
    // The first 100 characters (as a reader counts them) of the plain text.
    QString preview() const override { return m_preview; }
    void setPreview(const QString &preview) override { m_preview = preview; }
    QString body() const override { return m_body; }
    void setBody(const QString &body) override { m_body = body; }
    // OSXIMAPAttachment values, each the message's own. A file both the
    // thread metadata and the structure describe is listed once, as the
    // structure's part, which knows its content id.
    QList<std::shared_ptr<IMAPAttachment>> attachments() const override { return m_attachments; }
    void setAttachments(const QList<std::shared_ptr<IMAPAttachment>> &attachments) override
    {
        m_attachments = attachments;
    }
    // Never set by the bridge.
    bool isTracked() const override { return m_isTracked; }
    void setIsTracked(bool isTracked) override { m_isTracked = isTracked; }
    // Never set or read by the bridge.
    qint64 size() const { return m_size; }
    void setSize(qint64 size) { m_size = size; }

    static constexpr int previewLength = 100;

private:
    QString m_rfcId;
    QString m_from;
    QStringList m_to;
    QStringList m_cc;
    QStringList m_bcc;
    std::optional<QString> m_replyTo;
    QString m_subject;
    QString m_preview;
    QString m_body;
    QList<std::shared_ptr<IMAPAttachment>> m_attachments;
    bool m_isTracked = false;
    qint64 m_size = 0;
};

} // namespace orvanta
