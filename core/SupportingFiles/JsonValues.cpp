/*
 * Each getter looks up a key, checks the JSON kind and only then converts, because Qt's own
 * conversions return a default on a mismatch and would hide it. An absent key reads as undefined
 * and fails the same check as null. Dates build on the string getter.
 */
#include "SupportingFiles/JsonValues.h"

#include "SupportingFiles/WireDates.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QMetaType>
#include <QVariant>

#include <cmath>

namespace orvanta {

std::optional<QString> jsonString(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> jsonBool(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> jsonInteger(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // Integers within range are kept exactly; only other numbers arrive as doubles.
    const QVariant variant = value.toVariant();
    // Reading such a value as a double would round it beyond 2^53: 9007199254740993 would become
    // 9007199254740992.
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    // 2^63 is exact as a double; every integral double below it fits.
    constexpr double limit = 9223372036854775808.0;
    // The bounds differ because -2^63 fits and 2^63 does not; casting a value out of range is
    // undefined behaviour.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -limit || number >= limit)
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<QJsonObject> jsonObject(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

std::optional<QList<QJsonObject>> jsonObjectArray(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<QJsonObject> result;
    // An empty array skips the loop and gives an empty list, which callers can tell from nothing.
    result.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
        result.append(element.toObject());
    }
    return result;
}

std::optional<QStringList> jsonStringArray(const QJsonObject &object, QStringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QStringList result;
    result.reserve(array.size());
    for (const QJsonValue &element : array) {
        // One element of another kind discards the strings already gathered, so a caller never
        // sees a partial list.
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

std::optional<QDateTime> jsonDate(const QJsonObject &object, QStringView key)
{
    // A missing or non-string value ends here; the parser only sees real strings, and its result
    // is passed on as it is.
    const std::optional<QString> text = jsonString(object, key);
    if (!text)
        return std::nullopt;
    return dateFromISO8601String(*text);
}

} // namespace orvanta
