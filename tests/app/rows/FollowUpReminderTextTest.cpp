// The follow-up sentence of a thread row, in pinned locales and zones.
#include "rows/FollowUpReminderText.h"

#include "core/SupportingFiles/UserCalendar.h"

#include <gtest/gtest.h>

namespace orvanta::test {
namespace {

// Parses an ISO string with its trailing Z as UTC, so a case names an instant and its calendar day
// depends on the zone under test.
QDateTime followUpAt(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

TEST(FollowUpReminderText, TodayTakesAtAndTheTimeLaterDaysTheDate)
{
    struct Case {
        const char *name;
        const char *locale;
        const char *zone;
        // Both instants are in UTC. New York is five hours behind on these dates, so 04:59Z on 6
        // March is still 23:59 on 5 March there and takes "at", while 05:00Z is midnight of the
        // next day and takes the date.
        const char *now;
        const char *date;
        const char *expected;
    } cases[] = {
        { "23:59 today", "en_US", "America/New_York", "2026-03-05T15:00:00Z", "2026-03-06T04:59:00Z",
            "Remind at 11:59\u202FPM if no reply" },
        { "00:00 tomorrow", "en_US", "America/New_York", "2026-03-05T15:00:00Z", "2026-03-06T05:00:00Z",
            "Remind Mar 06, 12:00\u202FAM if no reply" },
        { "2 January from 30 December", "en_US", "UTC", "2026-12-30T09:00:00Z", "2027-01-02T10:30:00Z",
            "Remind 01/02/27, 10:30\u202FAM if no reply" },
        // Never asked by a row, but "at" twice as written.
        { "a past date", "en_US", "UTC", "2026-03-05T09:00:00Z", "2026-03-01T08:15:00Z",
            "Remind at Mar 01, 8:15\u202FAM if no reply" },
        { "24-hour locale", "de_DE", "Europe/Berlin", "2026-03-05T09:00:00Z", "2026-03-05T14:45:00Z",
            "Remind at 15:45 if no reply" },
        // The same instant is tomorrow in Tokyo.
        { "another time zone", "en_US", "Asia/Tokyo", "2026-03-05T09:00:00Z", "2026-03-05T16:00:00Z",
            "Remind Mar 06, 1:00\u202FAM if no reply" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sentence function receives just the two dates, so locale and zone reach it through
        // this object. It must be alive during the call below, and it ends with its case.
        const UserCalendar calendar(c.locale, c.zone);
        EXPECT_EQ(followUpReminderText(followUpAt(c.date), followUpAt(c.now)), QString::fromUtf8(c.expected));
    }
}

} // namespace
} // namespace orvanta::test
