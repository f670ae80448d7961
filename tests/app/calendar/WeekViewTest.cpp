// Day and week views offscreen: rows and columns from their dates and their
// delegate, where boxes, unavailable ranges and points go, moving between
// days and weeks, and weeks with a change of the clocks in Berlin.
#include "GridFixtures.h"

#include "calendar/grid/SCKDayView.h"
#include "calendar/grid/SCKWeekView.h"
#include "calendar/grid/SCKWeekViewDelegate.h"
#include "state/UserDefaults.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>

namespace orvanta::test {
namespace {

// The fields may be changed while a view exists; a test then calls readDefaultsFromDelegate() to
// have them taken over. With days empty, the number of columns comes from the view's dates.
struct WeekViewTestDelegate final : SCKWeekViewDelegate {
    qint64 dayStartHour(SCKWeekView *) override { return startHour; }
    qint64 dayEndHour(SCKWeekView *) override { return endHour; }
    std::optional<qint64> dayCount(SCKWeekView *) override { return days; }
    std::optional<std::vector<SCKUnavailableTimeRange>> unavailableTimeRanges(SCKGridView *) override { return ranges; }
    qint64 startHour = 6;
    qint64 endHour = 24;
    std::optional<qint64> days;
    std::vector<SCKUnavailableTimeRange> ranges;
};

class WeekViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Week and day views keep their zoom under separate keys, and this fixture makes both
        // kinds.
        app::userDefaults()->remove(QStringLiteral("MEKZoom.SCKWeekView"));
        app::userDefaults()->remove(QStringLiteral("MEKZoom.SCKDayView"));
    }
    // A week view of days from start, 56 + 100 per day wide, 36 + 10 per hour high.
    std::unique_ptr<SCKWeekView> week(const QDateTime &start, int days)
    {
        std::unique_ptr<SCKWeekView> view(SCKWeekView::create());
        view->setStartDate(start);
        view->setEndDate(dateByAddingDaysForTest(start, days));
        view->setDelegate(&delegate);
        // The 18 rows are the delegate's default hours, 6 to 24. A test with other hours would no
        // longer have 10 per row.
        view->resize(56 + 100 * days, 36 + 18 * 10);
        manager.setView(view.get());
        manager.setDataSource(&source);
        manager.setDelegate(&recorder);
        view->setEventManager(&manager);
        return view;
    }
    static QDateTime dateByAddingDaysForTest(const QDateTime &start, int days)
    {
        // The days are added to the local time so that midnight stays midnight over a clock
        // change. From 30 March seven days lead to 6 April 0:00, which is 167 hours later; 168
        // hours would end at 1:00.
        return start.toLocalTime().addDays(days).toUTC();
    }
    static QDateTime local(int month, int day, int hour, int minute)
    {
        return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::LocalTime).toUTC();
    }
    // Gives null when no holder stands for the event, so an event must have been loaded before its
    // box is used.
    SCKEventView *boxOf(const SCKEventPointer &event) const
    {
        for (const auto &holder : manager.managedEventHolders()) {
            if (holder->representedObject() == event)
                return holder->owningView();
        }
        return nullptr;
    }

    // Built before the other members, so the zone is in place by the time the first local date is
    // made.
    const UserCalendar calendar { "en_US", "Europe/Berlin" };
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2024, 3, 6), QTime(9, 0), Qt::UTC));
    WeekViewTestDelegate delegate;
    GridTestSource source;
    GridTestDelegate recorder;
    // Declared last and so destroyed first, while the source and the recorder it points to still
    // exist.
    SCKEventManager manager;
};

TEST_F(WeekViewTest, HoursFromTheDelegateMakeRowsAndAPointStandsForItsDayAndTime)
{
    auto view = week(local(3, 4, 0, 0), 7);
    EXPECT_EQ(view->firstHour(), 6);
    EXPECT_EQ(view->hourCount(), 18);
    EXPECT_EQ(view->dayCount(), 7);
    EXPECT_EQ(view->dayStartPoint(), SCKDayPoint(6, 0, 0));
    EXPECT_EQ(view->dayEndPoint(), SCKDayPoint(24, 0, 0));
    // The top of the third column: Wednesday 6:00.
    const SCKRelativeTimeLocation top = view->relativeTimeLocationForPoint(QPointF(56 + 2 * 100 + 50, 36));
    // x 306 is the middle of the third column counted from Monday the 4th, and y 36 is the lower
    // edge of the header, where the first shown hour begins.
    EXPECT_EQ(view->calculateDateForRelativeTimeLocation(top), local(3, 6, 6, 0));
    // 10:20 in the fifth column is reported as 10:15 on Friday.
    const SCKRelativeTimeLocation later
        = view->relativeTimeLocationForPoint(QPointF(56 + 4 * 100 + 1, 36 + 4 * 10 + 10.0 / 3));
    // 40 below the header is four rows after 6:00, and a third of a row more makes 10:20. Dates
    // from a point are given in quarter hours, hence 10:15.
    EXPECT_EQ(view->calculateDateForRelativeTimeLocation(later), local(3, 8, 10, 15));
    // x 20 lies in the hour strip, which is 56 wide, and y 10 below lies in the 36 high header.
    // Neither stands for a time.
    EXPECT_EQ(view->relativeTimeLocationForPoint(QPointF(20, 100)), SCKRelativeTimeLocationNotFound);
    EXPECT_EQ(view->relativeTimeLocationForPoint(QPointF(100, 10)), SCKRelativeTimeLocationNotFound);
}

