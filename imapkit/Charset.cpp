/*
 * Converts bytes in a named, missing or misnamed charset to UTF-8. Names first pass through
 * normalizedName; ASCII, UTF-8 and Windows-1252 are then handled by the code here, and other names
 * go to an iconv handle wrapped in Converter. toUtf8 is the lenient path, which replaces what it
 * cannot read, while toUtf8Strictly gives up at the first such byte. detect only proposes a name
 * and converts nothing. No state outlives a call, since each conversion opens and closes its own
 * handle.
 */
#include "imapkit/Charset.h"

#include <iconv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace imapkit {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD"; // U+FFFD

// Quotes and white space are dropped wherever they stand, so a parameter copied with its quotes
// still matches: "ISO-8859-1" in quotes becomes windows-1252. The result may be empty, which
// callers take as no charset named. No alias target is itself an alias, so normalizing twice gives
// the same name.
std::string normalizedName(std::string_view charset)
{
    std::string name;
    for (const char c : charset) {
        if (c != '"' && c != '\'' && !std::isspace(static_cast<unsigned char>(c)))
            name += char(std::tolower(static_cast<unsigned char>(c)));
    }
    // Names mail uses that iconv spells otherwise, and labels that browsers
    // (and senders) take for a superset.
    static constexpr std::pair<std::string_view, std::string_view> aliases[] = {
        { "iso-8859-1", "windows-1252" },
        { "latin1", "windows-1252" },
        { "iso_8859-1", "windows-1252" },
        { "iso-8859-8-i", "iso-8859-8" },
        { "iso-8859-6-i", "iso-8859-6" },
        { "gb2312", "gbk" },
        { "ks_c_5601-1987", "cp949" },
        { "x-sjis", "shift_jis" },
        { "utf8", "utf-8" },
    };
    for (const auto &[alias, target] : aliases) {
        if (name == alias)
            return std::string(target);
    }
    return name;
}

// The length of the valid UTF-8 sequence at the start of bytes, or 0.
std::size_t utf8SequenceLength(std::string_view bytes)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The caller must pass at least one byte. As leads, C0 and C1 could only start overlong forms,
    // 80 to BF are continuation bytes, and F5 and above would pass U+10FFFF, so all of them give
    // 0.
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned lowest = 0, highest = 0xBF; // bounds of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        // After E0 a second byte below A0 would be overlong, and after ED one above 9F would make
        // a surrogate: ED A0 80 gives 0, while E2 82 AC gives 3.
        length = 3, lowest = lead == 0xE0 ? 0xA0 : 0x80, highest = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        // Below 90 after F0 is overlong, and above 8F after F4 is past U+10FFFF.
        length = 4, lowest = lead == 0xF0 ? 0x90 : 0x80, highest = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off at the end is invalid instead of being read
    // past the view.
    if (bytes.size() < length || byte(1) < lowest || byte(1) > highest)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

