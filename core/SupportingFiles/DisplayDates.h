#pragma once

#include <QDateTime>
#include <QString>

namespace orvanta {

// Dates shown to the user, in the user's calendar, locale and time zone
// (ICU's defaults). Functions that compare with the present take it as now;
// the forms without it use the current time.

// format used as a template of the user's locale (so "MMM dd" may come out
// as "05. März"); as a literal pattern when the locale has no pattern for it.
QString toStringWithFormat(const QDateTime &date, const QString &format);
// pattern as written (ICU's pattern letters), with the names of the user's
// locale: "EEEE d" is "Monday 4" in English, "lundi 4" in French.
QString toStringWithPattern(const QDateTime &date, const QString &pattern);
// Template "EEE, MMM dd".
QString toShortDateString(const QDateTime &date);
// Template "yyyy EEE, MMM dd".
QString toDateString(const QDateTime &date);
// The locale's short time, no date.
QString toTimeString(const QDateTime &date);

// The time on the day of now, "MMM dd" within its year, "MM/dd/yy" before.
QString toTimeStampString(const QDateTime &date);
QString toTimeStampString(const QDateTime &date, const QDateTime &now);

// The time (after "Today, " when showToday) on the day of now; otherwise
// "MMM dd 'at' h:mm a" within its year and "MM/dd/yy 'at' h:mm a" before,
// after "E " when showDayOfWeek.
QString toFullTimeStampString(const QDateTime &date, bool showDayOfWeek = true, bool showToday = false);
QString toFullTimeStampString(const QDateTime &date, bool showDayOfWeek, bool showToday, const QDateTime &now);

// "Just now", "3 seconds ago", "A minute ago" ... "Last year", by the largest
// calendar unit between the date and now; a future date reads like a past
// one. The flag changes nothing.
QString timeAgoString(const QDateTime &date, bool flag = false);
QString timeAgoString(const QDateTime &date, bool flag, const QDateTime &now);

} // namespace orvanta
