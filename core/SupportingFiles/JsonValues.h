#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// Reading the service's JSON objects the way every record does: a key counts
// only when it holds a value of the expected kind; a missing key, JSON null or
// a value of another kind gives nothing, and the record keeps its default.

std::optional<QString> jsonString(const QJsonObject &object, QStringView key);
// true and false only; the numbers 0 and 1 are not Booleans.
std::optional<bool> jsonBool(const QJsonObject &object, QStringView key);
// A JSON number with no fractional part that a signed 64-bit integer holds
// exactly (so 30600 and 30600.0, never 30600.5, "30600" or true).
std::optional<qint64> jsonInteger(const QJsonObject &object, QStringView key);
std::optional<QJsonObject> jsonObject(const QJsonObject &object, QStringView key);
// An array whose elements are all objects (an empty array included); nothing
// when any element is of another kind.
std::optional<QList<QJsonObject>> jsonObjectArray(const QJsonObject &object, QStringView key);
// An array whose elements are all strings.
std::optional<QStringList> jsonStringArray(const QJsonObject &object, QStringView key);
// A string that dateFromISO8601String() reads.
std::optional<QDateTime> jsonDate(const QJsonObject &object, QStringView key);

} // namespace orvanta