// Valid UTF-8 kept, each byte of an invalid sequence replaced.
std::string repairedUtf8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = utf8SequenceLength(bytes);
        if (length == 0) {
            text += replacement;
            // Moving on by a single byte keeps a good character that follows a bad lead: E2 82 41
            // becomes two U+FFFD and an A.
            bytes.remove_prefix(1);
        } else {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

// Never fails: a code the table leaves at zero keeps its own number, so 81 becomes U+0081 (C2 81),
// while 80 becomes U+20AC (E2 82 AC).
std::string windows1252ToUtf8(std::string_view bytes)
{
    // 0x80..0x9F; zero where Windows-1252 leaves the code undefined.
    static constexpr char16_t high[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
        0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
        0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        char16_t code = byte;
        if (byte >= 0x80 && byte <= 0x9F && high[byte - 0x80] != 0)
            code = high[byte - 0x80];
        if (code < 0x80) {
            text += char(code);
        } else if (code < 0x800) {
            text += char(0xC0 | (code >> 6));
            text += char(0x80 | (code & 0x3F));
        } else {
            text += char(0xE0 | (code >> 12));
            text += char(0x80 | ((code >> 6) & 0x3F));
            text += char(0x80 | (code & 0x3F));
        }
    }
    return text;
}

// Owns one iconv handle that converts to UTF-8. ok() must be checked before converting, since a
// name iconv does not know leaves no usable handle. Copying is forbidden because two owners would
// close the same handle twice.
class Converter {
public:
    explicit Converter(const std::string &from)
        : m_handle(iconv_open("UTF-8", from.c_str()))
    {
    }
    ~Converter()
    {
        if (ok())
            iconv_close(m_handle);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool ok() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // Nothing when a byte cannot be read.
    std::optional<std::string> convertStrictly(std::string_view bytes)
    {
        std::string text;
        char buffer[4096];
        // iconv takes a non-const pointer but does not write to the input; it moves in and inLeft
        // past what it has read.
        char *in = const_cast<char *>(bytes.data());
        std::size_t inLeft = bytes.size();
        while (inLeft > 0) {
            char *out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t r = iconv(m_handle, &in, &inLeft, &out, &outLeft);
            text.append(buffer, out - buffer);
            // E2BIG only means that the buffer is full: its content is already appended, and the
            // next round goes on from where in stands.
            if (r == std::size_t(-1) && errno != E2BIG)
                return std::nullopt;
        }
        char *out = buffer;
        std::size_t outLeft = sizeof buffer;
        // Without input, iconv writes whatever a stateful encoding still holds back and returns to
        // its initial state.
        if (iconv(m_handle, nullptr, nullptr, &out, &outLeft) == std::size_t(-1))
            return std::nullopt;
        text.append(buffer, out - buffer);
        return text;
    }

    std::string convert(std::string_view bytes)
    {
        std::string text;
        char buffer[4096];
        char *in = const_cast<char *>(bytes.data());
        std::size_t inLeft = bytes.size();
        while (inLeft > 0) {
            char *out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t r = iconv(m_handle, &in, &inLeft, &out, &outLeft);
            text.append(buffer, out - buffer);
            if (r != std::size_t(-1))
                continue;
            if (errno == E2BIG)
                continue;
            // EILSEQ, or EINVAL for a sequence cut off at the end: one byte
            // cannot be read; say so and go on after it.
            text += replacement;
            // Taking a byte off the input at each failure makes sure the loop ends; the null call
            // then puts the conversion back in its initial shift state.
            ++in;
            --inLeft;
            iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        }
        char *out = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(m_handle, nullptr, nullptr, &out, &outLeft); // flush a stateful encoding
        text.append(buffer, out - buffer);
        return text;
    }

private:
    iconv_t m_handle;
};

} // namespace

bool Charset::isValidUtf8(std::string_view bytes)
{
    // Empty input counts as valid.
    while (!bytes.empty()) {
        const std::size_t length = utf8SequenceLength(bytes);
        if (length == 0)
            return false;
        bytes.remove_prefix(length);
    }
    return true;
}

std::string Charset::unlabelledToUtf8(std::string_view bytes)
{
    // UTF-8 is tried first because Windows-1252 would accept any bytes: C3 A9 passes the test and
    // stays as it is, while a lone E9 fails it and becomes C3 A9.
    return isValidUtf8(bytes) ? std::string(bytes) : windows1252ToUtf8(bytes);
}

std::optional<std::string> Charset::toUtf8Strictly(std::string_view bytes, std::string_view charset)
{
    const std::string name = normalizedName(charset);
    if (name.empty() || name == "unknown-8bit" || name == "x-unknown" || name == "default")
        return std::nullopt;
    if (name == "us-ascii" || name == "ascii") {
        // toUtf8 reads such text as unlabelled; here a byte above 7F contradicts the label and
        // refuses the whole text.
        if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return std::nullopt;
        return std::string(bytes);
    }
    if (name == "utf-8")
        return isValidUtf8(bytes) ? std::optional<std::string>(bytes) : std::nullopt;
    // Text labelled iso-8859-1 or latin1 comes here too, through the aliases, and is held to the
    // same five codes.
    if (name == "windows-1252" || name == "cp1252") {
        // The five codes Windows-1252 leaves undefined.
        for (const char c : bytes) {
            const unsigned char byte = static_cast<unsigned char>(c);
            if (byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D)
                return std::nullopt;
        }
        return windows1252ToUtf8(bytes);
    }
    Converter converter(name);
    if (!converter.ok())
        return std::nullopt;
    std::optional<std::string> text = converter.convertStrictly(bytes);
    if (text && !isValidUtf8(*text))
        return std::nullopt;
    return text;
}

std::optional<std::string> Charset::detect(std::string_view bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector *detector = ucsdet_open(&status);
    if (U_FAILURE(status))
        return std::nullopt;
    // The detector reads a sample; a few kilobytes decide as well as more.
    const std::string_view sample = bytes.substr(0, 64 * 1024);
    // The detector refers to the sample without copying it, so bytes must stay alive until the
    // detector is closed. The cut also keeps the size within an int32.
    ucsdet_setText(detector, sample.data(), std::int32_t(sample.size()), &status);
    const UCharsetMatch *match = U_SUCCESS(status) ? ucsdet_detect(detector, &status) : nullptr;
    std::optional<std::string> name;
    if (U_SUCCESS(status) && match) {
        // The match and its name belong to the detector, so normalizedName has to make its copy
        // before ucsdet_close.
        if (const char *found = ucsdet_getName(match, &status); U_SUCCESS(status) && found)
            name = normalizedName(found);
    }
    ucsdet_close(detector);
    return name;
}

std::string Charset::toUtf8(std::string_view bytes, std::string_view charset)
{
    const std::string name = normalizedName(charset);
    // Pure ASCII passes through unlabelledToUtf8 unchanged, so these labels make a difference only
    // for text with 8-bit bytes.
    if (name.empty() || name == "us-ascii" || name == "ascii" || name == "unknown-8bit" || name == "x-unknown"
        || name == "default")
        return unlabelledToUtf8(bytes);
    if (name == "utf-8")
        return repairedUtf8(bytes);
    if (name == "windows-1252" || name == "cp1252")
        return windows1252ToUtf8(bytes);
    Converter converter(name);
    if (!converter.ok())
        return unlabelledToUtf8(bytes);
    // What iconv makes of valid input is valid UTF-8; the repair only guards
    // against a converter that passes through what it cannot map.
    return repairedUtf8(converter.convert(bytes));
}

} // namespace imapkit
