#pragma once

#include "IMAP/IMAPAttachment.h"
#include "Mail/Records/ThreadMessageAttachment.h"

#include "imapkit/Part.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvanta {

// One attachment of a fetched IMAP message, described, never with its bytes
// (the session fetches those later by part id and encoding name).
class OSXIMAPAttachment final : public IMAPAttachment {
public:
    // From the thread metadata: its id, file name, MIME type, length and
    // encoding; never its content id.
    explicit OSXIMAPAttachment(const ThreadMessageAttachment &attachment);
    // From a part of a fetched structure.
    explicit OSXIMAPAttachment(const imapkit::Part &part);

    // The metadata's attachment id, or the IMAP part id of a kit part ("1.2").
    QString uniqueId() const override { return m_uniqueId; }
    void setUniqueId(const QString &uniqueId) override { m_uniqueId = uniqueId; }
    std::optional<QString> filename() const override { return m_filename; }
    void setFilename(const std::optional<QString> &filename) override { m_filename = filename; }
    std::optional<QString> contentId() const override { return m_contentId; }
    void setContentId(const std::optional<QString> &contentId) override { m_contentId = contentId; }
    std::optional<QString> mimeType() const override { return m_mimeType; }
    void setMimeType(const std::optional<QString> &mimeType) override { m_mimeType = mimeType; }
    // Never filled here.
    std::optional<QByteArray> data() const override { return m_data; }
    void setData(const std::optional<QByteArray> &data) override { m_data = data; }
    qint64 size() const override { return m_size; }
    void setSize(qint64 size) override { m_size = size; }
    // "7bit", "8bit", "binary", "base64", "quoted-printable", or the name of
    // an encoding the kit does not know, as the message gave it.
    QString encoding() const override { return m_encoding; }
    void setEncoding(const QString &encoding) override { m_encoding = encoding; }

private:
    QString m_uniqueId;
    std::optional<QString> m_filename;
    std::optional<QString> m_contentId;
    std::optional<QString> m_mimeType;
    std::optional<QByteArray> m_data;
    qint64 m_size = 0;
    QString m_encoding;
};

// The transfer encoding's name of a kit part.
QString encodingName(const imapkit::Part &part);

} // namespace orvanta
