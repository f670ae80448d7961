/*
 * Gives tests in-memory attachments and messages that hand back exactly what was put in, with no
 * parsing, checking or derived values. The fields are public, so a test can set them directly or
 * go through the interface's setters, with the same effect. Getters return copies, so changing a
 * returned list leaves the message as it was until the setter is called.
 */
#pragma once

#include "IMAP/IMAPAttachment.h"
#include "IMAP/IMAPMessage.h"

#include <QList>

#include <memory>

namespace orvanta::test {

// An IMAP attachment as a test states it: plain fields behind the interface.
struct PlainIMAPAttachment final : IMAPAttachment {
    // The struct overrides virtual functions, so it is no aggregate: it can't be filled with a
    // braced list and is set field by field.
    QString m_uniqueId;
    // Unset and empty are different values here: a fresh attachment has no file name, which is not
    // the same as the name "".
    std::optional<QString> m_filename;
    std::optional<QString> m_contentId;
    std::optional<QString> m_mimeType;
    // Unset means no data is held, while an empty array is data of length zero.
    std::optional<QByteArray> m_data;
    // Stands apart from m_data: setting three bytes of data leaves the size at 0 until setSize(3).
    // The initialiser matters, as a plain integer would otherwise start undefined.
    qint64 m_size = 0;
    QString m_encoding;

    QString uniqueId() const override { return m_uniqueId; }
    void setUniqueId(const QString &value) override { m_uniqueId = value; }
    std::optional<QString> filename() const override { return m_filename; }
    void setFilename(const std::optional<QString> &value) override { m_filename = value; }
    std::optional<QString> contentId() const override { return m_contentId; }
    void setContentId(const std::optional<QString> &value) override { m_contentId = value; }
    std::optional<QString> mimeType() const override { return m_mimeType; }
    void setMimeType(const std::optional<QString> &value) override { m_mimeType = value; }
    std::optional<QByteArray> data() const override { return m_data; }
    void setData(const std::optional<QByteArray> &value) override { m_data = value; }
    qint64 size() const override { return m_size; }
    void setSize(qint64 value) override { m_size = value; }
    QString encoding() const override { return m_encoding; }
    void setEncoding(const QString &value) override { m_encoding = value; }
};

// An IMAP message as a test states it.
struct PlainIMAPMessage final : IMAPMessage {
    QString m_rfcId;
    QString m_from;
    QStringList m_to;
    QStringList m_cc;
    QStringList m_bcc;
    // The only optional field of a message; the other texts and lists start out empty instead of
    // unset.
    std::optional<QString> m_replyTo;
    QString m_subject;
    QString m_preview;
    QString m_body;
    // Copies of this list share the attachments themselves, so a change made through one pointer
    // is seen by every holder.
    QList<std::shared_ptr<IMAPAttachment>> m_attachments;
    bool m_isTracked = false;

    QString rfcId() const override { return m_rfcId; }
    void setRfcId(const QString &value) override { m_rfcId = value; }
    QString from() const override { return m_from; }
    void setFrom(const QString &value) override { m_from = value; }
    QStringList to() const override { return m_to; }
    void setTo(const QStringList &value) override { m_to = value; }
    QStringList cc() const override { return m_cc; }
    void setCc(const QStringList &value) override { m_cc = value; }
    QStringList bcc() const override { return m_bcc; }
    void setBcc(const QStringList &value) override { m_bcc = value; }
    std::optional<QString> replyTo() const override { return m_replyTo; }
    void setReplyTo(const std::optional<QString> &value) override { m_replyTo = value; }
    QString subject() const override { return m_subject; }
    void setSubject(const QString &value) override { m_subject = value; }
    QString preview() const override { return m_preview; }
    void setPreview(const QString &value) override { m_preview = value; }
    QString body() const override { return m_body; }
    void setBody(const QString &value) override { m_body = value; }
    QList<std::shared_ptr<IMAPAttachment>> attachments() const override { return m_attachments; }
    void setAttachments(const QList<std::shared_ptr<IMAPAttachment>> &value) override { m_attachments = value; }
    bool isTracked() const override { return m_isTracked; }
    void setIsTracked(bool value) override { m_isTracked = value; }
};

} // namespace orvanta::test
