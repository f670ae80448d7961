// A four-day week view from 6:00 to 24:00 in the calendar's scroll view, a
// dozen events in two calendar colours, and one of them dragged with its
// guides: what a user sees of the grid, saved as screenshots.
#include "GridFixtures.h"

#include "calendar/grid/SCKWeekView.h"
#include "calendar/grid/SCKWeekViewDelegate.h"
#include "controls/CalendarScrollView.h"
#include "state/UserDefaults.h"

#include "core/SupportingFiles/UserCalendar.h"
#include "support/VirtualClock.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>

namespace orvanta::test {
namespace {

// Rows for 6:00 to 24:00 are 18 hours. The four days agree with the dates the test sets, 4 March
// up to but not including 8 March.
struct ScreenshotWeekDelegate final : SCKWeekViewDelegate {
    qint64 dayStartHour(SCKWeekView *) override { return 6; }
    qint64 dayEndHour(SCKWeekView *) override { return 24; }
    std::optional<qint64> dayCount(SCKWeekView *) override { return 4; }
};

TEST(WeekViewScreenshot, AFourDayWeekInTwoCalendarColoursAndABoxDragged)
{
    // A zoom stored earlier would change the height of the rows, and with it the saved pictures.
    app::userDefaults()->remove(QStringLiteral("MEKZoom.SCKWeekView"));
    const UserCalendar calendar("en_US", "Europe/Berlin");
    VirtualClock::install(QDateTime(QDate(2024, 3, 5), QTime(9, 20), Qt::UTC));
    // Takes a wall time in the zone set above and returns it in UTC: 9:00 in Berlin on these
    // winter days is 8:00 UTC.
    const auto local = [](int day, int hour, int minute) {
        return QDateTime(QDate(2024, 3, day), QTime(hour, minute), Qt::LocalTime).toUTC();
    };
    ScreenshotWeekDelegate delegate;
    GridTestSource source;
    GridTestDelegate recorder;
    SCKEventManager manager;

    // Declared after the delegates, the source and the manager, so it is destroyed before them,
    // together with the view set into it. The view holds raw pointers to those objects.
    CalendarScrollView scroll;
    scroll.resize(760, 620);
    SCKWeekView *view = SCKWeekView::create();
    view->setColorMode(1);
    view->setStartDate(local(4, 0, 0));
    view->setEndDate(local(8, 0, 0));
    scroll.setWidget(view);
    view->setDelegate(&delegate);
    manager.setView(view);
    manager.setDataSource(&source);
    manager.setDelegate(&recorder);
    view->setEventManager(&manager);
    showActive(&scroll);
    // Done after showing, when the viewport has its real width. The height is the view's own wish
    // and not the viewport's, so all 18 rows exist even where they must be scrolled to.
    view->resize(scroll.viewport()->width(), view->sizeHint().height());

    // An alpha of 51 is a fifth. Over white this blue comes to about (217, 231, 253) and the
    // orange below to (252, 228, 212), so red against blue tells the two calendars apart.
    const auto work = std::make_shared<GridTestUser>(QColor(66, 133, 244, 51));
    const auto home = std::make_shared<GridTestUser>(QColor(240, 120, 40, 51));
    struct Planned {
        const char *title;
        int day, hour, minute, minutes;
        bool atWork;
    };
    // The order matters: indexes 1 and 2 are used below as one box of each calendar, and index 1
    // is the one dragged. The list also has an overlap on the 5th and an event that runs past
    // midnight on the last day.
    const Planned planned[] = {
        { "Stand-up", 4, 9, 0, 15, true },
        { "Design review", 4, 10, 0, 90, true },
        { "Lunch with Ana", 4, 12, 30, 60, false },
        { "Stand-up", 5, 9, 0, 15, true },
        { "Quarterly planning", 5, 9, 30, 120, true },
        { "Budget", 5, 10, 0, 60, true },
        { "Dentist", 5, 16, 0, 45, false },
        { "Stand-up", 6, 9, 0, 15, true },
        { "Interview", 6, 14, 0, 60, true },
        { "Yoga", 6, 18, 30, 60, false },
        { "Retrospective", 7, 11, 0, 60, true },
        { "Late train home", 7, 23, 15, 90, false },
    };
    SCKEvents events;
    for (const Planned &p : planned)
        events.push_back(GridTestEvent::make(QString::fromLatin1(p.title), local(p.day, p.hour, p.minute), p.minutes,
            p.atWork ? std::static_pointer_cast<SCKUser>(work) : std::static_pointer_cast<SCKUser>(home)));
    source.events = events;
    manager.reloadData();
    QCoreApplication::processEvents();

    ASSERT_EQ(view->eventViews().size(), 12);
    for (SCKEventView *box : view->eventViews()) {
        EXPECT_TRUE(box->isVisibleTo(view));
        EXPECT_GE(box->frame().x(), view->contentRect().x());
        // Half a point is allowed for rounding where columns are divided among boxes.
        EXPECT_LE(box->frame().right(), view->contentRect().right() + 0.5);
    }
    const QImage shown = view->grab().toImage();
    // Samples close to the lower right corner of the box. The index is a position in eventViews(),
    // which is taken to follow the order of the planned list.
    const auto fillOf = [&](int index) {
        const QRect box = view->eventViews()[index]->geometry();
        return QColor(shown.pixel(box.right() - 4, box.bottom() - 3));
    };
    // The two calendars' colours, each over the white grid.
    EXPECT_GT(fillOf(1).blue(), fillOf(1).red());
    EXPECT_GT(fillOf(2).red(), fillOf(2).blue());
    EXPECT_NE(view->drawnDayLabels().end(),
        std::find(view->drawnDayLabels().begin(), view->drawnDayLabels().end(), QStringLiteral("Tuesday 5")));
    saveScreenshot(&scroll, QStringLiteral("calendar-grid-week"));

    // "Design review" dragged an hour and a half later.
    SCKEventView *dragged = view->eventViews()[1];
    const QPoint grip(20, 8);
    // Mapped into the view once, before the box moves. The pointer positions below are offsets
    // from this fixed point.
    const QPointF pressed = dragged->mapTo(view, QPointF(grip));
    QTest::mousePress(dragged, Qt::LeftButton, {}, grip);
    // The first two steps are moves on the way. The last, one and a half hour heights, decides the
    // result: 10:00 becomes 11:30, and with 90 minutes the end becomes 13:00.
    for (const double step : { 20.0, 60.0, view->hourHeight() * 1.5 }) {
        // Where the pointer is in the view, as the box, which moves, sees it.
        const QPointF at = dragged->mapFrom(view, pressed + QPointF(0, step));
        // A move carries no button of its own, but the left one must be listed as held for it to
        // count as a drag.
        QMouseEvent move(QEvent::MouseMove, at, dragged->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dragged, &move);
    }
    QCoreApplication::processEvents();
    // Paints once more, because the guides are read from the labels of the latest paint.
    view->grab();
    EXPECT_EQ(view->eventViewBeingDragged(), dragged);
    const auto &guides = view->drawnHourLabels();
    EXPECT_NE(guides.end(), std::find(guides.begin(), guides.end(), QStringLiteral("11:30 am")));
    EXPECT_NE(guides.end(), std::find(guides.begin(), guides.end(), QStringLiteral("1 pm")));
    EXPECT_NE(guides.end(), std::find(guides.begin(), guides.end(), QStringLiteral("90 min")));
    saveScreenshot(&scroll, QStringLiteral("calendar-grid-dragging"));
    // The box has followed the pointer, so the same grip in its own coordinates is where the
    // pointer now is.
    QTest::mouseRelease(dragged, Qt::LeftButton, {}, grip);
    // The source was given these same shared events, so the new date written by the drag can be
    // read here.
    EXPECT_EQ(events[1]->scheduledDate(), local(4, 11, 30));
}

} // namespace
} // namespace orvanta::test
