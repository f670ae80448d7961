#pragma once

#include "imapkit/Encoding.h"
#include "imapkit/MessageHeader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace imapkit {

// One node of a message's MIME structure, as the server describes it.
struct Part {
    enum class Kind {
        Single, // a leaf: text, an image, a file
        Multipart, // its parts are in parts
        Message, // an attached message (message/rfc822): its body is the one entry of parts
    };
    enum class Disposition { None, Inline, Attachment };

    Kind kind = Kind::Single;
    // The IMAP section of the part ("1", "2.1"), by which its bytes are
    // fetched; empty for a multipart at the top of a message. A multipart
    // that is the body of an attached message shares the message's section.
    std::string partID;
    std::string mimeType; // lower case, "text/plain"
    std::optional<std::string> filename; // decoded
    std::optional<std::string> contentID; // without the angle brackets
    std::optional<std::string> description; // Content-Description, decoded
    std::optional<std::string> charset; // lower case, when the part names one
    Disposition disposition = Disposition::None;
    std::uint32_t size = 0; // bytes as sent, before the transfer encoding is undone; 0 for a multipart
    Encoding encoding = Encoding::SevenBit;
    // The transfer encoding's name as sent, lower case, when it is one the
    // kit does not know (Encoding::Other).
    std::optional<std::string> encodingName;
    // multipart/related: the content id of its root part ("start"), when given.
    std::optional<std::string> startID;
    // An attached message: what its envelope says of it.
    std::optional<MessageHeader> envelope;
    std::vector<Part> parts;

    friend bool operator==(const Part &, const Part &) = default;
};

} // namespace imapkit
