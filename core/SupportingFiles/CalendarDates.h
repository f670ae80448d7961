#pragma once

#include <QDateTime>

#include <optional>

namespace orvanta {

// Calendar arithmetic in the user's calendar and time zone (ICU's defaults),
// as the send-later and read-later pickers use it. Results are in UTC.

// The date moved by whole calendar days (same wall time across a change of
// daylight-saving time), hours or minutes; n may be negative.
QDateTime dateByAddingDays(const QDateTime &date, int days);
QDateTime dateByAddingHours(const QDateTime &date, int hours);
QDateTime dateByAddingMinutes(const QDateTime &date, int minutes);

// The same day at hour:minute:00; absent for an hour outside 0-23 or a minute
// outside 0-59.
std::optional<QDateTime> dateAtTime(const QDateTime &date, int hour, int minute);

// The wall time of the date in the user's calendar and zone; 0:00:00 for an
// invalid date.
struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};
ClockTime clockTimeOf(const QDateTime &date);

// Midnight of the first day of the calendar week that holds the date, by the
// user's locale (Sunday in the United States, Monday in Germany).
QDateTime startOfWeek(const QDateTime &date);

// Year, month and day of day with the hour, minute and whole second of time.
QDateTime dateByCombiningDayFromDate(const QDateTime &day, const QDateTime &time);

// The start of the first weekend that begins after the date, by the weekend
// rule of the user's region; absent where the calendar has no weekend.
std::optional<QDateTime> nextWeekend(const QDateTime &date);

// The first moment after the coming weekend (from inside a weekend: after the
// current one); absent where the calendar has no weekend.
std::optional<QDateTime> nextWeekday(const QDateTime &date);

// Whole calendar days from now to date, negative for a past date; 0 when the
// calendar cannot tell.
int daysUntil(const QDateTime &date);
int daysUntil(const QDateTime &date, const QDateTime &now);

} // namespace orvanta
