// Dates shown to the user: locale patterns, the user's time zone, the day and
// the year of "now", relative texts.
#include "UserCalendar.h"
#include "support/QtPrinters.h"

#include "SupportingFiles/DisplayDates.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// Moments go in as UTC, so a local hour, day or year in the expected texts can only come from the
// calendar the test sets up.
QDateTime displayAt(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

} // namespace

TEST(DisplayDates, LocalePatterns)
{
    struct Case {
        const char *locale;
        const char *zone;
        // The expected texts put U+202F, a narrow no-break space, before AM and PM; an ordinary
        // space would not compare equal.
        QString time;
        QString monthDay;
        QString numeric;
        QString shortDate;
        QString date;
    } cases[] = {
        { "en_US", "America/New_York", "2:07\u202FPM", "Mar 05", "03/05/17", "Sun, Mar 05", "Sun, Mar 05, 2017" },
        { "en_GB", "Europe/London", "19:07", "05 Mar", "05/03/17", "Sun, 05 Mar", "Sun, 05 Mar 2017" },
        { "de_DE", "Europe/Berlin", "20:07", "05. M\u00e4rz", "05.03.17", "So., 05. M\u00e4rz",
            "So., 05. M\u00e4rz 2017" },
    };
    // One moment for all rows: it is 14:07 in New York, 19:07 in London and 20:07 in Berlin, and
    // the seconds are not shown.
    const QDateTime date = displayAt("2017-03-05T19:07:09Z");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        const test::UserCalendar calendar(c.locale, c.zone);
        EXPECT_EQ(toTimeString(date), c.time);
        // Here the format names the wanted fields and the locale decides their order and
        // punctuation: "MMM dd" reads "Mar 05" in en_US, "05 Mar" in en_GB and "05. März" in
        // de_DE.
        EXPECT_EQ(toStringWithFormat(date, "MMM dd"), c.monthDay);
        EXPECT_EQ(toStringWithFormat(date, "MM/dd/yy"), c.numeric);
        EXPECT_EQ(toShortDateString(date), c.shortDate);
        EXPECT_EQ(toDateString(date), c.date);
    }
}

TEST(DisplayDates, PatternsAsWrittenWithTheLocalesNames)
{
    struct Case {
        const char *locale;
        const char *zone;
        // Unlike the format of toStringWithFormat, this pattern keeps its order and spacing in
        // every locale. Only the names of days and months are translated.
        const char *pattern;
        QString text;
    };
    // 23:30 UTC on Monday 4 March is Tuesday 5 March in Berlin.
    const QDateTime date = displayAt("2024-03-04T23:30:00Z");
    const Case cases[] = {
        { "en_US", "UTC", "EEEE d", "Monday 4" },
        { "en_US", "UTC", "EEE d", "Mon 4" },
        { "en_US", "Europe/Berlin", "EEEE d", "Tuesday 5" },
        { "fr_FR", "Europe/Paris", "EEEE d MMMM", "mardi 5 mars" },
        { "de_DE", "UTC", "MMM", "März" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.pattern);
        const test::UserCalendar calendar(c.locale, c.zone);
        EXPECT_EQ(toStringWithPattern(date, QString::fromLatin1(c.pattern)), c.text);
    }
    // An invalid date gives an empty text, not the pattern or a made-up date.
    EXPECT_EQ(toStringWithPattern(QDateTime(), QStringLiteral("EEEE d")), QString());
}

TEST(DisplayDates, TimeStampsFollowTheUsersDayAndYear)
{
    // Three forms, chosen in the user's zone: the time if both moments fall on the same day, month
    // and day if only the year agrees, otherwise the numeric date with the year. For the first
    // row, 04:30 UTC is 23:30 on 4 March in New York while now is 09:00 on the 5th, hence "Mar
    // 04". In Tokyo they are 13:30 and 23:00 on one day, hence "1:30 PM".
    struct Case {
        const char *zone;
        const char *date;
        const char *now;
        QString expected;
    } cases[] = {
        // Same UTC day, but the evening before in New York; the same day in Tokyo.
        { "America/New_York", "2017-03-05T04:30:00Z", "2017-03-05T14:00:00Z", "Mar 04" },
        { "Asia/Tokyo", "2017-03-05T04:30:00Z", "2017-03-05T14:00:00Z", "1:30\u202FPM" },
        // Across the turn of the year: another year in New York, the same
        // day in Tokyo and in Los Angeles.
        { "America/New_York", "2017-12-31T20:00:00Z", "2018-01-01T06:00:00Z", "12/31/17" },
        { "Asia/Tokyo", "2017-12-31T20:00:00Z", "2018-01-01T06:00:00Z", "5:00\u202FAM" },
        { "America/Los_Angeles", "2017-12-31T20:00:00Z", "2018-01-01T06:00:00Z", "12:00\u202FPM" },
        { "UTC", "2017-01-01T00:00:00Z", "2017-12-31T23:59:59Z", "Jan 01" },
        // A date after now reads the same way.
        { "UTC", "2017-06-01T08:00:00Z", "2017-03-05T12:00:00Z", "Jun 01" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.date);
        const test::UserCalendar calendar("en_US", c.zone);
        EXPECT_EQ(toTimeStampString(displayAt(c.date), displayAt(c.now)), c.expected);
    }
}

