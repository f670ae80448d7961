#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace orvanta {

// The JSON array or object the bytes hold; absent for bytes that are not
// JSON and for a bare scalar at the top level.
std::optional<QJsonValue> convertDataToJSON(const QByteArray &data);

// The bytes as UTF-8 text, a byte-order mark kept as U+FEFF; absent when they
// are not valid UTF-8.
std::optional<QString> convertToString(const QByteArray &data);

// The MIME type of the bytes, told by their content alone against the
// signatures the system's MIME database knows: a PNG is "image/png" whatever
// its name, text is "text/plain" whatever letter it starts with. Empty bytes,
// and bytes nothing recognises, are "application/octet-stream".
QString mimeType(const QByteArray &data);

// As mimeType(data), the file name deciding only where the content cannot:
// bytes nothing recognises, and plain text that the name calls a kind of text
// ("notes.csv" is "text/csv"). Never overrules what the content shows, and
// empty bytes stay "application/octet-stream".
QString mimeType(const QByteArray &data, const QString &fileName);

// Two lower-case hex digits per byte, no separator.
QString hex(const QByteArray &data);

} // namespace orvanta
