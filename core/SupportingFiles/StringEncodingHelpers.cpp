#include "SupportingFiles/StringEncodingHelpers.h"

#include "SupportingFiles/DataHelpers.h"

#include <QJsonDocument>

#include <unicode/ucnv.h>

#include <memory>

namespace orvanta {

quint64 fnv1a64(const QByteArray &bytes)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        hash ^= quint64(quint8(byte));
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

QString fnv1aHex(const QString &text)
{
    return QStringLiteral("%1").arg(fnv1a64(text.toUtf8()), 16, 16, QLatin1Char('0'));
}

std::optional<QByteArray> convertBase64ToData(const QString &text)
{
    // The standard decoder this replaces wants the padding: an unpadded text
    // is not base64 to it.
    if (text.size() % 4 != 0)
        return std::nullopt;
    QByteArray standard = text.toLatin1();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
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
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const int32_t length = int32_t(text.size());
    if (U_FAILURE(status) || text.size() != qsizetype(length))
        return std::nullopt;
    const int32_t needed = ucnv_fromUChars(converter.get(), nullptr, 0, source, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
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
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype percent = text.indexOf(QLatin1Char('%'), position);
        const qsizetype plainEnd = percent < 0 ? text.size() : percent;
        bytes.append(QStringView(text).mid(position, plainEnd - position).toUtf8());
        if (percent < 0)
            break;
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
    return percentDecoded(text).value_or(text);
}

std::optional<QJsonObject> convertStringToJSON(const QString &text)
{
    const auto value = convertDataToJSON(text.toUtf8());
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

} // namespace orvanta