TEST(DisplayDates, TimeStampsAskedAgainFollowAChangedZoneAndLocale)
{
    // The same moments asked again and again, the user's zone and locale
    // changing between the asks: each ask reads as in its own calendar.
    struct Case {
        // Neighbouring rows differ in zone, locale or moment, and the first row returns later in
        // the list. A text or a day boundary remembered from one row and reused under another
        // calendar would show up as a wrong answer.
        const char *locale;
        const char *zone;
        const char *date;
        QString expected;
    } cases[] = {
        { "en_US", "America/New_York", "2017-03-05T04:30:00Z", "Mar 04" },
        { "en_US", "Asia/Tokyo", "2017-03-05T04:30:00Z", "Mar 05" },
        { "en_US", "America/New_York", "2017-03-05T23:30:00Z", "Mar 05" },
        { "de_DE", "America/New_York", "2017-03-05T04:30:00Z", "04. M\u00e4rz" },
        { "en_GB", "Europe/London", "2017-03-05T04:30:00Z", "05 Mar" },
        { "en_US", "America/New_York", "2017-03-05T04:30:00Z", "Mar 04" },
        { "en_US", "America/New_York", "2016-03-05T04:30:00Z", "03/04/16" },
    };
    // Far enough from the dates that no row falls on the same day; the rows differ in zone, locale
    // and year alone.
    const QDateTime now = displayAt("2017-06-01T12:00:00Z");
    // The second round asks for each row again after all the other calendars have been in use, so
    // answers kept from the first round are put to the test too.
    for (int round = 0; round < 2; ++round) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.locale) + " " + c.zone + " " + c.date);
            const test::UserCalendar calendar(c.locale, c.zone);
            EXPECT_EQ(toTimeStampString(displayAt(c.date), now), c.expected);
            // The same ask with nothing changed in between: a repeated answer has to equal the
            // first one.
            EXPECT_EQ(toTimeStampString(displayAt(c.date), now), c.expected);
        }
    }
    // An invalid date gives an empty text here as well.
    EXPECT_EQ(toTimeStampString(QDateTime(), now), QString());
}

TEST(DisplayDates, FullTimeStamps)
{
    const test::UserCalendar calendar("en_US", "America/New_York");
    // 14:00 on Sunday 5 March in New York. The three dates below read there as 09:07 the same day,
    // 11:30 the day before, and 11:30 on 30 December of the previous year.
    const QDateTime now = displayAt("2017-03-05T19:00:00Z");
    const QDateTime today = displayAt("2017-03-05T14:07:00Z");
    const QDateTime earlier = displayAt("2017-03-04T16:30:00Z");
    const QDateTime lastYear = displayAt("2016-12-30T16:30:00Z");
    // Each flag matters for one kind of date. showToday adds "Today" only on the day of now, so
    // the previous year's date ignores it; showDayOfWeek adds the weekday only on other days, so
    // today's rows have no "Sun".
    struct Case {
        QDateTime date;
        bool showDayOfWeek;
        bool showToday;
        QString expected;
    } cases[] = {
        { today, true, false, "9:07\u202FAM" },
        { today, true, true, "Today, 9:07\u202FAM" },
        { earlier, true, false, "Sat, Mar 04, 11:30\u202FAM" },
        { earlier, false, false, "Mar 04, 11:30\u202FAM" },
        { lastYear, true, false, "Fri, 12/30/16, 11:30\u202FAM" },
        { lastYear, false, true, "12/30/16, 11:30\u202FAM" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(toFullTimeStampString(c.date, c.showDayOfWeek, c.showToday, now), c.expected);
    }
}

TEST(DisplayDates, TimeAgo)
{
    const test::UserCalendar calendar("en_US", "America/New_York");
    const QDateTime now = displayAt("2017-03-31T12:00:00Z");
    struct Case {
        // Offset from now, negative for the past. The largest unit that fits whole is used and the
        // rest is cut off: 150 seconds are "2 minutes ago", and 10 days are still "Last week"
        // because a second week is not complete.
        qint64 seconds;
        const char *expected;
    } cases[] = {
        { 0, "Just now" },
        { -2, "Just now" },
        { -3, "3 seconds ago" },
        { -59, "59 seconds ago" },
        { -90, "A minute ago" },
        { -150, "2 minutes ago" },
        { -3600, "An hour ago" },
        { -5 * 3600, "5 hours ago" },
        { -25 * 3600, "Yesterday" },
        { -3 * 86400, "3 days ago" },
        { -8 * 86400, "Last week" },
        { -10 * 86400, "Last week" },
        { -15 * 86400, "2 weeks ago" },
        { -40 * 86400, "Last month" },
        { -70 * 86400, "2 months ago" },
        { -400 * 86400, "Last year" },
        { -800 * 86400, "2 years ago" },
        // The future reads like the past.
        { 3 * 86400, "3 days ago" },
        { 90, "A minute ago" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(timeAgoString(now.addSecs(c.seconds), false, now), c.expected);
        // The second argument is tried both ways and must not change the text at any of these
        // distances.
        EXPECT_EQ(timeAgoString(now.addSecs(c.seconds), true, now), c.expected);
    }
    // Calendar units, not fixed lengths: three days across the turn of the
    // year, one month from the last day of February to the last of March.
    EXPECT_EQ(timeAgoString(displayAt("2017-12-30T17:00:00Z"), false, displayAt("2018-01-02T17:00:00Z")), "3 days ago");
    // Both moments are noon in New York, one in EST and one in EDT, 31 days less an hour apart.
    // The month is already complete on 28 March, so the three days left over do not matter.
    EXPECT_EQ(timeAgoString(displayAt("2017-02-28T17:00:00Z"), false, displayAt("2017-03-31T16:00:00Z")), "Last month");
}
