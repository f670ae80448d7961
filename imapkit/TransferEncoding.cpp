/*
 * Turns the body of a MIME part from its transfer encoding back into bytes, and estimates the
 * decoded size from the sent size alone. decode() picks the decoder by encoding and copies the
 * input unchanged where there is nothing to undo. Both decoders make one forward pass, keep no
 * state between calls and so need the whole part at once.
 */
#include "imapkit/TransferEncoding.h"

#include <array>
#include <cstdint>

namespace imapkit {

namespace {

// Maps each byte to its six-bit value, or to -1 outside the alphabet. Lookups must go through
// unsigned char, or bytes above 127 could index below zero.
constexpr std::array<signed char, 256> base64Values = [] {
    std::array<signed char, 256> values {};
    values.fill(-1);
    const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return values;
}();

// Returns -1 for what is no hex digit; lower case is accepted too.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::uint64_t TransferEncoding::decodedSize(std::uint64_t sentSize, Encoding encoding)
{
    if (encoding != Encoding::Base64)
        return sentSize;
    // Each full line is 76 characters and a CRLF.
    const std::uint64_t characters = sentSize - 2 * (sentSize / 78);
    // A remainder of 2 or 3 characters gives 1 or 2 more bytes. For 80 bytes sent, one CRLF is
    // taken off, leaving 78 characters: 19 groups give 57 bytes and the remaining 2 characters one
    // more, 58.
    return characters / 4 * 3 + (characters % 4 == 0 ? 0 : (characters % 4) * 3 / 4);
}

std::string TransferEncoding::decode(std::string_view bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Base64:
        return decodeBase64(bytes);
    case Encoding::QuotedPrintable:
        return decodeQuotedPrintable(bytes);
    case Encoding::SevenBit:
    case Encoding::EightBit:
    case Encoding::Binary:
    case Encoding::Other:
        break;
    }
    return std::string(bytes);
}

std::string TransferEncoding::decodeBase64(std::string_view bytes)
{
    // Room for the largest result: three bytes per whole group, plus up to two from an unfinished
    // one. The unused end is cut off by the resize below.
    std::string decoded(bytes.size() / 4 * 3 + 3, '\0');
    char *out = decoded.data();
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    std::uint32_t bits = 0;
    int count = 0;
    while (i < size) {
        // Whole groups of four characters of the alphabet, as most of every
        // line is, four at a time; anything else goes one by one below.
        while (count == 0 && i + 4 <= size) {
            const int a = base64Values[in[i]];
            const int b = base64Values[in[i + 1]];
            const int c = base64Values[in[i + 2]];
            const int d = base64Values[in[i + 3]];
            // -1 has its sign bit set, so the OR is negative as soon as one of the four is outside
            // the alphabet. Nothing is consumed then; the slow path takes the next character.
            if ((a | b | c | d) < 0)
                break;
            const std::uint32_t group
                = std::uint32_t(a) << 18 | std::uint32_t(b) << 12 | std::uint32_t(c) << 6 | std::uint32_t(d);
            out[0] = char(group >> 16);
            out[1] = char(group >> 8);
            out[2] = char(group);
            out += 3;
            i += 4;
        }
        if (i == size)
            break;
        const char c = char(in[i++]);
        if (c == '=')
            break; // padding: whatever follows is not part of this part
        // Line breaks and stray characters are skipped without touching count, so a group may
        // continue across them. The fast path resumes once count is back at 0.
        const int value = base64Values[static_cast<unsigned char>(c)];
        if (value < 0)
            continue;
        bits = (bits << 6) | std::uint32_t(value);
        if (++count == 4) {
            out[0] = char(bits >> 16);
            out[1] = char(bits >> 8);
            out[2] = char(bits);
            out += 3;
            bits = 0;
            count = 0;
        }
    }
    // A final group of two or three characters still carries whole bytes.
    if (count == 2) {
        *out++ = char(bits >> 4);
    } else if (count == 3) {
        *out++ = char(bits >> 10);
        *out++ = char(bits >> 2);
    }
    // Two characters hold 12 bits, of which the top 8 are a byte: "QQ" gives 16 * 64 + 16 = 1040,
    // and 1040 >> 4 = 65, "A". A single leftover character holds only six bits and is dropped.
    decoded.resize(std::size_t(out - decoded.data()));
    return decoded;
}

std::string TransferEncoding::decodeQuotedPrintable(std::string_view bytes)
{
    std::string decoded;
    decoded.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == ' ' || c == '\t') {
            // White space at the end of a line was added in transport.
            std::size_t end = i;
            while (end < bytes.size() && (bytes[end] == ' ' || bytes[end] == '\t'))
                ++end;
            // The run is dropped only before a line end or the end of the input; the line break
            // itself is copied by the next turn. A space written as =20 survives, since decoded
            // bytes are not looked at again.
            if (end == bytes.size() || bytes[end] == '\r' || bytes[end] == '\n') {
                i = end;
                continue;
            }
            decoded.append(bytes.substr(i, end - i));
            i = end;
            continue;
        }
        if (c != '=') {
            decoded += c;
            ++i;
            continue;
        }
        // A soft line break: "=", maybe white space, then CRLF or LF.
        std::size_t after = i + 1;
        while (after < bytes.size() && (bytes[after] == ' ' || bytes[after] == '\t'))
            ++after;
        if (after < bytes.size() && bytes[after] == '\r' && after + 1 < bytes.size() && bytes[after + 1] == '\n') {
            i = after + 2;
            continue;
        }
        if (after < bytes.size() && bytes[after] == '\n') {
            i = after + 1;
            continue;
        }
        // An "=" that ends the input, with or without white space after it, is dropped like a soft
        // break.
        if (after == bytes.size()) {
            i = after;
            continue;
        }
        if (i + 2 < bytes.size() && hexValue(bytes[i + 1]) >= 0 && hexValue(bytes[i + 2]) >= 0) {
            // "=3D" gives 3 * 16 + 13 = 61, which is "=".
            decoded += char(hexValue(bytes[i + 1]) * 16 + hexValue(bytes[i + 2]));
            i += 3;
            continue;
        }
        // Only the "=" is consumed, so what follows is decoded as ordinary text: "=ZZ" stays
        // "=ZZ".
        decoded += '=';
        ++i;
    }
    return decoded;
}

} // namespace imapkit
