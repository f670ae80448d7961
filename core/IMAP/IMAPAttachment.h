#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvanta {

// One attachment of a message the application fetched over IMAP, as it hands
// it to the library. The library reads it once, when it builds the message's
// Attachment records, and changes nothing.
struct IMAPAttachment {
    // The attachment's identifier within its message (the IMAP part id).
    QString uniqueId;
    std::optional<QString> filename;
    // The part's Content-Description: the name of a part that has none.
    std::optional<QString> description;
    // The content id of an inline part, as the body names it.
    std::optional<QString> contentId;
    std::optional<QString> mimeType;
    // The bytes, when they came with the message.
    std::optional<QByteArray> data;
    // Its size once decoded (estimated from the size as sent, the bytes not
    // being fetched yet).
    qint64 size = 0;
    // The part's transfer encoding: "7bit", "8bit", "binary",
    // "quoted-printable", "base64", or the name of another the message gave.
    QString encoding;
};

} // namespace orvanta
