#include "controls/ScrollViews.h"
#include "controls/SplitView.h"
#include "state/WindowFrames.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace orvanta::test {
namespace {

class RecordingDelegate : public SplitViewDelegate {
public:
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
        split.setSizes({ 150, 300, 150 });
        split.setDelegate(&delegate);
        split.show();
    }
    void pressDivider(int index)
    {
        QSplitterHandle *divider = split.handle(index);
        QTest::mousePress(divider, Qt::LeftButton);
        QTest::mouseRelease(divider, Qt::LeftButton);
    }

    SplitView split;
    RecordingDelegate delegate;
};

TEST_F(SplitViewTest, TheDelegateHearsAPressEndOnlyWhileAFirstPaneIsLoose)
{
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
    EXPECT_NEAR(after[1], before[1] + 200, 2);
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
    EXPECT_EQ(view.viewport()->width(), 200);
    EXPECT_EQ(view.scroller()->maximum(), view.verticalScrollBar()->maximum());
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
        tall->setFixedSize(280, 1000);
        static_cast<QScrollArea *>(view)->setWidget(tall);
        view->resize(300, 200);
        view->show();
        const QPoint at(100, 100);
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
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
    EXPECT_FALSE(WindowFrames::restore(&window, QStringLiteral("oldFrame")));
    window.setGeometry(40, 50, 640, 480);
    WindowFrames::save(&window, QStringLiteral("oldFrame"));
    QWidget later;
    EXPECT_TRUE(WindowFrames::restore(&later, QStringLiteral("oldFrame")));
    EXPECT_EQ(later.geometry(), QRect(40, 50, 640, 480));
}

TEST(GeometryTest, CenterOfARectangle)
{
    EXPECT_EQ(center(QRectF(10, 20, 100, 50)), QPointF(60, 45));
}

} // namespace
} // namespace orvanta::test