TEST_F(WeekViewTest, BoxesTakeTheirDaysColumnAndShareItWithThoseTheyOverlap)
{
    auto view = week(local(3, 4, 0, 0), 7);
    const auto late = GridTestEvent::make(QStringLiteral("Late"), local(3, 5, 23, 30), 60);
    const auto a = GridTestEvent::make(QStringLiteral("A"), local(3, 7, 9, 0), 120);
    const auto b = GridTestEvent::make(QStringLiteral("B"), local(3, 7, 9, 30), 60);
    const auto c = GridTestEvent::make(QStringLiteral("C"), local(3, 7, 10, 0), 60);
    const auto before = GridTestEvent::make(QStringLiteral("Before"), local(3, 1, 10, 0), 60);
    // Handed over out of order, so the slots checked below must come from the start times and not
    // from the order of the source.
    source.events = { late, c, b, a, before };
    manager.reloadData();

    // 23:30 for an hour: half its height below the content.
    const QRectF lateFrame = boxOf(late)->frame();
    // Tuesday is the second column. The start is 17.5 rows after 6:00, and the height stays a full
    // hour: it runs to 221 while the content ends at 216.
    EXPECT_EQ(lateFrame.x(), 56 + 100);
    EXPECT_EQ(lateFrame.y(), 36 + 17.5 * 10);
    EXPECT_EQ(lateFrame.height(), 10);
    EXPECT_GT(lateFrame.bottom(), view->contentRect().bottom());
    // Three at once on Thursday: a third of the column each, by start.
    for (const auto &[event, slot] : { std::pair(a, 0), std::pair(b, 1), std::pair(c, 2) }) {
        // A lasts from 9:00 to 11:00, B from 9:30 to 10:30 and C from 10:00 to 11:00, so all three
        // are running between 10:00 and 10:30. Thirds are not exact in binary, hence the
        // tolerance.
        const QRectF frame = boxOf(event)->frame();
        EXPECT_NEAR(frame.x(), 56 + 300 + slot * 100.0 / 3, 1e-9);
        EXPECT_NEAR(frame.width(), 100.0 / 3, 1e-9);
    }
    // Outside the interval: out of sight.
    EXPECT_FALSE(boxOf(before)->isPlaced());
    EXPECT_FALSE(boxOf(before)->isVisibleTo(view.get()));
}

TEST_F(WeekViewTest, UnavailableRangesShadeTheirColumnAndADayViewIgnoresTheWeekday)
{
    // Set before the view is made, so that the view finds the range when it takes its defaults
    // from the delegate.
    delegate.ranges = { SCKUnavailableTimeRange(2, 12, 0, 13, 0) };
    auto view = week(local(3, 4, 0, 0), 7);
    ASSERT_EQ(view->unavailableTimeRanges().size(), 1u);
    // Day 2 is the third column of a week that starts on Monday, and 12:00 is six rows of 10 below
    // 6:00.
    EXPECT_EQ(view->rectForUnavailableTimeRange(view->unavailableTimeRanges()[0]), QRectF(56 + 200, 36 + 60, 100, 10));

    std::unique_ptr<SCKDayView> day(SCKDayView::create());
    day->setStartDate(local(3, 4, 8, 0));
    day->setEndDate(local(3, 4, 18, 0));
    day->resize(300, 36 + 100);
    // No delegate is set here, so the rows come from the times of the two dates: 8:00 to 18:00
    // gives ten.
    EXPECT_EQ(day->firstHour(), 8);
    EXPECT_EQ(day->hourCount(), 10);
    // The range names another weekday than the Monday shown and still fills the one column, which
    // is 300 - 56 = 244 wide. 12:00 is four rows below 8:00.
    EXPECT_EQ(day->rectForUnavailableTimeRange(SCKUnavailableTimeRange(5, 12, 0, 13, 0)), QRectF(56, 36 + 40, 244, 10));
    // Hostile times place nothing.
    EXPECT_EQ(view->rectForUnavailableTimeRange(SCKUnavailableTimeRange(2, 99, 0, 13, 0)), QRectF());
    EXPECT_EQ(day->rectForUnavailableTimeRange(SCKUnavailableTimeRange(0, -5, 0, 13, 0)), QRectF());
}

