#pragma once

#include "imapkit/MessageHeader.h"

#include <cstddef>
#include <string_view>

namespace imapkit {

// Reads the header block of a message (as BODY[HEADER] returns it) into a
// MessageHeader. Fields are split and unfolded here; To, Cc and Bcc count
// at every occurrence, any other field at its first; addresses, dates and
// message ids are read with libetpan's RFC 5322 parser, field by field, after
// comments are taken out (its comment parser recurses once per nesting
// level); text is decoded with EncodedWords. The header is hostile input:
// only its first maximumHeaderSize bytes are read, each field keeps at most
// maximumFieldSize bytes, and NUL bytes never reach a C string.
class HeaderParser {
public:
    static constexpr std::size_t maximumHeaderSize = std::size_t(1) << 20;
    static constexpr std::size_t maximumFieldSize = std::size_t(64) << 10;

    static MessageHeader parse(std::string_view bytes);
};

} // namespace imapkit
