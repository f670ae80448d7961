#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvanta {

// One attachment of a message the application fetched over IMAP, as it hands
// it to the library. The library reads it once, when it builds the message's
// Attachment records, and changes nothing.
class IMAPAttachment {
public:
    virtual ~IMAPAttachment() = default;

    // The attachment's identifier within its message (the IMAP part id).
    virtual QString uniqueId() const = 0;
    virtual void setUniqueId(const QString &uniqueId) = 0;
    virtual std::optional<QString> filename() const = 0;
    virtual void setFilename(const std::optional<QString> &filename) = 0;
    // The content id of an inline part, as the body names it.
    virtual std::optional<QString> contentId() const = 0;
    virtual void setContentId(const std::optional<QString> &contentId) = 0;
    virtual std::optional<QString> mimeType() const = 0;
    virtual void setMimeType(const std::optional<QString> &mimeType) = 0;
    // The bytes, when they came with the message.
    virtual std::optional<QByteArray> data() const = 0;
    virtual void setData(const std::optional<QByteArray> &data) = 0;
    virtual qint64 size() const = 0;
    virtual void setSize(qint64 size) = 0;
    // The part's transfer encoding: "7bit", "8bit", "binary",
    // "quoted-printable", "base64", or the name of another the message gave.
    virtual QString encoding() const = 0;
    virtual void setEncoding(const QString &encoding) = 0;
};

} // namespace orvanta
