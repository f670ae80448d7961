// Dates on the wire: the same texts whatever the user's locale, calendar and
// time zone.
#include "UserCalendar.h"
#include "support/QtPrinters.h"

#include "SupportingFiles/WireDates.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace orvanta;

namespace {

QDateTime utc(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

// 2017-03-05T14:07:09Z
constexpr qint64 Sunday = 1488722829000;

// The zones lie on both sides of UTC, so a local date that leaks through would show. In
// Kiritimati, 14 hours ahead, the Sunday instant is already 04:07 on Monday.
struct Setting {
    const char *locale;
    const char *zone;
} const settings[] = {
    { "en_US", "America/New_York" },
    { "de_DE", "Europe/Berlin" },
    // Another calendar and other digits must not reach the wire.
    { "th_TH", "Asia/Bangkok" },
    { "ar_SA", "Asia/Riyadh" },
    { "ja_JP@calendar=japanese", "Pacific/Kiritimati" },
};

} // namespace

TEST(WireDates, ReadsBothFormatsAndNothingElse)
{
    // An offset is subtracted to get UTC: 16:07:09+02:00 is 14:07:09Z. A text without a zone is
    // refused, not taken as local time. Values out of range, such as 30 February, hour 24 or
    // second 60, are refused, not rolled over. The fraction is read as a decimal, so .12 means 120
    // ms.
    struct Case {
        const char *text;
        std::optional<qint64> msecs;
    } cases[] = {
        { "2017-03-05T14:07:09.123Z", Sunday + 123 },
        { "2017-03-05T14:07:09Z", Sunday },
        { "2017-03-05T16:07:09+02:00", Sunday },
        { "2017-03-05T09:07:09.000-05:00", Sunday },
        { "2017-03-05", std::nullopt },
        { "2017-03-05 14:07:09Z", std::nullopt },
        { "2017-03-05T14:07:09", std::nullopt },
        { "2017-03-05T14:07:09.123Z trailing", std::nullopt },
        { "2017-13-05T14:07:09Z", std::nullopt },
        { "2017-02-30T14:07:09Z", std::nullopt },
        { "2016-02-29T23:59:59.999Z", 1456790399999 },
        { "2017-03-05T24:00:00Z", std::nullopt },
        { "2017-03-05T14:07:60Z", std::nullopt },
        { "2017-03-05T14:07:09.12Z", Sunday + 120 },
        { "2017-03-05T14:07:09.1x3Z", std::nullopt },

        { "", std::nullopt },
        { "not a date", std::nullopt },
        // A fraction of a second longer than nanoseconds is refused, not handed to the parser.
        { "2024-03-02T10:00:00.0022222222222222222222222222222222220Z", std::nullopt },
    };
    for (const Setting &setting : settings) {
        // The object needs a name: an unnamed temporary would put the old settings back at the end
        // of this statement, before any date is read. It ends with each round, so the settings do
        // not pile up.
        const test::UserCalendar calendar(setting.locale, setting.zone);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(setting.locale) + " " + c.text);
            const auto date = dateFromISO8601String(c.text);
            // Presence is compared first and stops the test on a mismatch, so the expected value
            // below is read only when both sides have one.
            ASSERT_EQ(date.has_value(), c.msecs.has_value());
            if (date) {
                EXPECT_EQ(date->toMSecsSinceEpoch(), *c.msecs);
            }
        }
    }
}

TEST(WireDates, WritesUtcWithMilliseconds)
{
    for (const Setting &setting : settings) {
        const test::UserCalendar calendar(setting.locale, setting.zone);
        SCOPED_TRACE(setting.locale);
        const auto read = dateFromISO8601String("2017-03-05T16:07:09.500+02:00");
        ASSERT_TRUE(read);
        EXPECT_EQ(toISO8601String(*read), "2017-03-05T14:07:09.500Z");
        EXPECT_EQ(toISO8601String(utc(Sunday + 1)), "2017-03-05T14:07:09.001Z");
        // The same instant shown in Tokyo is 23:07:09; the text must still be in UTC, and a zero
        // fraction is written out in full.
        EXPECT_EQ(toISO8601String(utc(Sunday).toTimeZone(QTimeZone("Asia/Tokyo"))), "2017-03-05T14:07:09.000Z");
        // The last millisecond of 2017 in UTC is already 1 January 2018 in the zones east of it,
        // so a local year would be noticed here.
        EXPECT_EQ(toISO8601String(utc(1514764799999)), "2017-12-31T23:59:59.999Z");
        // Before the calendar reform the wire follows ICU's calendar both ways.
        const auto early = dateFromISO8601String("1500-03-05T14:07:09.250Z");
        ASSERT_TRUE(early);
        EXPECT_EQ(toISO8601String(*early), "1500-03-05T14:07:09.250Z");
        // This form has no fraction and no Z, and the milliseconds are cut, not rounded: 09.999
        // stays 09.
        EXPECT_EQ(toMixpanelDateString(utc(Sunday + 999)), "2017-03-05T14:07:09");
        // Written and read back, to the millisecond.
        EXPECT_EQ(dateFromISO8601String(toISO8601String(utc(Sunday + 42))), utc(Sunday + 42));
    }
    // An invalid QDateTime gives an empty text.
    EXPECT_EQ(toISO8601String(QDateTime()), "");
}
