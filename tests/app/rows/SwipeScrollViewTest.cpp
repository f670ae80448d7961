/*
 * Sends synthetic wheel events to a swipeable row inside a scrolling list and checks which of the
 * two moves. The fixture's scroll() builds one event with a phase, a delta and a timestamp, and
 * swipe() chains a begin and one sideways move. Sideways deltas should change the row's contentX,
 * vertical ones the list's scroll bar, and the recording delegate supplies the permissions and
 * collects the reported ends. Gesture lengths come from the event timestamps, while the end of a
 * swipe without phases also needs the virtual clock to advance.
 */
#include "rows/SwipeScrollView.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <chrono>
#include <climits>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Answers from flags that a test may flip between two events, and keeps the reported ends in
// order, so a missing or doubled report shows up as a wrong vector.
class RecordingDelegate : public QObject, public SwipeScrollViewDelegate {
public:
    bool allowLeft = true;
    bool allowRight = true;
    std::vector<bool> ended;
    void swipeEnded(bool held) override { ended.push_back(held); }
    bool shouldSwipeLeft() override { return allowLeft; }
    bool shouldSwipeRight() override { return allowRight; }
};

// A row of 300 × 60 at the top of a long list.
class SwipeScrollViewTest : public ::testing::Test {
protected:
    // The list takes ownership of the rows widget, which owns the row, so the raw row pointer is
    // valid as long as the list. The delegate is declared last and is therefore destroyed before
    // the row that refers to it.
    void SetUp() override
    {
        auto *rows = new QWidget;
        // Taller than the 400 pixel list, so vertical moves have somewhere to scroll.
        rows->setFixedSize(300, 3000);
        row = new SwipeScrollView(rows);
        row->setGeometry(0, 0, 300, 60);
        row->setWidget(new QLabel(QStringLiteral("A thread")));
        row->setPlatformReportsInversion(true);
        row->setDelegate(&delegate);
        list.setFrameShape(QFrame::NoFrame);
        list.setWidget(rows);
        list.resize(300, 400);
        list.show();
        QCoreApplication::processEvents();
    }
    void scroll(Qt::ScrollPhase phase, QPoint pixels, qint64 atMs = 0, bool inverted = true, QPoint angle = {})
    {
        // The middle of the 300 × 60 row. A null angle is replaced by the pixel delta, and a test
        // that passes an angle alone imitates a wheel without pixel data.
        const QPoint at(150, 30);
        QWheelEvent event(at, row->viewport()->mapToGlobal(at), pixels, angle.isNull() ? pixels : angle, Qt::NoButton,
            Qt::NoModifier, phase, inverted);
        event.setTimestamp(ulong(atMs));
        QCoreApplication::sendEvent(row->viewport(), &event);
    }
    // One horizontal gesture step: begun (not moved yet, as Qt begins), then
    // one move.
    void swipe(int dx, bool inverted = true)
    {
        scroll(Qt::ScrollBegin, {}, 1000, inverted);
        scroll(Qt::ScrollUpdate, QPoint(dx, 0), 1010, inverted);
    }
    int listOffset() const { return list.verticalScrollBar()->value(); }

    VirtualClock &clock = VirtualClock::install();
    QScrollArea list;
    SwipeScrollView *row = nullptr;
    RecordingDelegate delegate;
};

