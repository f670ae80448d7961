#pragma once

namespace imapkit {

// The transfer encoding of a MIME part (Content-Transfer-Encoding), with the
// numbers IMAP body structures use for them.
enum class Encoding {
    SevenBit = 0,
    EightBit = 1,
    Binary = 2,
    Base64 = 3,
    QuotedPrintable = 4,
    Other = 5, // a name we do not know (x-uuencode): the bytes stay as sent
};

} // namespace imapkit
