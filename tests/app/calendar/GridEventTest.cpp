// The application's grid events: what the factories make, their colours,
// the end date and the overlap rule in both directions.
#include "calendar/SCKCalendarEvent.h"
#include "controls/ColorPalette.h"

#include "core/SupportingFiles/UserCalendar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvanta::test {
namespace {

QDateTime gridEventAt(int hour, int minute)
{
    return QDateTime(QDate(2024, 3, 4), QTime(hour, minute), Qt::UTC);
}

TEST(GridEvent, SlotsAndTitledEventsAreTheApplicationsOwnInBlue)
{
    const UserCalendar calendar("en_US", "UTC");
    const auto slot = SCKCalendarEvent::availability(gridEventAt(14, 0), 45);
    EXPECT_EQ(slot->title(), "2:00\u202fPM");
    EXPECT_FALSE(slot->isExisting());
    EXPECT_EQ(slot->eventType(), 0u);
    EXPECT_EQ(slot->scheduledDate(), gridEventAt(14, 0));
    EXPECT_EQ(slot->duration(), 45);
    QColor blue = ColorPalette::blue();
    blue.setAlphaF(0.75f);
    ASSERT_TRUE(slot->user());
    EXPECT_EQ(slot->user()->labelColor(), blue);

    const auto invite = SCKCalendarEvent::withTitle(QStringLiteral("Review"), 30, gridEventAt(9, 0));
    EXPECT_EQ(invite->title(), "Review");
    // Each event has an account of its own.
    EXPECT_NE(invite->user(), slot->user());

    // Moved and resized by the grid, with both notices of each.
    int notices = 0;
    invite->addObserver([&](const SCKEventChange &) { ++notices; });
    invite->setDuration(60);
    invite->setScheduledDate(gridEventAt(10, 0));
    EXPECT_EQ(notices, 4);
    EXPECT_EQ(invite->duration(), 60);
    EXPECT_EQ(invite->endDate(), gridEventAt(11, 0));
}

TEST(GridEvent, EventsConflictWhenTheEarlierRunsPastTheLatersStart)
{
    struct Case {
        int hour, minute;
        double minutes;
        int otherHour, otherMinute;
        double otherMinutes;
        bool conflict;
    };
    const Case cases[] = {
        { 9, 0, 30, 9, 29, 15, true },
        { 9, 0, 30, 9, 30, 15, false },
        { 9, 0, 0, 9, 0, 0, true },
        // Only the earlier one's length counts.
        { 9, 0, 10, 8, 0, 600, true },
        { 9, 0, 600, 8, 0, 10, false },
        { 9, 0, std::nan(""), 9, 10, 10, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.hour << ":" << c.minute << " against " << c.otherHour << ":" << c.otherMinute);
        const auto one = SCKCalendarEvent::availability(gridEventAt(c.hour, c.minute), c.minutes);
        const auto other = SCKCalendarEvent::availability(gridEventAt(c.otherHour, c.otherMinute), c.otherMinutes);
        EXPECT_EQ(one->conflictsWith(*other), c.conflict);
        EXPECT_EQ(other->conflictsWith(*one), c.conflict);
    }
    EXPECT_EQ(SCKCalendarEvent::availability(gridEventAt(9, 0), 45)->endDate(), gridEventAt(9, 45));
    EXPECT_FALSE(SCKCalendarEvent::availability(gridEventAt(9, 0), std::nan(""))->endDate().isValid());
}

} // namespace
} // namespace orvanta::test
