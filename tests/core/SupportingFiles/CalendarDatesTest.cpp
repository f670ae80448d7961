// Calendar arithmetic in the user's calendar and time zone: daylight-saving
// changes, weekend rules of different regions.
#include "UserCalendar.h"
#include "support/QtPrinters.h"

#include "SupportingFiles/CalendarDates.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// The offset in the text fixes the moment, and toUTC() then drops it. The functions under test get
// no hint of the local time from their argument and have to take it from the user's calendar.
QDateTime calendarAt(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

} // namespace

TEST(CalendarDates, AddingKeepsWallTimeAcrossDaylightSaving)
{
    // The functions take no zone argument, so the zone has to come from what this object sets up.
    // It is a named local so that it lives until the last check.
    const test::UserCalendar calendar("en_US", "America/New_York");
    // 2017-03-11 12:00 EST; the clocks go forward the next night.
    const QDateTime saturdayNoon = calendarAt("2017-03-11T12:00:00-05:00");
    // Noon EST is 17:00 UTC and noon EDT is 16:00 UTC, so this "day" is only 23 hours long. Adding
    // 86400 seconds would give 13:00.
    EXPECT_EQ(dateByAddingDays(saturdayNoon, 1), calendarAt("2017-03-12T12:00:00-04:00"));
    EXPECT_EQ(dateByAddingDays(saturdayNoon, -366), calendarAt("2016-03-10T12:00:00-05:00"));
    // Hours are elapsed time, unlike days: 24 of them from 17:00 UTC reach 17:00 UTC the next day,
    // which the clocks now show as 13:00.
    EXPECT_EQ(dateByAddingHours(saturdayNoon, 24), calendarAt("2017-03-12T13:00:00-04:00"));
    EXPECT_EQ(dateByAddingMinutes(saturdayNoon, -90), calendarAt("2017-03-11T10:30:00-05:00"));
    EXPECT_EQ(dateByAddingDays(calendarAt("2017-12-31T23:30:00-05:00"), 1), calendarAt("2018-01-01T23:30:00-05:00"));
}

TEST(CalendarDates, DateAtTimeOnTheUsersDay)
{
    const test::UserCalendar calendar("en_US", "America/New_York");
    // Sunday evening in New York is Monday in UTC: the user's day counts.
    const QDateTime sundayEvening = calendarAt("2017-03-05T22:15:42.250-05:00");
    // The day is kept, while seconds and fraction are set to zero: nothing of the 42.250 seconds
    // remains. In UTC the moment is already 03:15 on 6 March, so working on the UTC day would land
    // a day late.
    EXPECT_EQ(dateAtTime(sundayEvening, 9, 30), calendarAt("2017-03-05T09:30:00-05:00"));
    EXPECT_EQ(dateAtTime(sundayEvening, 0, 0), calendarAt("2017-03-05T00:00:00-05:00"));
    EXPECT_EQ(dateAtTime(sundayEvening, 23, 59), calendarAt("2017-03-05T23:59:00-05:00"));
    // Each pair lies one step outside the valid range of 0 to 23 hours or 0 to 59 minutes. The
    // result is then empty; 24:00 does not roll over into the next day.
    for (const auto &[hour, minute] : { std::pair(24, 0), std::pair(-1, 0), std::pair(9, 60), std::pair(9, -1) }) {
        SCOPED_TRACE(std::to_string(hour) + ":" + std::to_string(minute));
        EXPECT_FALSE(dateAtTime(sundayEvening, hour, minute));
    }
}

TEST(CalendarDates, CombiningDayAndTime)
{
    const test::UserCalendar calendar("en_US", "America/New_York");
    // 20:00 in New York is 01:00 UTC on 6 March, so the day too has to be read in the user's zone.
    const QDateTime day = calendarAt("2017-03-05T20:00:00-05:00");
    // A summer time at offset -04:00. Only its clock reading, 09:14:15, is carried over; the
    // result gets the -05:00 that applies on the March day.
    const QDateTime time = calendarAt("2017-07-01T09:14:15.678-04:00");
    // Wall time of the second on the day of the first, fraction dropped.
    EXPECT_EQ(dateByCombiningDayFromDate(day, time), calendarAt("2017-03-05T09:14:15-05:00"));
}

TEST(CalendarDates, ClockTimeInTheUsersZone)
{
    struct Case {
        const char *zone;
        const char *date;
        int hour, minute, second;
    };
    // Kolkata is 5:30 ahead of UTC, so 20:15:30.900 reads 01:45:30 the next day, with the fraction
    // cut and not rounded. Kiritimati is 14 hours ahead, which takes the last row past the end of
    // year 9999 to 02:00.
    const Case cases[] = {
        { "America/New_York", "2017-03-12T06:59:59Z", 1, 59, 59 },
        // The clocks went forward: 03:00 follows 01:59:59.
        { "America/New_York", "2017-03-12T07:00:00Z", 3, 0, 0 },
        { "Asia/Kolkata", "2017-03-12T20:15:30.900Z", 1, 45, 30 },
        { "Asia/Kolkata", "2017-03-12T10:45:00Z", 16, 15, 0 },
        { "UTC", "0001-01-01T00:00:00Z", 0, 0, 0 },
        { "Pacific/Kiritimati", "9999-12-31T12:00:00Z", 2, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.date);
        const test::UserCalendar calendar("en_US", c.zone);
        const ClockTime time = clockTimeOf(calendarAt(c.date));
        EXPECT_EQ(time.hour, c.hour);
        EXPECT_EQ(time.minute, c.minute);
        EXPECT_EQ(time.second, c.second);
    }
    // An invalid date gives zeros, which a caller cannot tell from midnight.
    const ClockTime none = clockTimeOf(QDateTime());
    EXPECT_EQ(none.hour + none.minute + none.second, 0);
}

