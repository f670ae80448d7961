#pragma once

#include "imapkit/Encoding.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace imapkit {

// Undoes the transfer encoding of a MIME part. Received mail is often
// malformed, so decoding never fails: base64 skips what is not of its
// alphabet, quoted-printable keeps an "=" that starts no valid escape.
class TransferEncoding {
public:
    static std::string decode(std::string_view bytes, Encoding encoding);
    static std::string decodeBase64(std::string_view bytes);
    static std::string decodeQuotedPrintable(std::string_view bytes);
    // The size of a part once decoded, from its size as sent, for listing a
    // file before its bytes are fetched. Base64 as encoders write it (lines
    // of 76 characters, CRLF between them) is within two bytes of the
    // truth, the padding being unknown; any other encoding keeps its size.
    static std::uint64_t decodedSize(std::uint64_t sentSize, Encoding encoding);
};

} // namespace imapkit