TEST_F(WeekViewTest, TheDelegatesDayCountMovesTheEndAndReloads)
{
    auto view = week(local(3, 4, 0, 0), 7);
    EXPECT_EQ(view->dayCount(), 7);
    // The source notes each time it is asked for events, so the difference shows that the change
    // of days causes exactly one reload.
    const std::size_t asked = source.asked.size();
    delegate.days = 5;
    view->readDefaultsFromDelegate();
    // The start stays and the end moves: 4 March plus five days is the 9th, exclusive.
    EXPECT_EQ(view->endDate(), local(3, 9, 0, 0));
    EXPECT_EQ(view->dayCount(), 5);
    EXPECT_EQ(source.asked.size(), asked + 1);

    view->increaseWeekOffset();
    // An offset is always seven days, even with five shown, so both dates move by a week and the
    // length is kept.
    EXPECT_EQ(view->startDate(), local(3, 11, 0, 0));
    EXPECT_EQ(view->endDate(), local(3, 16, 0, 0));
    view->resetWeekOffset();
    // The week of Wednesday 6 March starts on Sunday in the United States.
    EXPECT_EQ(view->startDate(), local(3, 3, 0, 0));
    // The reset keeps the delegate's five days as well, from Sunday the 3rd up to the 8th.
    EXPECT_EQ(view->endDate(), local(3, 8, 0, 0));
    // A start past the old end: no columns, nothing placed or drawn.
    view->setStartDate(local(3, 20, 0, 0));
    EXPECT_LE(view->dayCount(), 0);
    EXPECT_EQ(view->relativeTimeLocationForPoint(QPointF(100, 100)), SCKRelativeTimeLocationNotFound);
    // Painting without columns must get through without a division by the day count.
    view->grab();
    EXPECT_TRUE(view->drawnDayLabels().empty());
}

TEST_F(WeekViewTest, ADayViewResetsToTodayAcrossMidnight)
{
    std::unique_ptr<SCKDayView> day(SCKDayView::create());
    day->setStartDate(local(2, 1, 20, 0));
    day->setEndDate(local(2, 2, 2, 0));
    // The end's hour is smaller than the start's, so the six rows have to be counted across
    // midnight.
    EXPECT_EQ(day->hourCount(), 6);
    day->resetDayOffset();
    // The date becomes the test clock's today, while 20:00 and the end on the following day are
    // kept.
    EXPECT_EQ(day->startDate(), local(3, 6, 20, 0));
    EXPECT_EQ(day->endDate(), local(3, 7, 2, 0));
    day->increaseDayOffset();
    EXPECT_EQ(day->startDate(), local(3, 7, 20, 0));
}

TEST_F(WeekViewTest, TwoThousandEventsInOneColumnAreAllPlacedInIt)
{
    auto view = week(local(3, 4, 0, 0), 7);
    SCKEvents crowd;
    // The starts cycle through 10:00, 10:15, 10:30 and 10:45. Since each event lasts an hour, all
    // of them are running from 10:45 to 11:00 and compete for the same column.
    for (int i = 0; i < 2'000; ++i)
        crowd.push_back(GridTestEvent::make(QStringLiteral("Crowd %1").arg(i), local(3, 5, 10, i % 4 * 15), 60));
    source.events = crowd;
    manager.reloadData();
    ASSERT_EQ(view->eventViews().size(), 2'000);
    const QRectF column(56 + 100, 36, 100, view->contentRect().height());
    for (SCKEventView *box : view->eventViews()) {
        ASSERT_TRUE(box->isPlaced());
        // Checks the corner where a box begins, with half a point for rounding.
        ASSERT_TRUE(column.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box->frame().topLeft()))
            << box->frame().x() << " " << box->frame().y();
    }
    view->grab();
}

TEST_F(WeekViewTest, WeeksWithAClockChangePlaceClicksAndBoxesOnTheirDays)
{
    struct Case {
        const char *name;
        QDateTime start;
        QDateTime event;
        int eventColumn;
        int clickColumn;
        QDateTime click;
    };
    // Both weeks begin on the Saturday before the change, so the event and the click fall on days
    // after it. In autumn the event starts 72.5 hours after the week does; divided by 24 that
    // would land in the fourth column. In spring it is 70.5 hours, which would put the box an hour
    // too high.
    const Case cases[] = {
        { "spring, a day of 23 hours", local(3, 30, 0, 0), local(4, 1, 23, 30), 2, 3, local(4, 2, 10, 0) },
        { "autumn, a day of 25 hours", local(10, 26, 0, 0), local(10, 28, 23, 30), 2, 3, local(10, 29, 10, 0) },
        { "a week without a change", local(3, 4, 0, 0), local(3, 6, 23, 30), 2, 3, local(3, 7, 10, 0) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's source outlives the view of each round, so the new view must not start
        // with the event of the round before.
        source.events.clear();
        auto view = week(c.start, 7);
        EXPECT_EQ(view->dayCount(), 7);
        const auto event = GridTestEvent::make(QStringLiteral("Late"), c.event, 30);
        source.events = { event };
        manager.reloadData();
        EXPECT_EQ(boxOf(event)->frame().x(), 56 + 100 * c.eventColumn);
        EXPECT_EQ(boxOf(event)->frame().y(), 36 + 17.5 * 10);
        const SCKRelativeTimeLocation location
            = view->relativeTimeLocationForPoint(QPointF(56 + 100 * c.clickColumn + 50, 36 + 4 * 10));
        EXPECT_EQ(view->calculateDateForRelativeTimeLocation(location), c.click);
    }
}

} // namespace
} // namespace orvanta::test
