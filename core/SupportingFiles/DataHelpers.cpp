/*
 * Turns raw bytes into JSON, text, hex or a MIME type with Qt's parsers and MIME database; bytes
 * that are not JSON or not UTF-8 come back as an absent value.
 */
#include "SupportingFiles/DataHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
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
    // Assigning to a QString is what runs the decoder, so hasError() below means something only
    // after this line.
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString mimeType(const QByteArray &data)
{
    if (data.isEmpty())
        return QStringLiteral("application/octet-stream");
    return QMimeDatabase().mimeTypeForData(data).name();
}

QString mimeType(const QByteArray &data, const QString &fileName)
{
    const QString byContent = mimeType(data);
    if (data.isEmpty())
        return byContent; // no content is no file of any kind, whatever its name
    const QMimeType byName = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    if (byName.isDefault())
        return byContent;
    const bool unrecognised = byContent == QLatin1String("application/octet-stream");
    // The name may refine plain text only to a type derived from it: text named "photo.png" stays
    // "text/plain", since image/png does not inherit text/plain.
    const bool plainText = byContent == QLatin1String("text/plain") && byName.inherits(byContent);
    return unrecognised || plainText ? byName.name() : byContent;
}

QString hex(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex());
}

} // namespace orvanta
