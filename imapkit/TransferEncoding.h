#pragma once

#include "imapkit/Encoding.h"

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
};

} // namespace imapkit