TEST_F(SwipeScrollViewTest, SidewaysMovesAreResistedAwayFromTheStart)
{
    // A move away from the start is cut to four fifths, so 100 gives 80 and -101 gives -81 after
    // rounding, but 101 gives just 5. A move back towards the start counts in full. INT_MIN + 1 is
    // the most negative delta whose sign can still be turned without overflow.
    const struct {
        const char *name;
        int pushedBefore; // how far the content has moved since the gesture began
        int delta;
        int moved;
    } cases[] = {
        { "10 at rest", 0, 10, 8 },
        { "100 at rest", 0, 100, 80 },
        { "101 at rest becomes 5", 0, 101, 5 },
        { "-101 at rest", 0, -101, -81 },
        { "240 of 300 out, further", 240, 10, 1 },
        { "240 of 300 out, back", 240, -10, -10 },
        { "huge", 0, INT_MAX, 5 },
        { "huge the other way, up to a width", 0, INT_MIN + 1, -300 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        row->prepareForReuse();
        scroll(Qt::ScrollBegin, {}, 1000);
        // Set after the begin event, so the gesture's start stays at 0 and the content is already
        // 240 out when the move arrives. Going 10 further then ends at -241, going back at -230.
        row->horizontalScrollBar()->setValue(-c.pushedBefore);
        scroll(Qt::ScrollUpdate, QPoint(c.delta, 0), 1010);
        EXPECT_EQ(row->scrollDirection(), ScrollDirection::horizontal);
        // The content moves right (x falls) for positive deltas.
        EXPECT_EQ(row->contentX(), -c.pushedBefore - c.moved);
        EXPECT_EQ(listOffset(), 0);
    }

    // A began event that has moved already decides at once.
    row->prepareForReuse();
    // No update follows: the begin event carries the delta itself and must already move the row by
    // 8.
    scroll(Qt::ScrollBegin, QPoint(10, 0), 2000);
    EXPECT_EQ(row->scrollDirection(), ScrollDirection::horizontal);
    EXPECT_EQ(row->contentX(), -8);
    EXPECT_EQ(row->horizontalScroller()->value(), -8);
}

TEST_F(SwipeScrollViewTest, NaturalScrollingDecidesTheSign)
{
    // With the flag reported, inverted decides the sign. When it is not reported, the false in the
    // last case is ignored and the row moves as with natural scrolling.
    const struct {
        const char *name;
        bool reported;
        bool inverted;
        int contentX;
    } cases[] = {
        { "natural scrolling on", true, true, -8 },
        { "natural scrolling off", true, false, 8 },
        { "not reported by the window system", false, false, -8 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        row->prepareForReuse();
        row->setPlatformReportsInversion(c.reported);
        swipe(10, c.inverted);
        EXPECT_EQ(row->contentX(), c.contentX);
    }
}

TEST_F(SwipeScrollViewTest, TheDelegateMayRefuseASwipeFromRest)
{
    delegate.allowRight = false;
    swipe(10);
    EXPECT_EQ(row->contentX(), 0);
    EXPECT_EQ(listOffset(), 0);
    // The sign asked about is the raw one, before natural scrolling.
    row->setPlatformReportsInversion(true);
    swipe(10, false);
    EXPECT_EQ(row->contentX(), 0);
    swipe(-10);
    EXPECT_EQ(row->contentX(), 8);
    // Away from where the gesture began nobody is asked.
    scroll(Qt::ScrollUpdate, QPoint(10, 0), 1020);
    // Right is still refused here, yet the move passes because the content sits at 8 and not at
    // rest. It heads back to the start, so the full 10 counts and the row ends at -2.
    EXPECT_EQ(row->contentX(), 8 - 10);

    delegate.allowLeft = false;
    delegate.allowRight = true;
    row->prepareForReuse();
    swipe(-10);
    EXPECT_EQ(row->contentX(), 0);
    row->setDelegate(nullptr);
    swipe(-10);
    EXPECT_EQ(row->contentX(), 8);
}

TEST_F(SwipeScrollViewTest, TheEndReportsWhetherTheFingersWereHeld)
{
    // Held means strictly more than 200 ms between begin and end: 1200 - 1000 is not held, 3001 -
    // 2800 is. Subtracting seconds as doubles would turn the exact 200 ms of 2800 to 3000 into
    // held.
    const struct {
        qint64 beginMs;
        qint64 endMs;
        bool held;
    } cases[] = { { 1000, 1100, false }, { 1000, 1200, false }, { 1000, 1250, true },
        // 3.0 - 2.8 is a little more than 0.2 in seconds.
        { 2800, 3000, false }, { 2800, 3001, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.endMs);
        delegate.ended.clear();
        scroll(Qt::ScrollBegin, {}, c.beginMs);
        scroll(Qt::ScrollUpdate, QPoint(10, 0), c.beginMs + 10);
        scroll(Qt::ScrollEnd, {}, c.endMs);
        EXPECT_EQ(delegate.ended, std::vector<bool> { c.held });
    }
    // A vertical gesture's end is measured from the last horizontal start.
    delegate.ended.clear();
    // The last horizontal gesture began at 2800, so the end at 3020 counts as 220 ms and is held,
    // although this gesture lasted 20 ms.
    scroll(Qt::ScrollBegin, {}, 3000);
    scroll(Qt::ScrollUpdate, QPoint(0, -10), 3010);
    scroll(Qt::ScrollEnd, {}, 3020);
    EXPECT_EQ(delegate.ended, std::vector<bool> { true });
}

TEST_F(SwipeScrollViewTest, VerticalMovesScrollTheList)
{
    scroll(Qt::ScrollBegin, {}, 1000);
    scroll(Qt::ScrollUpdate, QPoint(0, -30), 1010);
    EXPECT_EQ(row->scrollDirection(), ScrollDirection::vertical);
    // Remembered and not compared with a fixed number, as the step is the list's own; the later
    // checks need just "unchanged" and "further".
    const int scrolled = listOffset();
    EXPECT_GT(scrolled, 0);
    EXPECT_EQ(row->contentX(), 0);
    // A sideways wobble in a vertical gesture still moves the row.
    scroll(Qt::ScrollUpdate, QPoint(10, 0), 1020);
    EXPECT_EQ(row->contentX(), -8);
    EXPECT_EQ(listOffset(), scrolled);

    // A mouse wheel, without phases: angle steps only.
    scroll(Qt::NoScrollPhase, {}, 2000, false, QPoint(0, -120));
    EXPECT_GT(listOffset(), scrolled);
}

TEST_F(SwipeScrollViewTest, PhaselessSidewaysEventsAreDroppedButForPixelSwipes)
{
    // With inversion unreported, the plain false passed below still moves the row left for a
    // positive delta.
    row->setPlatformReportsInversion(false);
    const struct {
        const char *name;
        Qt::ScrollPhase phase;
        QPoint pixels;
        QPoint angle;
    } dropped[] = {
        { "a tilted wheel", Qt::NoScrollPhase, {}, QPoint(-120, 0) },
        { "momentum after a swipe", Qt::ScrollMomentum, QPoint(12, 0), {} },
        { "diagonal", Qt::NoScrollPhase, QPoint(5, 5), {} },
    };
    for (const auto &c : dropped) {
        SCOPED_TRACE(c.name);
        scroll(c.phase, c.pixels, 1000, false, c.angle);
        EXPECT_EQ(row->contentX(), 0);
        EXPECT_EQ(listOffset(), 0);
    }

    // Horizontal pixel scrolls without phases (X11) are a swipe that ends
    // once they stop coming.
    scroll(Qt::NoScrollPhase, QPoint(10, 0), 5000, false);
    EXPECT_EQ(row->contentX(), -8);
    scroll(Qt::NoScrollPhase, QPoint(10, 0), 5100, false);
    EXPECT_LT(row->contentX(), -8);
    // The end comes between 140 and 160 ms after the last event. That wait is not part of the
    // gesture: the stamps 5000 and 5100 give 100 ms, not held, while 8000 to 8300 gives 300 ms,
    // held.
    clock.advance(140ms);
    EXPECT_TRUE(delegate.ended.empty());
    clock.advance(20ms);
    EXPECT_EQ(delegate.ended, std::vector<bool> { false });

    scroll(Qt::NoScrollPhase, QPoint(-10, 0), 8000, false);
    scroll(Qt::NoScrollPhase, QPoint(-10, 0), 8300, false);
    clock.advance(200ms);
    EXPECT_EQ(delegate.ended, (std::vector<bool> { false, true }));
}

TEST_F(SwipeScrollViewTest, SwipingOffSwallowsSidewaysAndEndsButNotVerticalMoves)
{
    // The sideways gesture must not leak into the list either, and its end goes unreported,
    // whereas vertical moves keep their way to the list.
    row->setSwipingEnabled(false);
    swipe(10);
    scroll(Qt::ScrollEnd, {}, 1500);
    EXPECT_EQ(row->contentX(), 0);
    EXPECT_TRUE(delegate.ended.empty());
    EXPECT_EQ(listOffset(), 0);

    scroll(Qt::ScrollBegin, {}, 2000);
    scroll(Qt::ScrollUpdate, QPoint(0, -20), 2010);
    EXPECT_GT(listOffset(), 0);
}

TEST_F(SwipeScrollViewTest, ReuseZeroWidthAndAGoneDelegate)
{
    swipe(-50);
    ASSERT_EQ(row->contentX(), 40);
    row->prepareForReuse();
    EXPECT_EQ(row->contentX(), 0);

    // Nothing to measure against: dropped.
    row->resize(0, 60);
    swipe(10);
    EXPECT_EQ(row->contentX(), 0);
    row->resize(300, 60);

    auto *passing = new RecordingDelegate;
    passing->allowRight = false;
    row->setDelegate(passing);
    swipe(10);
    EXPECT_EQ(row->contentX(), 0);
    // The row must notice that its delegate is gone. The next swipe then finds nobody to refuse it
    // and moves by 8, and the end event has nobody to report to.
    delete passing;
    EXPECT_EQ(row->delegate(), nullptr);
    swipe(10);
    scroll(Qt::ScrollEnd, {}, 1400);
    EXPECT_EQ(row->contentX(), -8);
}

} // namespace
} // namespace orvanta::test
