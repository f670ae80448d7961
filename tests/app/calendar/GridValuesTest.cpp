// The grid's small values: times of day normalised, compared and hashed by
// their offset in the day, read from a date in the user's zone; unavailable
// ranges compared, hashed and read back from archives, empty or hostile.
#include "calendar/grid/SCKDayPoint.h"
#include "calendar/grid/SCKRelativeTimeLocation.h"
#include "calendar/grid/SCKUnavailableTimeRange.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QCborMap>

#include <limits>

namespace orvanta::test {
namespace {

// Fields as given, fields as wanted, and the wanted offset from midnight in seconds.
struct DayPointCase {
    qint64 hour, minute, second;
    qint64 wantHour, wantMinute, wantSecond;
    double wantOffset;
};

TEST(GridDayPoint, NormalisesSecondsIntoMinutesAndMinutesIntoHoursNeverWrappingHours)
{
    // Seconds carry first, then minutes. In the second case 3600 seconds are 60 minutes, 130 + 60
    // = 190 minutes are 3 hours 10, so 10 becomes 13 and the offset is 13 * 3600 + 600 = 47400. In
    // the fourth, -75 minutes take one hour and leave -15, which is 900 seconds before midnight.
    const DayPointCase cases[] = {
        { 0, 0, 125, 0, 2, 5, 125 },
        { 10, 130, 3600, 13, 10, 0, 47400 },
        { 25, 0, 0, 25, 0, 0, 90000 },
        // A negative value borrows until it lies within -59..59, no further.
        { 1, -75, 0, 0, -15, 0, -900 },
        { 2, 0, -30, 2, 0, -30, 7170 },
        { 0, 0, -60, 0, -1, 0, -60 },
        { 0, 59, 60, 1, 0, 0, 3600 },
    };
    for (const DayPointCase &c : cases) {
        const SCKDayPoint point(c.hour, c.minute, c.second);
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
        EXPECT_EQ(point.hour(), c.wantHour);
        EXPECT_EQ(point.minute(), c.wantMinute);
        EXPECT_EQ(point.second(), c.wantSecond);
        EXPECT_EQ(point.dayOffset(), c.wantOffset);
    }
}

TEST(GridDayPoint, HugeFieldsNormaliseAtOnceAndSaturate)
{
    // Stepping a minute at a time would take hours here.
    const SCKDayPoint seconds(0, 0, 1'000'000'000'000);
    // A trillion seconds are 16666666666 minutes and 40 seconds, and those minutes are 277777777
    // hours and 46 minutes.
    EXPECT_EQ(seconds.second(), 40);
    EXPECT_EQ(seconds.minute(), 46);
    EXPECT_EQ(seconds.hour(), 277777777);
    // Carrying minutes into an hour already at its limit would overflow a signed integer, which is
    // undefined in C++; the hour has to stop at the limit instead.
    const SCKDayPoint overflowing(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), 0);
    EXPECT_EQ(overflowing.hour(), std::numeric_limits<qint64>::max());
    const SCKDayPoint underflowing(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min(), 0);
    EXPECT_EQ(underflowing.hour(), std::numeric_limits<qint64>::min());
    // Even where the hour saturates, the minutes must still be brought into their range.
    EXPECT_GT(underflowing.minute(), -60);
}

TEST(GridDayPoint, SettersStoreAsGivenAndEqualityAndHashFollowTheOffset)
{
    SCKDayPoint point = SCKDayPoint::zeroPoint();
    // Only the constructor normalises. A setter leaves 0:60 as it is, yet its offset of 3600
    // seconds equals that of 1:00.
    point.setMinute(60);
    EXPECT_EQ(point.minute(), 60);
    EXPECT_EQ(point.hour(), 0);
    const SCKDayPoint oneOClock(1, 0, 0);
    EXPECT_EQ(point, oneOClock);
    // Equal points must hash alike although their fields differ, or a QHash would keep both as
    // separate keys.
    EXPECT_EQ(qHash(point), qHash(oneOClock));
    EXPECT_NE(point, SCKDayPoint(1, 0, 1));
    EXPECT_TRUE(SCKDayPoint(1, 0, 0).isEarlierThan(SCKDayPoint(1, 0, 1)));
    EXPECT_FALSE(SCKDayPoint(1, 0, 0).isEarlierThan(oneOClock));
    // 2:-30 lies at 5400 seconds and 1:29:59 at 5399, so comparing hours and minutes field by
    // field would get this wrong. Both orderings are strict: a point is neither earlier nor later
    // than its equal.
    EXPECT_TRUE(SCKDayPoint(2, -30, 0).isLaterThan(SCKDayPoint(1, 29, 59)));
    EXPECT_FALSE(SCKDayPoint(1, 0, 0).isLaterThan(oneOClock));
    EXPECT_EQ(SCKDayPoint(), SCKDayPoint::zeroPoint());
}

TEST(GridDayPoint, ADateGivesItsWallTimeInTheUsersZone)
{
    const UserCalendar calendar("en_US", "America/New_York");
    // 14:05:09 UTC in summer time is 10:05:09 in New York; in winter 09:05:09.
    const SCKDayPoint summer(QDateTime(QDate(2024, 7, 1), QTime(14, 5, 9), Qt::UTC));
    EXPECT_EQ(summer, SCKDayPoint(10, 5, 9));
    EXPECT_EQ(summer.hour(), 10);
    const SCKDayPoint winter(QDateTime(QDate(2024, 1, 15), QTime(14, 5, 9), Qt::UTC));
    EXPECT_EQ(winter.hour(), 9);
    EXPECT_EQ(winter.second(), 9);
    // An invalid date has no time of day and falls back to midnight.
    EXPECT_EQ(SCKDayPoint(QDateTime()), SCKDayPoint::zeroPoint());

    // now() follows the installed clock and the user's zone: 23:30 UTC less four hours of summer
    // time is 19:30.
    VirtualClock::install(QDateTime(QDate(2024, 7, 1), QTime(23, 30), Qt::UTC));
    EXPECT_EQ(SCKDayPoint::now(), SCKDayPoint(19, 30, 0));
}

TEST(GridUnavailableTimeRange, EqualFieldsAreEqualAndHashAlike)
{
    // The order is weekday, start hour, start minute, end hour, end minute.
    const SCKUnavailableTimeRange lunch(2, 12, 0, 13, 30);
    const SCKUnavailableTimeRange same(2, 12, 0, 13, 30);
    EXPECT_EQ(lunch, same);
    EXPECT_EQ(qHash(lunch), qHash(same));
    // Each field on its own makes a difference.
    const SCKUnavailableTimeRange others[] = { { 3, 12, 0, 13, 30 }, { 2, 11, 0, 13, 30 }, { 2, 12, 1, 13, 30 },
        { 2, 12, 0, 14, 30 }, { 2, 12, 0, 13, 31 } };
    for (const SCKUnavailableTimeRange &other : others)
        EXPECT_NE(lunch, other);

    const SCKUnavailableTimeRange plain;
    // The default weekday is -1, unlike that of a range starting from weekday 0.
    EXPECT_EQ(plain.weekday(), -1);
    EXPECT_EQ(plain, SCKUnavailableTimeRange(-1, 0, 0, 0, 0));
}

TEST(GridUnavailableTimeRange, ArchivesUnderItsKeysAndReadsMissingOrForeignValuesAsZero)
{
    // Five different numbers, so two keys swapped with each other would show. The keys are part of
    // the stored format: renaming one makes existing archives read as 0 in that field.
    const SCKUnavailableTimeRange lunch(2, 12, 15, 13, 45);
    const QCborMap archive = lunch.archive();
    EXPECT_EQ(archive.value(QStringLiteral("BreakWeekday")).toInteger(), 2);
    EXPECT_EQ(archive.value(QStringLiteral("BreakSH")).toInteger(), 12);
    EXPECT_EQ(archive.value(QStringLiteral("BreakSM")).toInteger(), 15);
    EXPECT_EQ(archive.value(QStringLiteral("BreakEH")).toInteger(), 13);
    EXPECT_EQ(archive.value(QStringLiteral("BreakEM")).toInteger(), 45);
    EXPECT_EQ(SCKUnavailableTimeRange::fromArchive(archive), lunch);

    // Without keys every field is 0: weekday 0, not the -1 of a plain range.
    const SCKUnavailableTimeRange empty = SCKUnavailableTimeRange::fromArchive(QCborMap());
    EXPECT_EQ(empty, SCKUnavailableTimeRange(0, 0, 0, 0, 0));
    EXPECT_NE(empty, SCKUnavailableTimeRange());

    // A text and a map stand where integers belong, and two keys are absent. Each of these reads
    // as 0 on its own, while the valid 9 beside them is kept.
    QCborMap foreign;
    foreign.insert(QStringLiteral("BreakWeekday"), QStringLiteral("Monday"));
    foreign.insert(QStringLiteral("BreakSH"), 9);
    foreign.insert(QStringLiteral("BreakEM"), QCborMap());
    EXPECT_EQ(SCKUnavailableTimeRange::fromArchive(foreign), SCKUnavailableTimeRange(0, 9, 0, 0, 0));
}

TEST(GridRelativeTimeLocation, NotFoundIsTheLargestSignedIntegerAsADouble)
{
    // The largest signed 64-bit integer, 2^63 - 1, has no exact double and rounds up to 2^63, the
    // value written here.
    EXPECT_EQ(SCKRelativeTimeLocationNotFound, 9.223372036854776e18);
    EXPECT_FALSE(isFoundLocation(SCKRelativeTimeLocationNotFound));
    EXPECT_TRUE(isFoundLocation(1));
    // The nearest double below is 1024 smaller and counts as found: the test is for the exact
    // value, not for large ones.
    EXPECT_TRUE(isFoundLocation(std::nextafter(SCKRelativeTimeLocationNotFound, 0.0)));
}

} // namespace
} // namespace orvanta::test