TEST(CalendarDates, WeeksStartOnTheLocalesFirstDay)
{
    struct Case {
        const char *locale;
        const char *zone;
        const char *date;
        const char *start;
    };
    // 6 March 2024 is a Wednesday: its week starts on Sunday the 3rd in the United States and on
    // Monday the 4th in Germany. The last row starts at offset +01:00 although its date has
    // +02:00, so stepping back in units of 24 hours would miss midnight by an hour.
    const Case cases[] = {
        { "en_US", "America/New_York", "2024-03-06T15:00:00-05:00", "2024-03-03T00:00:00-05:00" },
        { "de_DE", "Europe/Berlin", "2024-03-06T15:00:00+01:00", "2024-03-04T00:00:00+01:00" },
        // Sunday night in Berlin: its week began on Monday.
        { "de_DE", "Europe/Berlin", "2024-03-10T23:30:00+01:00", "2024-03-04T00:00:00+01:00" },
        // The week holding the spring change starts before it.
        { "de_DE", "Europe/Berlin", "2024-04-01T12:00:00+02:00", "2024-04-01T00:00:00+02:00" },
        { "de_DE", "Europe/Berlin", "2024-03-31T12:00:00+02:00", "2024-03-25T00:00:00+01:00" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.date);
        const test::UserCalendar calendar(c.locale, c.zone);
        EXPECT_EQ(startOfWeek(calendarAt(c.date)), calendarAt(c.start));
    }
}

TEST(CalendarDates, WeekendsByRegion)
{
    struct Case {
        const char *locale;
        const char *zone;
        const char *date;
        // Midnight at the start of the next weekend. A date already inside a weekend skips to the
        // following one: Saturday 11 March gives the 18th.
        const char *weekend;
        // Midnight on the first working day after a weekend, not simply tomorrow: Wednesday 8
        // March gives Monday the 13th. From within a weekend it is the day that weekend ends, so
        // Sunday the 12th also gives the 13th.
        const char *weekday;
    } cases[] = {
        // Saturday and Sunday.
        { "en_US", "America/New_York", "2017-03-08T12:00:00-05:00", "2017-03-11T00:00:00-05:00",
            "2017-03-13T00:00:00-04:00" },
        { "en_US", "America/New_York", "2017-03-11T12:00:00-05:00", "2017-03-18T00:00:00-04:00",
            "2017-03-13T00:00:00-04:00" },
        { "en_US", "America/New_York", "2017-03-12T23:00:00-04:00", "2017-03-18T00:00:00-04:00",
            "2017-03-13T00:00:00-04:00" },
        { "en_US", "America/New_York", "2017-03-10T23:59:00-05:00", "2017-03-11T00:00:00-05:00",
            "2017-03-13T00:00:00-04:00" },
        { "en_US", "America/New_York", "2017-12-29T12:00:00-05:00", "2017-12-30T00:00:00-05:00",
            "2018-01-01T00:00:00-05:00" },
        // Friday and Saturday.
        { "he_IL", "Asia/Jerusalem", "2017-03-08T12:00:00+02:00", "2017-03-10T00:00:00+02:00",
            "2017-03-12T00:00:00+02:00" },
        { "he_IL", "Asia/Jerusalem", "2017-03-10T09:00:00+02:00", "2017-03-17T00:00:00+02:00",
            "2017-03-12T00:00:00+02:00" },
        // Friday alone.
        { "fa_IR", "Asia/Tehran", "2017-03-08T12:00:00+03:30", "2017-03-10T00:00:00+03:30",
            "2017-03-11T00:00:00+03:30" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.date);
        const test::UserCalendar calendar(c.locale, c.zone);
        EXPECT_EQ(nextWeekend(calendarAt(c.date)), calendarAt(c.weekend));
        EXPECT_EQ(nextWeekday(calendarAt(c.date)), calendarAt(c.weekday));
    }
}

TEST(CalendarDates, DaysUntil)
{
    const test::UserCalendar calendar("en_US", "America/New_York");
    const QDateTime now = calendarAt("2017-03-11T12:00:00-05:00");
    // Whole days on the local clock, cut towards zero. Midnight on the 13th is a day and a half
    // ahead and counts 1; midnight on the 10th is a day and a half back and counts -1. Noon on the
    // 12th counts 1 although only 23 hours pass, because the clocks go forward in between.
    struct Case {
        const char *date;
        int days;
    } cases[] = {
        { "2017-03-14T12:00:00-04:00", 3 },
        { "2017-03-08T12:00:00-05:00", -3 },
        { "2017-03-12T12:00:00-04:00", 1 },
        { "2017-03-13T00:00:00-04:00", 1 },
        { "2017-03-10T00:00:00-05:00", -1 },
        { "2017-03-11T23:00:00-05:00", 0 },
        { "2018-03-11T12:00:00-04:00", 365 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(daysUntil(calendarAt(c.date), now), c.days);
    }
}
