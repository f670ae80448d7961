#include "kit/Popover.h"
#include "kit/ViewController.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace orvanta::test {
namespace {

class SizedController : public ViewController {
protected:
    QWidget *loadView() override
    {
        auto *label = new QLabel(QStringLiteral("Popover content"));
        label->setMinimumSize(120, 60);
        return label;
    }
};

class PopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        left = new QPushButton(QStringLiteral("left"), &window);
        left->setGeometry(20, 140, 80, 30);
        right = new QPushButton(QStringLiteral("right"), &window);
        right->setGeometry(300, 140, 80, 30);
        top = new QPushButton(QStringLiteral("top"), &window);
        top->setGeometry(160, 0, 80, 20);
        showActive(&window);
        popover.setContentViewController(new SizedController);
    }

    QWidget window;
    QWidget other;
    QPushButton *left = nullptr;
    QPushButton *right = nullptr;
    QPushButton *top = nullptr;
    Popover popover;
};

TEST_F(PopoverTest, PointsAtItsAnchorAndMovesWhenShownAgain)
{
    popover.show(left, left->rect(), Popover::Edge::top);
    ASSERT_TRUE(popover.isShown());
    QRect frame = popover.frame()->geometry();
    EXPECT_LE(frame.bottom(), left->geometry().top());
    EXPECT_GE(frame.height(), 60 + Popover::arrowSize);
    EXPECT_TRUE(window.rect().contains(frame));

    popover.show(right, right->rect(), Popover::Edge::bottom);
    frame = popover.frame()->geometry();
    EXPECT_GE(frame.top(), right->geometry().bottom());
    EXPECT_TRUE(window.rect().contains(frame)); // pushed back from the right edge
    EXPECT_EQ(window.findChildren<QLabel *>().size(), 1);

    // No room above: it opens below.
    popover.show(top, top->rect(), Popover::Edge::top);
    EXPECT_EQ(popover.shownEdge(), Popover::Edge::bottom);
}

TEST_F(PopoverTest, ApplicationDefinedClosesOnlyWhenAsked)
{
    popover.show(left, left->rect(), Popover::Edge::top);
    QTest::mouseClick(right, Qt::LeftButton);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(popover.isShown());
    popover.close();
    EXPECT_FALSE(popover.isShown());
}

TEST_F(PopoverTest, TransientClosesOnAnOutsideClickOrEscape)
{
    popover.setBehavior(Popover::Behavior::transient);
    popover.show(left, left->rect(), Popover::Edge::top);
    QTest::mouseClick(popover.frame(), Qt::LeftButton);
    EXPECT_TRUE(popover.isShown());
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_FALSE(popover.isShown());

    popover.show(left, left->rect(), Popover::Edge::top);
    QTest::keyClick(left, Qt::Key_Escape);
    EXPECT_FALSE(popover.isShown());
}

TEST_F(PopoverTest, SemitransientClosesOnAClickElsewhereInItsWindowOnly)
{
    popover.setBehavior(Popover::Behavior::semitransient);
    popover.show(left, left->rect(), Popover::Edge::top);
    other.resize(100, 100);
    other.show();
    QTest::mouseClick(&other, Qt::LeftButton);
    QTest::keyClick(left, Qt::Key_Escape);
    EXPECT_TRUE(popover.isShown());
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_FALSE(popover.isShown());
}

} // namespace
} // namespace orvanta::test
