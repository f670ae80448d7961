/*
 * Drives a popover over real widgets and checks where it opens, what closes it and what its
 * content controller is told. The fixture lays out three buttons as anchors, activates the window
 * and gives the popover a content of known minimum size; the tests then show it at an anchor and
 * send clicks and keys. Which of these close it depends on the behavior set before the show. The
 * frame is a child widget of the anchor's window, so its geometry compares directly with that of
 * the buttons. Content controllers outlive a close and are reused by the next show.
 */
#include "kit/Popover.h"
#include "kit/ViewController.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <vector>

namespace orvanta::test {
namespace {

class SizedController : public ViewController {
protected:
    QWidget *loadView() override
    {
        auto *label = new QLabel(QStringLiteral("Popover content"));
        // The fixed minimum gives the tests a lower bound for the frame: at least 60 high plus the
        // arrow.
        label->setMinimumSize(120, 60);
        return label;
    }
};

class PopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The left and right buttons have about 140 pixels free above and 130 below, so either
        // edge can be used. The top button touches the window's upper border and leaves no space
        // above.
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
    // Declared last and so destroyed first, while the windows that may hold its frame still exist.
    Popover popover;
};

TEST_F(PopoverTest, PointsAtItsAnchorAndMovesWhenShownAgain)
{
    popover.show(left, left->rect(), Popover::Edge::top);
    ASSERT_TRUE(popover.isShown());
    QRect frame = popover.frame()->geometry();
    // QRect::bottom() is top + height - 1, so a frame ending exactly at the anchor's top of 140
    // has a bottom of 139 and passes.
    EXPECT_LE(frame.bottom(), left->geometry().top());
    EXPECT_GE(frame.height(), 60 + Popover::arrowSize);
    EXPECT_TRUE(window.rect().contains(frame));

    // Shown again without a close in between: the same popover has to move to the new anchor.
    popover.show(right, right->rect(), Popover::Edge::bottom);
    frame = popover.frame()->geometry();
    EXPECT_GE(frame.top(), right->geometry().bottom());
    EXPECT_TRUE(window.rect().contains(frame)); // pushed back from the right edge
    // Still one label, so showing again reused the content view instead of building another.
    EXPECT_EQ(window.findChildren<QLabel *>().size(), 1);

    // No room above: it opens below.
    popover.show(top, top->rect(), Popover::Edge::top);
    // shownEdge() gives the edge really used, which can differ from the one asked for.
    EXPECT_EQ(popover.shownEdge(), Popover::Edge::bottom);
}

// A tip shown in one window and then in another, as the shared tips are: its
// content, a new one included, comes along to the other window.
TEST_F(PopoverTest, ShownInAnotherWindowItTakesItsContentAlong)
{
    other.resize(300, 200);
    auto *elsewhere = new QPushButton(QStringLiteral("elsewhere"), &other);
    elsewhere->setGeometry(100, 100, 80, 30);
    other.show();
    const auto shownLabels = [](QWidget &in) {
        int shown = 0;
        // The search covers all descendants. Visibility counts too, so a hidden leftover would not
        // be taken for shown content; each match adds 1.
        for (QLabel *label : in.findChildren<QLabel *>())
            shown += label->isVisible() && label->text() == QStringLiteral("Popover content");
        return shown;
    };

    popover.show(left, left->rect(), Popover::Edge::top);
    ASSERT_EQ(shownLabels(window), 1);
    popover.show(elsewhere, elsewhere->rect(), Popover::Edge::top);
    EXPECT_EQ(popover.frame()->window(), &other);
    EXPECT_EQ(shownLabels(other), 1);
    EXPECT_EQ(shownLabels(window), 0);

    // The content is replaced while the popover is still open in the other window, so the next
    // show has to bring over a view that was never in this one.
    popover.setContentViewController(new SizedController);
    popover.show(left, left->rect(), Popover::Edge::top);
    EXPECT_EQ(popover.frame()->window(), &window);
    EXPECT_EQ(shownLabels(window), 1);
    // The frame has to be sized for the new content as well, not just moved.
    EXPECT_GE(popover.frame()->height(), 60 + Popover::arrowSize);
}

TEST_F(PopoverTest, ApplicationDefinedClosesOnlyWhenAsked)
{
    // No behavior is set here, so this also pins down the default.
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
    // The frame itself counts as inside, so a transient popover survives this click.
    QTest::mouseClick(popover.frame(), Qt::LeftButton);
    EXPECT_TRUE(popover.isShown());
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_FALSE(popover.isShown());

    popover.show(left, left->rect(), Popover::Edge::top);
    // The key goes to a button outside the popover: Escape closes it without the popover having
    // the focus.
    QTest::keyClick(left, Qt::Key_Escape);
    EXPECT_FALSE(popover.isShown());
}

TEST_F(PopoverTest, SemitransientClosesOnAClickElsewhereInItsWindowOnly)
{
    popover.setBehavior(Popover::Behavior::semitransient);
    popover.show(left, left->rect(), Popover::Edge::top);
    other.resize(100, 100);
    other.show();
    // Neither a click in another window nor Escape closes this kind; both would have to be ruled
    // out before the click in its own window.
    QTest::mouseClick(&other, Qt::LeftButton);
    QTest::keyClick(left, Qt::Key_Escape);
    EXPECT_TRUE(popover.isShown());
    QTest::mouseClick(right, Qt::LeftButton);
    EXPECT_FALSE(popover.isShown());
}

// Counts how often it was told it goes away.
class DisappearingController : public ViewController {
public:
    using ViewController::ViewController;
    int disappearances = 0;
    void viewWillDisappear() override { ++disappearances; }

protected:
    QWidget *loadView() override
    {
        auto *label = new QLabel(QStringLiteral("Going"));
        label->setMinimumSize(100, 40);
        return label;
    }
};

TEST_F(PopoverTest, ContentIsToldOnceOfEachDisappearanceAndDismissesItsOwnPopover)
{
    auto *content = new DisappearingController;
    popover.setContentViewController(content);
    popover.setBehavior(Popover::Behavior::transient);
    // Four ways to close, run in turn on the same content. The click and Escape entries work
    // because the behavior is transient.
    const std::vector<std::pair<const char *, std::function<void()>>> closings {
        { "close", [&] { popover.close(); } },
        { "outside click", [&] { QTest::mouseClick(right, Qt::LeftButton); } },
        { "escape", [&] { QTest::keyClick(left, Qt::Key_Escape); } },
        { "dismissController", [&] { content->dismissController(); } },
    };
    int expected = 0;
    for (const auto &[name, closing] : closings) {
        SCOPED_TRACE(name);
        popover.show(left, left->rect(), Popover::Edge::top);
        ASSERT_TRUE(popover.isShown());
        closing();
        EXPECT_FALSE(popover.isShown());
        // The expected count rises by one per pass, from 1 for the first way to 4 for the last. A
        // way that told the content twice, or not at all, fails under its own name.
        EXPECT_EQ(content->disappearances, ++expected);
        // Closing what is hidden tells nobody again.
        popover.close();
        content->dismissController();
        EXPECT_EQ(content->disappearances, expected);
    }
}

TEST_F(PopoverTest, DismissingReachesThePopoverThroughParentControllersOnly)
{
    auto *content = new DisappearingController;
    popover.setContentViewController(content);
    auto *child = new DisappearingController(content);
    popover.show(left, left->rect(), Popover::Edge::top);
    // The child is not the popover's content itself; the request climbs to its parent controller,
    // which is.
    child->dismissController();
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(content->disappearances, 1);

    // A controller shown by no popover, and one under a plain object.
    DisappearingController alone;
    alone.dismissController();
    QObject holder;
    auto *held = new DisappearingController(&holder);
    // Open again, so that a dismissal reaching the wrong popover would show.
    popover.show(left, left->rect(), Popover::Edge::top);
    // The parent is a plain QObject and no controller, so the climb ends there and nothing closes.
    held->dismissController();
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(alone.disappearances + held->disappearances, 0);
}

} // namespace
} // namespace orvanta::test
