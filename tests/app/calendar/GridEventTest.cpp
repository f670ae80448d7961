// The application's grid events: what the factories make, their colours,
// the end date and the overlap rule in both directions.
#include "calendar/SCKCalendarEvent.h"
#include "controls/CalendarColor.h"
#include "controls/ColorPalette.h"

#include "Calendar/CalendarBackend.h"

#include "core/SupportingFiles/UserCalendar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvanta::test {
namespace {

// The one day and UTC are fixed so that no comparison depends on the machine's own zone or on
// today's date. The hour must lie within 0 to 23, since QTime turns invalid beyond that instead of
// rolling over.
QDateTime gridEventAt(int hour, int minute)
{
    return QDateTime(QDate(2024, 3, 4), QTime(hour, minute), Qt::UTC);
}

TEST(GridEvent, SlotsAndTitledEventsAreTheApplicationsOwnInBlue)
{
    // The slot's title is its start written as a time of day, so locale and zone are set first:
    // 14:00 UTC reads 2:00, a narrow no-break space, PM.
    const UserCalendar calendar("en_US", "UTC");
    const auto slot = SCKCalendarEvent::availability(gridEventAt(14, 0), 45);
    EXPECT_EQ(slot->title(), "2:00\u202fPM");
    EXPECT_FALSE(slot->isExisting());
    EXPECT_EQ(slot->eventType(), 0u);
    EXPECT_EQ(slot->scheduledDate(), gridEventAt(14, 0));
    EXPECT_EQ(slot->duration(), 45);
    QColor blue = ColorPalette::blue();
    // QColor equality includes alpha, so the expected blue has to carry the 0.75 too.
    blue.setAlphaF(0.75f);
    ASSERT_TRUE(slot->user());
    EXPECT_EQ(slot->user()->labelColor(), blue);

    const auto invite = SCKCalendarEvent::withTitle(QStringLiteral("Review"), 30, gridEventAt(9, 0));
    EXPECT_EQ(invite->title(), "Review");
    // Each event has an account of its own.
    EXPECT_NE(invite->user(), slot->user());

    // Moved and resized by the grid, with both notices of each.
    int notices = 0;
    // Observed only once the factory is done, so the count holds the setters' notices alone.
    invite->addObserver([&](const SCKEventChange &) { ++notices; });
    invite->setDuration(60);
    invite->setScheduledDate(gridEventAt(10, 0));
    EXPECT_EQ(notices, 4);
    EXPECT_EQ(invite->duration(), 60);
    // The end follows both changes: the new start 10:00 plus the new 60 minutes. The old start or
    // the old 30 would give another time.
    EXPECT_EQ(invite->endDate(), gridEventAt(11, 0));
}

TEST(GridEvent, CalendarEventsArePaleInTheirCalendarsColourAndAllDayOnesAreNone)
{
    CalendarItem item;
    item.title = QStringLiteral("Planning");
    item.color = QStringLiteral("#34a853");
    item.start = gridEventAt(10, 0);
    item.end = gridEventAt(11, 30);
    const auto event = SCKCalendarEvent::fromEvent(item);
    ASSERT_TRUE(event);
    EXPECT_TRUE(event->isExisting());
    EXPECT_EQ(event->title(), "Planning");
    EXPECT_EQ(event->scheduledDate(), gridEventAt(10, 0));
    EXPECT_EQ(event->duration(), 90.0);
    EXPECT_EQ(event->endDate(), gridEventAt(11, 30));
    const QColor shown = event->user()->labelColor();
    // rgb() leaves the alpha out, so the hue must match exactly while the paleness is tested
    // apart, with a tolerance because QColor keeps its channels as integers.
    EXPECT_EQ(shown.rgb(), QColor(0x34, 0xa8, 0x53).rgb());
    EXPECT_NEAR(shown.alphaF(), 0.2, 0.01);
    // A fraction of a minute stays.
    item.end = gridEventAt(10, 0).addSecs(90);
    // 90 seconds over 60 give 1.5; rounding to whole minutes would give 1 or 2.
    EXPECT_EQ(SCKCalendarEvent::fromEvent(item)->duration(), 1.5);

    // Start and end are still valid here, so the flag alone makes the factory return null. Callers
    // must expect that.
    item.allDay = true;
    EXPECT_EQ(SCKCalendarEvent::fromEvent(item), nullptr);
}

TEST(GridEvent, CalendarColoursAreCssNamesOrHexElseGrey)
{
    // In the short form each digit is doubled, so #abc is aa, bb, cc. Markup, a million characters
    // and a null string must all end in the grey and not in an invalid colour.
    const std::pair<QString, QColor> cases[] = {
        { QStringLiteral("#53a0fd"), QColor(0x53, 0xa0, 0xfd) },
        { QStringLiteral("tomato"), QColor(255, 99, 71) },
        { QStringLiteral("#abc"), QColor(0xaa, 0xbb, 0xcc) },
        { QStringLiteral("<b>red</b>"), ColorPalette::gray() },
        { QString(1'000'000, QChar('f')), ColorPalette::gray() },
        { QString(), ColorPalette::gray() },
    };
    for (const auto &[text, want] : cases) {
        // Cut to 20 characters, or a failure would print the million-character case whole.
        SCOPED_TRACE(text.left(20).toStdString());
        EXPECT_EQ(calendarColor(text), want);
    }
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
    // 9:00 plus 30 runs past 9:29 but only touches 9:30, which is no conflict. Equal starts
    // conflict even at length 0. 8:00 plus 600 minutes reaches 18:00 and so covers 9:00, while
    // 8:00 plus 10 ends before it. A length that is not a number never runs past anything.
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
        // Asked from the other side as well: the rule must find the earlier event itself,
        // whichever one the call is made on.
        EXPECT_EQ(other->conflictsWith(*one), c.conflict);
    }
    EXPECT_EQ(SCKCalendarEvent::availability(gridEventAt(9, 0), 45)->endDate(), gridEventAt(9, 45));
    // No end can be computed from such a length, so the date is invalid rather than equal to the
    // start.
    EXPECT_FALSE(SCKCalendarEvent::availability(gridEventAt(9, 0), std::nan(""))->endDate().isValid());
}

} // namespace
} // namespace orvanta::test
