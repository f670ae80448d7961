#pragma once

#include "IMAP/IMAPAttachment.h"
#include "IMAP/IMAPMessage.h"
#include "Mail/Records/ThreadMessage.h"
#include "Mail/Records/ThreadMessageAttachment.h"

#include "imapkit/MessageHeader.h"
#include "imapkit/Part.h"

#include <QString>

#include <optional>
#include <vector>

// The core's IMAP values made from what the kit fetched. Built on the
// mail-sync queue and handed over whole.
namespace orvanta::mailkit {

// The preview's length, in characters as a reader counts them.
inline constexpr int previewLength = 100;

// One fetched message: the header's texts (the Message-ID in angle brackets,
// the first Reply-To address), html as the body, a preview from the first
// characters of plainText, and the attachments described, never with their
// bytes: the metadata's files the structure does not describe, then parts
// (the message's attachment parts, then its inline parts). A file both
// describe is listed once, as the structure's part, which knows its content
// id.
IMAPMessage messageValue(const QString &html, const QString &plainText,
    const std::optional<imapkit::MessageHeader> &header, const ThreadMessage &meta,
    const std::vector<imapkit::Part> &parts);

// An attachment from the thread metadata: its id, file name, MIME type,
// length and encoding; never its content id.
IMAPAttachment attachmentValue(const ThreadMessageAttachment &attachment);
// An attachment from a part of a fetched structure: the IMAP part id ("1.2")
// as its id.
IMAPAttachment attachmentValue(const imapkit::Part &part);

// The transfer encoding's name of a kit part: "7bit", "8bit", "binary",
// "base64", "quoted-printable", or the name of an encoding the kit does not
// know, as the message gave it.
QString encodingName(const imapkit::Part &part);

} // namespace orvanta::mailkit
