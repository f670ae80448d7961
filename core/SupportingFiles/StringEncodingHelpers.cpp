/*
 * Converts between text and its encoded forms: FNV-1a hashes, base64 in both alphabets, IMAP
 * mailbox names, percent escapes and JSON. The decoders return nothing when the input is
 * malformed, and removeUrlEncoding() alone falls back to the text it was given.
 * convertBase64ToData() tries decodeWholeGroups() first and leaves what that refuses to Qt's
 * decoder. Decoders with a text result gather all bytes first and convert them in one go.
 */
#include "SupportingFiles/StringEncodingHelpers.h"

#include "SupportingFiles/DataHelpers.h"

#include <QJsonDocument>

#include <unicode/ucnv.h>

#include <array>
#include <memory>

namespace orvanta {

quint64 fnv1a64(const QByteArray &bytes)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        // Cast to unsigned first: where char is signed, a byte from 0x80 up would otherwise spread
        // its sign over the upper bits and change the hash.
        hash ^= quint64(quint8(byte));
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

QString fnv1aHex(const QString &text)
{
    // Zero-padded to 16 digits, so the length is fixed and safeFileName() can take the first 8.
    // Folder names are built from this text: a change to the hash or its form would give the same
    // id another folder.
    return QStringLiteral("%1").arg(fnv1a64(text.toUtf8()), 16, 16, QLatin1Char('0'));
}

namespace {

// The value of a letter of either alphabet, -1 for any other character.
constexpr std::array<qint8, 128> base64Values = [] {
    std::array<qint8, 128> values {};
    // -1 marks a character of neither alphabet; "=" stays -1 too, so padding in the middle of a
    // text is refused.
    for (qint8 &value : values)
        value = -1;
    for (int i = 0; i < 26; ++i) {
        values[size_t('A' + i)] = qint8(i);
        values[size_t('a' + i)] = qint8(26 + i);
    }
    for (int i = 0; i < 10; ++i)
        values[size_t('0' + i)] = qint8(52 + i);
    values[size_t('+')] = values[size_t('-')] = 62;
    values[size_t('/')] = values[size_t('_')] = 63;
    return values;
}();

// A message part's body is tens of kilobytes of base64 read straight from
// the UTF-16 text: no Latin-1 copy, no translated copy. Only a text of whole
// groups with at most two "=" ending it is read here; anything else is left
// to the general decoder, which decides what it means.
std::optional<QByteArray> decodeWholeGroups(QStringView text)
{
    qsizetype padding = 0;
    if (text.size() >= 4 && text.back() == u'=')
        padding = text.at(text.size() - 2) == u'=' ? 2 : 1;
    const qsizetype letters = text.size() - padding;
    // Four letters give three bytes, and a padded last group gives 2 or 1: "TWFu" needs 3, "TWE="
    // 2 and "TQ==" 1. This relies on the caller having checked that the length is a multiple of 4;
    // letters left over would otherwise be skipped in silence.
    QByteArray bytes(letters / 4 * 3 + (padding ? 3 - padding : 0), Qt::Uninitialized);
    char *out = bytes.data();
    const char16_t *in = text.utf16();
    const auto value = [](char16_t c) { return c < 128 ? int(base64Values[c]) : -1; };
    qsizetype i = 0;
    for (; i + 4 <= letters; i += 4) {
        const int a = value(in[i]), b = value(in[i + 1]), c = value(in[i + 2]), d = value(in[i + 3]);
        // One test for four letters: -1 has the sign bit set, so the combined value is negative as
        // soon as one letter is invalid.
        if ((a | b | c | d) < 0)
            return std::nullopt;
        // Four 6-bit values make 24 bits: "TWFu" is 19, 22, 5 and 46, together 0x4D616E, written
        // out as "Man".
        const quint32 group = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
        *out++ = char(group >> 16);
        *out++ = char(group >> 8);
        *out++ = char(group);
    }
    if (padding) {
        // With two "=" the third place holds padding, not a letter, so it counts as 0 and just one
        // byte is written.
        const int a = value(in[i]), b = value(in[i + 1]), c = padding == 1 ? value(in[i + 2]) : 0;
        if ((a | b | c) < 0)
            return std::nullopt;
        const quint32 group = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6;
        *out++ = char(group >> 16);
        if (padding == 1)
            *out++ = char(group >> 8);
    }
    return bytes;
}

} // namespace

std::optional<QByteArray> convertBase64ToData(const QString &text)
{
    // The standard decoder this replaces wants the padding: an unpadded text
    // is not base64 to it.
    if (text.size() % 4 != 0)
        return std::nullopt;
    // An empty text goes on to the general decoder, which returns empty data for it, not a
    // failure.
    if (!text.isEmpty()) {
        if (std::optional<QByteArray> bytes = decodeWholeGroups(text))
            return bytes;
    }
    QByteArray standard = text.toLatin1();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Refused here because toLatin1() has no faithful form for characters beyond Latin-1. It
        // yields one byte per UTF-16 unit, so i addresses the same character in both.
        if (c.unicode() > 0x7f)
            return std::nullopt;
        if (c == u'-')
            standard[i] = '+';
        else if (c == u'_')
            standard[i] = '/';
    }
    auto decoded = QByteArray::fromBase64Encoding(standard, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QString> convertBase64ToString(const QString &text)
{
    const auto data = convertBase64ToData(text);
    if (!data)
        return std::nullopt;
    return convertToString(*data);
}

std::optional<QString> utf7ImapFormattedString(const QString &text)
{
    if (!text.isValidUtf16())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open("IMAP-mailbox-name", &status), ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    // Makes a character the converter cannot map an error; by default ICU would put a substitute
    // in its place and the mailbox name would silently differ.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const int32_t length = int32_t(text.size());
    // ICU takes a 32-bit length; comparing it with the real size catches a text too long for the
    // cast.
    if (U_FAILURE(status) || text.size() != qsizetype(length))
        return std::nullopt;
    const int32_t needed = ucnv_fromUChars(converter.get(), nullptr, 0, source, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    // ICU functions do nothing when handed a failed status, so the expected overflow must be
    // cleared before the real conversion.
    status = U_ZERO_ERROR;
    QByteArray bytes(needed, Qt::Uninitialized);
    ucnv_fromUChars(converter.get(), bytes.data(), needed, source, length, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return convertToString(bytes);
}

std::optional<QString> percentDecoded(const QString &text)
{
    const auto hexValue = [](QChar c) -> int {
        if (c >= u'0' && c <= u'9')
            return c.unicode() - u'0';
        if (c >= u'a' && c <= u'f')
            return c.unicode() - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c.unicode() - u'A' + 10;
        return -1;
    };
    if (!text.contains(QLatin1Char('%')))
        return text;
    // Collects bytes, not characters, because one character may span several escapes: "%C3%BC" is
    // 0xC3 (12 * 16 + 3) and 0xBC, which form U+00FC just when read together.
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype percent = text.indexOf(QLatin1Char('%'), position);
        const qsizetype plainEnd = percent < 0 ? text.size() : percent;
        bytes.append(QStringView(text).mid(position, plainEnd - position).toUtf8());
        if (percent < 0)
            break;
        // Two digits must follow the sign: "%41" passes, while "100%" and "%4" fail the whole
        // text.
        if (percent + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text.at(percent + 1));
        const int low = hexValue(text.at(percent + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        position = percent + 3;
    }
    return convertToString(bytes);
}

QString removeUrlEncoding(const QString &text)
{
    // One bad escape returns the whole text untouched, with its valid escapes undecoded: "a%20b%"
    // stays as it is.
    return percentDecoded(text).value_or(text);
}

std::optional<QJsonObject> convertStringToJSON(const QString &text)
{
    const auto value = convertDataToJSON(text.toUtf8());
    // Valid JSON with an array or a plain value at the top gives nothing as well.
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

} // namespace orvanta
