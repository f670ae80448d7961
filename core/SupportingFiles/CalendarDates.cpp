/*
 * Does calendar arithmetic with ICU: each operation sets up a calendar at the given moment,
 * changes or reads its fields and turns the outcome back into a plain value. ICU passes one error
 * status through a chain of calls, so it is checked once at the end. A failed field operation is
 * fatal in functions that return a bare date, which have no value to report it with; elsewhere it
 * gives an absent value or zeros. The two weekend functions share one search over the days that
 * follow a date.
 */
#include "SupportingFiles/CalendarDates.h"

#include "SupportingFiles/IcuSupport.h"

namespace orvanta {

namespace {

std::unique_ptr<icu::Calendar> calendarAt(const QDateTime &date)
{
    auto calendar = icu_support::currentCalendar(date);
    if (!calendar)
        qFatal("CalendarDates: ICU cannot make a calendar");
    return calendar;
}

QDateTime added(const QDateTime &date, UCalendarDateFields field, int amount)
{
    auto calendar = calendarAt(date);
    UErrorCode status = U_ZERO_ERROR;
    // ICU's add keeps the wall time for a date field but counts elapsed time for hours and
    // minutes. Across a one-hour spring change, 12:00 plus 1 day is 12:00, only 23 hours later,
    // while 12:00 plus 24 hours is 13:00.
    calendar->add(field, amount, status);
    const UDate result = calendar->getTime(status);
    if (U_FAILURE(status))
        qFatal("CalendarDates: cannot add %d to field %d of %s (%s)", amount, int(field),
            qPrintable(date.toString(Qt::ISODateWithMs)), u_errorName(status));
    return icu_support::fromUDate(result);
}

// Clears the milliseconds too, so no fraction of the original moment is left in the result.
void setTimeOfDay(icu::Calendar &calendar, int hour, int minute, int second)
{
    calendar.set(UCAL_HOUR_OF_DAY, hour);
    calendar.set(UCAL_MINUTE, minute);
    calendar.set(UCAL_SECOND, second);
    calendar.set(UCAL_MILLISECOND, 0);
}

struct Weekend {
    UDate start;
    UDate end;
};

// Tells whether a weekend day that follows a day of this type belongs to a weekend already begun.
bool continuesWeekend(UCalendarWeekdayType type)
{
    return type == UCAL_WEEKEND || type == UCAL_WEEKEND_ONSET;
}

// Looks day by day, from the date's own day, for the first weekend that
// begins after the date; a week and a day covers every weekend rule.
std::optional<Weekend> weekendAfter(const QDateTime &date)
{
    auto day = calendarAt(date);
    const UDate after = icu_support::toUDate(date);
    UErrorCode status = U_ZERO_ERROR;
    setTimeOfDay(*day, 0, 0, 0);

    // Wraps the weekday into ICU's 1 (Sunday) to 7 (Saturday), so that the day before Sunday can
    // be asked for as 0: (0 + 6) % 7 + 1 is 7.
    const auto typeOf
        = [&](int32_t weekday) { return day->getDayOfWeekType(UCalendarDaysOfWeek((weekday + 6) % 7 + 1), status); };
    std::optional<UDate> start;
    for (int offset = 0; offset <= 8 && !start && U_SUCCESS(status); ++offset) {
        if (offset > 0)
            day->add(UCAL_DATE, 1, status);
        const int32_t weekday = day->get(UCAL_DAY_OF_WEEK, status);
        const UCalendarWeekdayType type = typeOf(weekday);
        const UDate midnight = day->getTime(status);
        UDate candidate = -1;
        // A full weekend day begins a weekend only if the day before was not part of it; an onset
        // day begins it at its transition, given in milliseconds after midnight.
        if (type == UCAL_WEEKEND && !continuesWeekend(typeOf(weekday - 1)))
            candidate = midnight;
        else if (type == UCAL_WEEKEND_ONSET)
            candidate = midnight + day->getWeekendTransition(UCalendarDaysOfWeek(weekday), status);
        // Strictly later than the date: from a Saturday noon, with a Saturday and Sunday weekend,
        // that day's midnight is passed over and the Saturday at offset 7 is taken.
        if (candidate >= 0 && candidate > after)
            start = candidate;
    }
    if (!start || U_FAILURE(status))
        return std::nullopt;

    // The calendar still stands on the day the weekend began, so the search for its end starts
    // with the next day and passes over full weekend days.
    for (int offset = 0; offset <= 7 && U_SUCCESS(status); ++offset) {
        day->add(UCAL_DATE, 1, status);
        const int32_t weekday = day->get(UCAL_DAY_OF_WEEK, status);
        const UCalendarWeekdayType type = typeOf(weekday);
        const UDate midnight = day->getTime(status);
        if (type == UCAL_WEEKDAY || type == UCAL_WEEKEND_ONSET)
            return Weekend { *start, midnight };
        if (type == UCAL_WEEKEND_CEASE)
            return Weekend { *start, midnight + day->getWeekendTransition(UCalendarDaysOfWeek(weekday), status) };
    }
    return std::nullopt;
}

} // namespace

QDateTime dateByAddingDays(const QDateTime &date, int days)
{
    return added(date, UCAL_DATE, days);
}

QDateTime dateByAddingHours(const QDateTime &date, int hours)
{
    return added(date, UCAL_HOUR_OF_DAY, hours);
}

QDateTime dateByAddingMinutes(const QDateTime &date, int minutes)
{
    return added(date, UCAL_MINUTE, minutes);
}

std::optional<QDateTime> dateAtTime(const QDateTime &date, int hour, int minute)
{
    // ICU calendars are lenient by default and would roll hour 24 into the next day, so the range
    // is checked first.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    auto calendar = icu_support::currentCalendar(date);
    if (!calendar)
        return std::nullopt;
    setTimeOfDay(*calendar, hour, minute, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate result = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return icu_support::fromUDate(result);
}

ClockTime clockTimeOf(const QDateTime &date)
{
    if (!date.isValid())
        return {};
    auto calendar = icu_support::currentCalendar(date);
    if (!calendar)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const ClockTime time { calendar->get(UCAL_HOUR_OF_DAY, status), calendar->get(UCAL_MINUTE, status),
        calendar->get(UCAL_SECOND, status) };
    return U_SUCCESS(status) ? time : ClockTime {};
}

QDateTime startOfWeek(const QDateTime &date)
{
    auto calendar = calendarAt(date);
    UErrorCode status = U_ZERO_ERROR;
    setTimeOfDay(*calendar, 0, 0, 0);
    const UCalendarDaysOfWeek first = calendar->getFirstDayOfWeek(status);
    // Goes back six days at most: where the week begins on Monday, a Sunday steps back six and a
    // Monday none.
    for (int step = 0; step < 7 && U_SUCCESS(status) && calendar->get(UCAL_DAY_OF_WEEK, status) != first; ++step)
        calendar->add(UCAL_DATE, -1, status);
    const UDate result = calendar->getTime(status);
    if (U_FAILURE(status))
        qFatal("CalendarDates: cannot find the start of a week (%s)", u_errorName(status));
    return icu_support::fromUDate(result);
}

QDateTime dateByCombiningDayFromDate(const QDateTime &day, const QDateTime &time)
{
    auto timeCalendar = calendarAt(time);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t hour = timeCalendar->get(UCAL_HOUR_OF_DAY, status);
    const int32_t minute = timeCalendar->get(UCAL_MINUTE, status);
    const int32_t second = timeCalendar->get(UCAL_SECOND, status);
    auto dayCalendar = calendarAt(day);
    setTimeOfDay(*dayCalendar, hour, minute, second);
    const UDate result = dayCalendar->getTime(status);
    if (U_FAILURE(status))
        qFatal("CalendarDates: cannot combine two dates (%s)", u_errorName(status));
    return icu_support::fromUDate(result);
}

std::optional<QDateTime> nextWeekend(const QDateTime &date)
{
    const auto weekend = weekendAfter(date);
    if (!weekend)
        return std::nullopt;
    return icu_support::fromUDate(weekend->start);
}

std::optional<QDateTime> nextWeekday(const QDateTime &date)
{
    const auto weekend = weekendAfter(date);
    if (!weekend)
        return std::nullopt;
    // With a Saturday and Sunday weekend, Wednesday plus 7 days lies past the coming Monday, so
    // that Monday is the answer. Saturday noon plus 7 days lies before the Monday found, nine days
    // off, so the one a week earlier is.
    const QDateTime end = icu_support::fromUDate(weekend->end);
    // From inside a weekend the search found the following one: step back a
    // week to the end of the current weekend.
    if (dateByAddingDays(date, 7) < end)
        return dateByAddingDays(end, -7);
    return end;
}

int daysUntil(const QDateTime &date)
{
    return daysUntil(date, QDateTime::currentDateTimeUtc());
}

int daysUntil(const QDateTime &date, const QDateTime &now)
{
    auto calendar = icu_support::currentCalendar(now);
    if (!calendar)
        return 0;
    UErrorCode status = U_ZERO_ERROR;
    // Counts completed days, not midnights crossed: 36 hours ahead gives 1, and 23:00 to 01:00 the
    // next day gives 0.
    const int32_t days = calendar->fieldDifference(icu_support::toUDate(date), UCAL_DATE, status);
    return U_SUCCESS(status) ? days : 0;
}

} // namespace orvanta
