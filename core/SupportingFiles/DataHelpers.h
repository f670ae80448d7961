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

// An image or PDF type guessed from the first byte alone;
// "application/octet-stream" otherwise.
QString mimeType(const QByteArray &data);

// Two lower-case hex digits per byte, no separator.
QString hex(const QByteArray &data);

} // namespace orvanta
