#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace orvanta {

// Dates on the wire: Gregorian, UTC, the POSIX locale, whatever the user's
// settings.

// "yyyy-MM-dd'T'HH:mm:ss.SSS'Z'": always milliseconds and the letter Z.
// Empty for an invalid date.
QString toISO8601String(const QDateTime &date);

// Reads "yyyy-MM-dd'T'HH:mm:ss.SSS" or "yyyy-MM-dd'T'HH:mm:ss", each followed by
// "Z" or an offset such as "+02:00". The whole text must be the date; absent
// otherwise. The result is in UTC.
std::optional<QDateTime> dateFromISO8601String(const QString &text);

// "yyyy-MM-dd'T'HH:mm:ss" in UTC, for analytics.
QString toMixpanelDateString(const QDateTime &date);

} // namespace orvanta
