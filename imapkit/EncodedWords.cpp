/*
 * Turns raw header text into displayable UTF-8 in three steps. segmentsOf cuts the text into
 * encoded words, already undone from Base64 or Q to bytes, and the raw runs around them. decode
 * then joins words of one charset, converts them through Charset and drops white space between
 * words. readable comes last, so that control characters hidden inside an encoded word are caught
 * as well as raw ones.
 */
#include "imapkit/EncodedWords.h"

#include "imapkit/Charset.h"
#include "imapkit/TransferEncoding.h"

#include <cctype>
#include <optional>
#include <vector>

namespace imapkit {

namespace {

// Longer words than RFC 2047 allows are common; past this, "=?" is text.
constexpr std::size_t maximumWordLength = 1024;
// Bounds the search for the end of the charset name after a stray "=?".
constexpr std::size_t maximumCharsetLength = 64;

// bytes are still in the word's own charset; conversion waits until neighbouring words have been
// joined.
struct Segment {
    bool encoded = false;
    std::string charset; // lower case, for an encoded word
    std::string bytes; // decoded bytes of a word, or raw text
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char lower = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

// An "=" without two hex digits after it is kept as text. For example, "caf=E9_au" gives the bytes
// of "caf", E9, a space and "au".
std::string decodeQ(std::string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '_') {
            bytes += ' ';
        } else if (text[i] == '=' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// The encoded word "=?charset?B|Q?text?=" at text[at], if there is one.
std::optional<Segment> encodedWordAt(std::string_view text, std::size_t at, std::size_t &end)
{
    // The caller guarantees "=?" at text[at]; end is set only when a word is returned. In
    // "=?utf-8?Q?a?=" at 0, the charset is 2 to 6, the kind is at 8, the text at 10, and end
    // becomes 13.
    std::size_t i = at + 2;
    const std::size_t charsetStart = i;
    while (i < text.size() && text[i] != '?' && !isSpace(text[i]) && i - charsetStart <= maximumCharsetLength)
        ++i;
    // The length is tested before text[i] and text[i + 2] are read, as the scan may have stopped
    // at the end of the text.
    if (i == charsetStart || i + 2 >= text.size() || text[i] != '?' || text[i + 2] != '?')
        return std::nullopt;
    std::string charset(text.substr(charsetStart, i - charsetStart));
    if (const std::size_t language = charset.find('*'); language != std::string::npos)
        charset.resize(language); // RFC 2231 language tag
    const char kind = char(std::toupper(static_cast<unsigned char>(text[i + 1])));
    if (charset.empty() || (kind != 'B' && kind != 'Q'))
        return std::nullopt;
    // The search for "?=" starts after the second question mark; otherwise Q text beginning with
    // "=41" would seem to close the word at once.
    const std::size_t textStart = i + 3;
    std::size_t close = textStart;
    while (close + 1 < text.size() && !(text[close] == '?' && text[close + 1] == '=')) {
        if (isSpace(text[close]) || close - at > maximumWordLength)
            return std::nullopt;
        ++close;
    }
    if (close + 1 >= text.size())
        return std::nullopt;
    const std::string_view encoded = text.substr(textStart, close - textStart);
    end = close + 2;
    Segment word;
    word.encoded = true;
    for (char &c : charset)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    word.charset = std::move(charset);
    word.bytes = kind == 'B' ? TransferEncoding::decodeBase64(encoded) : decodeQ(encoded);
    return word;
}

std::vector<Segment> segmentsOf(std::string_view text)
{
    std::vector<Segment> segments;
    std::size_t rawStart = 0;
    std::size_t at = 0;
    while ((at = text.find("=?", at)) != std::string_view::npos) {
        std::size_t end = 0;
        std::optional<Segment> word = encodedWordAt(text, at, end);
        if (!word) {
            // rawStart stays where it is, so the rejected "=?" becomes part of the surrounding raw
            // run.
            ++at;
            continue;
        }
        if (at > rawStart)
            segments.push_back({ false, {}, std::string(text.substr(rawStart, at - rawStart)) });
        segments.push_back(std::move(*word));
        at = rawStart = end;
    }
    if (rawStart < text.size())
        segments.push_back({ false, {}, std::string(text.substr(rawStart)) });
    // Raw segments are never empty and never adjacent, since one is added only before a word or at
    // the end. decode relies on this when it looks just one raw segment ahead.
    return segments;
}

bool onlySpace(const std::string &text)
{
    for (const char c : text) {
        if (!isSpace(c))
            return false;
    }
    return true;
}

} // namespace

std::string EncodedWords::readable(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Working byte by byte is harmless to UTF-8, whose multi-byte characters use only bytes
        // from 80 up. A CR LF pair gives two spaces.
        if (c == '\r' || c == '\n' || c == '\t')
            result += ' ';
        else if (byte < 0x20 || byte == 0x7F)
            result += "\xEF\xBF\xBD";
        else
            result += c;
    }
    return result;
}

std::string EncodedWords::decode(std::string_view text)
{
    std::vector<Segment> segments = segmentsOf(text);
    std::string decoded;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment &segment = segments[i];
        if (!segment.encoded) {
            // White space is dropped between words of different charsets too; next to raw text it
            // is kept.
            const bool betweenWords
                = i > 0 && i + 1 < segments.size() && segments[i - 1].encoded && segments[i + 1].encoded;
            if (!(betweenWords && onlySpace(segment.bytes)))
                decoded += Charset::unlabelledToUtf8(segment.bytes);
            continue;
        }
        // The words "=C3" and "=A9" in UTF-8 join to C3 A9, one character; converted apart, each
        // would give U+FFFD. segment keeps referring to the first word while i moves on, so each
        // later charset is compared with that one.
        std::string bytes = segment.bytes;
        // Join the following words of the same charset, with or without
        // white space between them.
        for (;;) {
            if (i + 1 < segments.size() && segments[i + 1].encoded && segments[i + 1].charset == segment.charset) {
                bytes += segments[i + 1].bytes;
                i += 1;
            } else if (i + 2 < segments.size() && !segments[i + 1].encoded && onlySpace(segments[i + 1].bytes)
                && segments[i + 2].encoded && segments[i + 2].charset == segment.charset) {
                bytes += segments[i + 2].bytes;
                // i is left on the last word taken, and the outer loop's increment then steps past
                // it.
                i += 2;
            } else {
                break;
            }
        }
        decoded += Charset::toUtf8(bytes, segment.charset);
    }
    // Control bytes are replaced only after conversion, because charsets such as ISO-2022-JP need
    // their escape bytes to be decoded.
    return readable(decoded);
}

} // namespace imapkit
