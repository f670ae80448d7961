#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace orvanta {

using StringDictionary = QMap<QString, QString>;

// Parameters in the URL form encoding ("a=1&b=x%20y"), keys in sorted order,
// keys and values percent-encoded (only unreserved characters stay as they
// are). Numbers are written plainly, Booleans as 1 and 0, null as an empty
// value; an array gives "key[]=" once per element and an object "key[sub]=",
// nested as deep as the value goes.
QByteArray formEncoded(const QJsonObject &parameters);
QByteArray formEncoded(const StringDictionary &parameters);

// The address text with an encoded query added: after "?", or after "&" when
// the text already has a query. Unchanged for an empty query.
QString appendingQuery(const QString &urlText, const QByteArray &query);

} // namespace orvanta
