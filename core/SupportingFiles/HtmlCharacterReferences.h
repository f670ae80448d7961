#pragma once

#include <QStringView>

#include <optional>

namespace orvanta {

// Decodes one character reference, from its "&" through its ";":
// "&#x41;"/"&#X41;" (hexadecimal) and "&#65;" (decimal) are read as C's strtoul
// reads numbers (leading white space and a sign accepted, reading stops at the
// first non-digit, no digits read as 0); named references are the 252 of
// HTML 4.01 plus "&apos;", matched exactly, with "&lang;"/"&rang;" giving
// U+3008/U+3009. Absent when the name is unknown or the number is not a
// Unicode scalar value.
std::optional<char32_t> decodeHtmlCharacterReference(QStringView reference);

} // namespace orvanta
