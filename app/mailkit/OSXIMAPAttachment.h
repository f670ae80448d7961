#pragma once

#include "Mail/ThreadMessageAttachment.h"

#include "imapkit/Part.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvanta {

// One attachment of a fetched IMAP message, described, never with its bytes
// (the session fetches those later by part id and encoding name).
struct OSXIMAPAttachment {
    // The metadata's attachment id, or the IMAP part id of a kit part ("1.2").
    QString uniqueId;
    std::optional<QString> filename;
    std::optional<QString> contentId;
    std::optional<QString> mimeType;
    std::optional<QByteArray> data; // never filled here
    qint64 size = 0;
    // "7bit", "8bit", "binary", "base64", "quoted-printable", or the name of
    // an encoding the kit does not know, as the message gave it.
    QString encoding;

    // From the thread metadata: its id, file name, MIME type, length and
    // encoding; never its content id.
    explicit OSXIMAPAttachment(const ThreadMessageAttachment &attachment);
    // From a part of a fetched structure.
    explicit OSXIMAPAttachment(const imapkit::Part &part);
};

// The transfer encoding's name of a kit part.
QString encodingName(const imapkit::Part &part);

} // namespace orvanta
