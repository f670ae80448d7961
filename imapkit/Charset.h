#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace imapkit {

// Turns text in a charset a message names into UTF-8 (iconv). Mail lies about
// its charsets, so nothing here fails: bytes a charset cannot read become
// U+FFFD one by one and the rest is kept; a charset iconv does not know, and
// text that names none, are read as UTF-8 when they are valid UTF-8 and as
// Windows-1252 (a superset of Latin-1) otherwise.
class Charset {
public:
    static std::string toUtf8(std::string_view bytes, std::string_view charset);
    // Text that names no charset (raw 8-bit header bytes).
    static std::string unlabelledToUtf8(std::string_view bytes);
    static bool isValidUtf8(std::string_view bytes);
    // The text when the charset is one we can read and every byte is valid
    // in it; nothing otherwise.
    static std::optional<std::string> toUtf8Strictly(std::string_view bytes, std::string_view charset);
    // The charset ICU's detector finds most likely for text that names none
    // (lower case), or nothing when it finds none.
    static std::optional<std::string> detect(std::string_view bytes);
};

} // namespace imapkit
