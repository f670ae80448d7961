/*
 * Checks views that make up a window: a split view, two scroll views, saved window frames and a
 * rectangle's centre. The split view tests share three labelled panes, and a second fixture adds
 * holding priorities and a virtual clock for animated collapsing. Space gained or lost goes to the
 * pane with the lowest priority, which is why the width checks look at the middle one. Dividers
 * are pressed through their QSplitter handles, as a user would.
 */
#include "controls/ScrollViews.h"
#include "controls/SplitView.h"
#include "state/WindowFrames.h"
#include "support/VirtualClock.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <limits>

namespace orvanta::test {
namespace {

class RecordingDelegate : public SplitViewDelegate {
public:
    // Counted rather than flagged, so that one press reported twice would show.
    int finished = 0;
    void splitViewDidFinishDraggingDivider(SplitView *) override { ++finished; }
};

class SplitViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int pane = 0; pane < 3; ++pane)
            split.addWidget(new QLabel(QStringLiteral("pane %1").arg(pane)));
        split.setDividerWidth(1);
        split.resize(600, 200);
        // These add up to the full 600, yet two dividers need room as well, so tests read the
        // laid-out widths back before comparing.
        split.setSizes({ 150, 300, 150 });
        split.setDelegate(&delegate);
        split.show();
    }
    void pressDivider(int index)
    {
        // QSplitter keeps handle 0 hidden; handle n lies before pane n, so three panes have
        // dividers 1 and 2.
        QSplitterHandle *divider = split.handle(index);
        QTest::mousePress(divider, Qt::LeftButton);
        QTest::mouseRelease(divider, Qt::LeftButton);
    }

    SplitView split;
    RecordingDelegate delegate;
};

TEST_F(SplitViewTest, TheDelegateHearsAPressEndOnlyWhileAFirstPaneIsLoose)
{
    // The bound is 750: a first pane at 749 is heard, one at 750 is not. The middle pane counts in
    // the same way, but the last does not: 250 or 1 there stays silent.
    const struct {
        float first, second, third;
        int heard;
    } cases[] = {
        { 750, 750, 250, 0 },
        { 749, 750, 750, 1 },
        { 750, 250, 750, 1 },
        { 800, 900, 1, 0 },
    };
    for (const auto &c : cases) {
        delegate.finished = 0;
        split.setHoldingPriority(0, c.first);
        split.setHoldingPriority(1, c.second);
        split.setHoldingPriority(2, c.third);
        pressDivider(1);
        pressDivider(2);
        // Both dividers were pressed once, and each answers alike, whichever panes it lies
        // between.
        EXPECT_EQ(delegate.finished, 2 * c.heard) << c.first << " " << c.second << " " << c.third;
    }
}

TEST_F(SplitViewTest, DividersAndResizes)
{
    EXPECT_EQ(split.handleWidth(), 1);
    EXPECT_EQ(SplitView::dividerColor(), QColor(0xE9, 0xEC, 0xEF));
    SplitView plain;
    EXPECT_EQ(plain.dividerWidth(), 0);
    EXPECT_EQ(plain.handleWidth(), 0);

    // The middle pane is held most loosely: a wider window widens only it.
    split.setHoldingPriority(0, 750);
    split.setHoldingPriority(1, 250);
    split.setHoldingPriority(2, 750);
    const QList<int> before = split.sizes();
    split.resize(800, 200);
    QCoreApplication::processEvents();
    const QList<int> after = split.sizes();
    // Within a point: the split view rounds pane edges.
    EXPECT_NEAR(after[0], before[0], 1);
    EXPECT_NEAR(after[2], before[2], 1);
    // Each outer pane may be off by one, so the middle one may be off by two.
    EXPECT_NEAR(after[1], before[1] + 200, 2);
}

