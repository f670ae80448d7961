#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class CborWriter;

struct Attachment;

// The summary of one file attached to a message of a thread, as it travels
// inside the thread's message summaries: enough to list a thread's files
// without its content.
struct ThreadMessageAttachment {
    QString id;
    QString filename;
    QString mime;
    qint64 length = 0;
    QString encoding;
    // Only for an inline part.
    std::optional<QString> contentId;
    QDateTime updatedDate;

    // Never fails: each key when it holds its kind of value ("length" an
    // integer, "updated" an ISO 8601 date), else empty texts, 0, no content
    // id and the time of reading.
    explicit ThreadMessageAttachment(const QJsonObject &json);
    // Empty texts, 0 and an invalid date: for readers that set every field.
    ThreadMessageAttachment() = default;
    // The summary of a full attachment; no encoding gives an empty one.
    explicit ThreadMessageAttachment(const Attachment &attachment);

    // A new full attachment of the given thread, message and account, as an
    // empty service object reads with this summary's fields; the transfer
    // encoding is not carried over. Stored nowhere.
    std::shared_ptr<Attachment> attachment(
        const QString &threadId, const QString &messageId, const QString &accountId) const;

    // "id", "filename", "mime", "length", "encoding" and "updated" (UTC,
    // milliseconds); "contentId" only when there is one.
    QJsonObject json() const;
    // The CBOR form of json(), byte for byte.
    void writeCbor(CborWriter &writer) const;
};

} // namespace orvanta
