#pragma once

#include <string>
#include <string_view>

namespace imapkit {

// Decodes header text for people to read: RFC 2047 encoded words in any
// charset, and raw 8-bit bytes, into UTF-8. White space between two encoded
// words is dropped, and adjacent words of one charset are joined before
// conversion so that a character split across them survives. Line breaks and
// tabs become spaces; NUL and other control characters, which a header could
// use to cut or hide text, become U+FFFD.
class EncodedWords {
public:
    static std::string decode(std::string_view text);
    // UTF-8 text with its line breaks and control characters treated as above.
    static std::string readable(std::string_view text);
};

} // namespace imapkit