// Collapsing, positions and replacing, on virtual time.
class SplitViewPanesTest : public SplitViewTest {
protected:
    void SetUp() override
    {
        // The panes must exist before they can be given priorities.
        SplitViewTest::SetUp();
        split.setHoldingPriority(0, 750);
        split.setHoldingPriority(1, 250);
        split.setHoldingPriority(2, 750);
        QCoreApplication::processEvents();
    }
    void run(std::chrono::milliseconds span)
    {
        using namespace std::chrono_literals;
        // A span is rounded up to whole frames: 300 ms takes 19 of them, 304 ms.
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }
    // Installed as the fixture is constructed, before SetUp() shows the split view.
    VirtualClock &clock = VirtualClock::install();
};

TEST_F(SplitViewPanesTest, APaneCollapsesAndComesBackAtTheWidthItHad)
{
    using namespace std::chrono_literals;
    QWidget *last = split.widget(2);
    const int lastWidth = last->width();
    const int together = split.widget(1)->width() + lastWidth + 1; // the divider too
    // Animated: collapsed at once as far as anyone asks, narrowing meanwhile.
    split.setPaneCollapsed(2, true, true);
    EXPECT_TRUE(split.isPaneCollapsed(2));
    EXPECT_TRUE(split.isAnimatingPane(2));
    run(128ms);
    EXPECT_GT(last->width(), 0);
    EXPECT_LT(last->width(), lastWidth);
    EXPECT_FALSE(last->isHidden());
    // With the 128 ms before, over 400 ms in all, enough for the collapse to end. Only then is the
    // pane really hidden.
    run(300ms);
    EXPECT_TRUE(last->isHidden());
    EXPECT_FALSE(split.isAnimatingPane(2));
    EXPECT_EQ(split.widget(1)->width(), together); // the loosest pane took it
    split.setPaneCollapsed(2, false);
    // Without the third argument the change is immediate, so no time has to run before the width
    // is back.
    EXPECT_EQ(last->width(), lastWidth);

    // Turned back half-way: it grows again from where it stood.
    split.setPaneCollapsed(2, true, true);
    run(96ms);
    split.setPaneCollapsed(2, false, true);
    EXPECT_FALSE(split.isPaneCollapsed(2));
    run(400ms);
    EXPECT_FALSE(last->isHidden());
    // The width to return to is the one from before the collapse, not the partial width at which
    // it turned.
    EXPECT_EQ(last->width(), lastWidth);
    // At once: hidden now, and its divider with it.
    split.setPaneCollapsed(2, true);
    EXPECT_TRUE(last->isHidden());
    // Callers have to expect -1 for a hidden divider before they use a position as a coordinate.
    EXPECT_EQ(split.position(1), -1);
}

TEST_F(SplitViewPanesTest, PositionsAndAReplacedPane)
{
    // Positions count dividers from 0 while handle() counts from 1, so position 0 belongs to
    // handle(1). The first pane starts at the left edge, so the position is also its width.
    split.setPosition(0, 200);
    EXPECT_EQ(split.position(0), 200);
    EXPECT_EQ(split.widget(0)->width(), 200);
    // A value that is no number and a divider that does not exist are both ignored.
    split.setPosition(0, std::numeric_limits<double>::quiet_NaN());
    split.setPosition(7, 10);
    EXPECT_EQ(split.position(0), 200);
    // Far beyond the range of int, so it has to be bounded before it can become a pixel position.
    split.setPosition(1, 1e12);
    EXPECT_LE(split.position(1), split.width());

    // During a drag a position waits for the next turn.
    QSplitterHandle *divider = split.handle(1);
    QTest::mousePress(divider, Qt::LeftButton, {}, QPoint(SplitView::grabMargin, 50));
    EXPECT_TRUE(split.isDragging());
    split.setPosition(0, 120);
    EXPECT_EQ(split.position(0), 200);
    // The button is still down: the position waits for the event loop, not for the release.
    QCoreApplication::processEvents();
    EXPECT_EQ(split.position(0), 120);
    QTest::mouseRelease(divider, Qt::LeftButton, {}, QPoint(SplitView::grabMargin, 50));
    EXPECT_FALSE(split.isDragging());

    QWidget *middle = split.widget(1);
    const QRect place = middle->geometry();
    // Any value other than the default would do; it makes the reset by replacePane() visible.
    split.setHoldingPriority(1, 50);
    auto *replacement = new QLabel(QStringLiteral("new"));
    // The old pane comes back without a parent, so the caller owns it and deletes it at the end.
    QWidget *old = split.replacePane(1, replacement);
    ASSERT_EQ(old, middle);
    EXPECT_FALSE(old->parent());
    EXPECT_EQ(split.widget(1), replacement);
    EXPECT_EQ(replacement->geometry(), place);
    EXPECT_EQ(split.holdingPriority(1), SplitView::defaultHoldingPriority);
    // The same view again: only the priority.
    split.setHoldingPriority(1, 50);
    // Null, because nothing was taken out. A caller that deletes the result thus cannot delete the
    // pane in use.
    EXPECT_EQ(split.replacePane(1, replacement), nullptr);
    EXPECT_EQ(split.holdingPriority(1), SplitView::defaultHoldingPriority);
    delete old;
}

