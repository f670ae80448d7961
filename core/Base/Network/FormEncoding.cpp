/*
 * Turns parameters into form-encoded text and joins such text to an address. Nested JSON is
 * flattened by recursion into a list of "key=value" components, which are joined with "&" only at
 * the end.
 */
#include "Base/Network/FormEncoding.h"

#include <QJsonArray>
#include <QLocale>
#include <QUrl>

namespace orvanta {

namespace {

QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

QString scalarText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
        // Integers take their own path because a double would round large ones, such as
        // 9007199254740993.
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::String:
        return value.toString();
    default:
        return QString();
    }
}

// The key grows unencoded on the way down: {"a": {"b": [1, true]}} reaches the key "a[b][]" twice,
// both times with the value 1. An empty object or array adds no component at all.
void appendComponents(QList<QByteArray> &components, const QString &key, const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            appendComponents(components, key + QLatin1Char('[') + it.key() + QLatin1Char(']'), it.value());
        return;
    }
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            appendComponents(components, key + QStringLiteral("[]"), element);
        return;
    }
    // Encoding happens once, on the finished key; doing it at each level would encode the percent
    // signs again. The brackets therefore go out as %5B and %5D.
    components.append(encoded(key) + '=' + encoded(scalarText(value)));
}

} // namespace

QByteArray formEncoded(const QJsonObject &parameters)
{
    QList<QByteArray> components;
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        appendComponents(components, it.key(), it.value());
    return components.join('&');
}

QByteArray formEncoded(const StringDictionary &parameters)
{
    QList<QByteArray> components;
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        components.append(encoded(it.key()) + '=' + encoded(it.value()));
    return components.join('&');
}

QString appendingQuery(const QString &urlText, const QByteArray &query)
{
    if (query.isEmpty())
        return urlText;
    const QString separator = urlText.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    // The query must already be encoded; it is added as it stands.
    return urlText + separator + QString::fromLatin1(query);
}

} // namespace orvanta
