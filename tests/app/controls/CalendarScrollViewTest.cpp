/*
 * Sends hand-made wheel events to a CalendarScrollView and checks which become swipes and which
 * scroll its content. The label of 2000 by 2000 in a view of 300 by 300 leaves room on both axes,
 * so scrolling shows in the scroll bar values, while a swipe leaves them at zero. The onSwipe
 * callback collects the reports in a vector. A gesture with phases reports at ScrollEnd, and one
 * without phases reports after a pause on the virtual clock.
 */
#include "controls/CalendarScrollView.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class CalendarScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *week = new QLabel(QStringLiteral("week"));
        week->setFixedSize(2000, 2000);
        view.setWidget(week);
        view.resize(300, 300);
        view.show();
        view.onSwipe([this](SwipeDirection direction) { swipes.push_back(direction); });
    }
    // Without an angle the pixel delta serves as both. Empty pixels with an angle make a notched
    // wheel turn instead. The event is delivered synchronously, so a test can check its effect
    // right after the call.
    void scroll(Qt::ScrollPhase phase, QPoint pixels, bool inverted = true, QPoint angle = {})
    {
        const QPoint at(50, 50);
        QWheelEvent event(at, view.viewport()->mapToGlobal(at), pixels, angle.isNull() ? pixels : angle, Qt::NoButton,
            Qt::NoModifier, phase, inverted);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
    QPoint offset() const { return QPoint(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()); }

    VirtualClock &clock = VirtualClock::install();
    CalendarScrollView view;
    std::vector<SwipeDirection> swipes;
};

TEST_F(CalendarScrollViewTest, SwipeDirectionFollowsTheFingers)
{
    const struct {
        const char *name;
        // The inverted flag counts only when the platform reports it. With reporting on and
        // inverted false, a dx of -10 turns into right; with reporting off the sign alone decides,
        // so -10 is left and 10 is right whatever the flag says.
        bool reportsInversion;
        bool inverted;
        int dx;
        SwipeDirection direction;
    } cases[] = {
        { "natural scrolling on", true, true, -10, SwipeDirection::left },
        { "natural scrolling off", true, false, -10, SwipeDirection::right },
        { "natural scrolling off, rightwards", true, false, 10, SwipeDirection::left },
        // The window system never says (X11): the sign as it comes.
        { "not reported", false, false, -10, SwipeDirection::left },
        { "not reported, rightwards", false, true, 10, SwipeDirection::right },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one view, so earlier reports must go first.
        swipes.clear();
        view.setPlatformReportsInversion(c.reportsInversion);
        scroll(Qt::ScrollBegin, QPoint(c.dx, 0), c.inverted);
        scroll(Qt::ScrollUpdate, QPoint(c.dx, 0), c.inverted);
        scroll(Qt::ScrollEnd, QPoint(0, 0), c.inverted);
        EXPECT_EQ(swipes, std::vector<SwipeDirection> { c.direction });
    }
}

TEST_F(CalendarScrollViewTest, AHorizontalSwipeIsReportedOnceAndMovesNothing)
{
    scroll(Qt::ScrollBegin, QPoint(-8, 0));
    // The updates add up to -100 across and 15 down. The small drift must not scroll the view, and
    // the direction can be read before the swipe is reported.
    for (int step = 0; step < 5; ++step)
        scroll(Qt::ScrollUpdate, QPoint(-20, 3));
    EXPECT_TRUE(swipes.empty());
    EXPECT_EQ(view.swipingDirection(), SwipeDirection::left);
    scroll(Qt::ScrollEnd, QPoint());
    EXPECT_EQ(swipes, std::vector<SwipeDirection> { SwipeDirection::left });
    EXPECT_EQ(offset(), QPoint(0, 0));
    EXPECT_EQ(view.swipingDirection(), std::nullopt);
}

TEST_F(CalendarScrollViewTest, DiagonalVerticalAndStillGesturesAreNoSwipes)
{
    // Equal movement on both axes at the start is no swipe, so the 40 pixels that follow scroll
    // the content.
    scroll(Qt::ScrollBegin, QPoint(-8, -8));
    scroll(Qt::ScrollUpdate, QPoint(0, -40));
    scroll(Qt::ScrollEnd, QPoint());
    EXPECT_GT(offset().y(), 0);

    scroll(Qt::ScrollBegin, QPoint(0, 0));
    scroll(Qt::ScrollEnd, QPoint());
    EXPECT_TRUE(swipes.empty());
}

TEST_F(CalendarScrollViewTest, WheelTurnsAndMomentumAlwaysScroll)
{
    scroll(Qt::NoScrollPhase, QPoint(), true, QPoint(0, -120));
    const int afterWheel = offset().y();
    EXPECT_GT(afterWheel, 0);
    // A wheel turn sideways in angle steps is no swipe either.
    scroll(Qt::NoScrollPhase, QPoint(), true, QPoint(-120, 0));
    EXPECT_GT(offset().x(), 0);
    scroll(Qt::ScrollMomentum, QPoint(0, -30));
    EXPECT_GT(offset().y(), afterWheel);
    // This outlasts the pause that ends a swipe without phases, so a late report would be caught.
    clock.advance(1s);
    EXPECT_TRUE(swipes.empty());
}

TEST_F(CalendarScrollViewTest, PhaselessPixelSwipesEndAfterAPause)
{
    view.setPlatformReportsInversion(false);
    for (int step = 0; step < 3; ++step) {
        // Each event restarts the pause. After the loop 100 ms have passed since the last one, 49
        // more make 149, and the final millisecond reaches 150 and reports a single swipe.
        scroll(Qt::NoScrollPhase, QPoint(12, 0));
        clock.advance(100ms);
    }
    EXPECT_TRUE(swipes.empty());
    clock.advance(49ms);
    EXPECT_TRUE(swipes.empty());
    clock.advance(1ms);
    EXPECT_EQ(swipes, std::vector<SwipeDirection> { SwipeDirection::right });
    EXPECT_EQ(offset(), QPoint(0, 0));

    // The next one is a swipe of its own.
    scroll(Qt::NoScrollPhase, QPoint(-12, 0));
    clock.advance(150ms);
    EXPECT_EQ(swipes, (std::vector<SwipeDirection> { SwipeDirection::right, SwipeDirection::left }));
}

} // namespace
} // namespace orvanta::test