TEST(ScrollViewTest, TheScrollerTakesNoRoom)
{
    ScrollView view;
    auto *content = new QLabel(QStringLiteral("tall"));
    content->setFixedSize(180, 2000);
    view.setWidget(content);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(200, 300);
    view.show();
    // The content is 2000 high in a view of 300, so it does scroll, yet the viewport keeps the
    // full width: the scroller lies over it.
    EXPECT_EQ(view.viewport()->width(), 200);
    EXPECT_EQ(view.scroller()->maximum(), view.verticalScrollBar()->maximum());
    // Moving the scroller must move the view's real scroll bar.
    view.scroller()->setValue(500);
    EXPECT_EQ(view.verticalScrollBar()->value(), 500);
    EXPECT_TRUE(view.viewport()->geometry().contains(view.scroller()->geometry()));
}

TEST(ScrollViewTest, APassiveViewLeavesTheWheelToTheViewAroundIt)
{
    // The window system hands an ignored wheel turn on to the parent widget;
    // here the passive view must leave it unaccepted and stay put, where a
    // plain scroll view takes it and scrolls.
    const auto turn = [](QAbstractScrollArea *view) {
        auto *tall = new QLabel(QStringLiteral("inner"));
        // 1000 high in a view of 200, so a position that stays at 0 means the wheel was left
        // alone, not that there was nowhere to go.
        tall->setFixedSize(280, 1000);
        // The cast is not checked at run time, so both callers must pass a QScrollArea.
        static_cast<QScrollArea *>(view)->setWidget(tall);
        view->resize(300, 200);
        view->show();
        const QPoint at(100, 100);
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        // Events start out accepted in Qt; cleared here, the flag can only be set by a view that
        // takes the turn.
        wheel.setAccepted(false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
        return std::pair(wheel.isAccepted(), view->verticalScrollBar()->value());
    };
    PassiveScrollView passive;
    QScrollArea plain;
    EXPECT_EQ(turn(&passive), std::pair(false, 0));
    const auto [accepted, moved] = turn(&plain);
    EXPECT_TRUE(accepted);
    EXPECT_GT(moved, 0);
}

TEST(WindowFramesTest, SavedFramesComeBack)
{
    QWidget window;
    // Nothing is stored under this name yet, so restoring reports failure.
    EXPECT_FALSE(WindowFrames::restore(&window, QStringLiteral("oldFrame")));
    window.setGeometry(40, 50, 640, 480);
    WindowFrames::save(&window, QStringLiteral("oldFrame"));
    QWidget later;
    // Frames are kept by name, so another widget can take up what the first one saved.
    EXPECT_TRUE(WindowFrames::restore(&later, QStringLiteral("oldFrame")));
    EXPECT_EQ(later.geometry(), QRect(40, 50, 640, 480));
}

TEST(GeometryTest, CenterOfARectangle)
{
    EXPECT_EQ(center(QRectF(10, 20, 100, 50)), QPointF(60, 45));
}

} // namespace
} // namespace orvanta::test
