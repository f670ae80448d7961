#include "SupportingFiles/DataHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace orvanta {

std::optional<QJsonValue> convertDataToJSON(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    return std::nullopt;
}

std::optional<QString> convertToString(const QByteArray &data)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString mimeType(const QByteArray &data)
{
    if (data.isEmpty())
        return QStringLiteral("application/octet-stream");
    switch (quint8(data.at(0))) {
    case 0xFF:
        return QStringLiteral("image/jpeg");
    case 0x89:
        return QStringLiteral("image/png");
    case 0x47:
        return QStringLiteral("image/gif");
    case 0x49:
    case 0x4D:
        return QStringLiteral("image/tiff");
    case 0x25:
        return QStringLiteral("application/pdf");
    default:
        return QStringLiteral("application/octet-stream");
    }
}

QString hex(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex());
}

} // namespace orvanta
