/*
 * Tests a popover shown as a panel inside a parent window: its placement, its fades and delayed
 * closes, Escape, and the clicks that dismiss it. Each controller gets a content whose rules a
 * test can set, and is asked to show, close or track clicks. Time moves only when a test advances
 * the virtual clock, so a state in the middle of a fade can be checked exactly; settle() runs
 * pending work to its end. Closing is not immediate: the panel counts as shown until its delay has
 * passed, and a new show in that time cancels the close. Placement is in the parent window's
 * coordinates, with y growing downwards.
 */
#include "kit/PopoverWindow.h"
#include "kit/PopoverContentRules.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewAlpha.h"
#include "kit/ViewController.h"
#include "support/VirtualClock.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <optional>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Content with rules a test sets.
class RuledContent : public ViewController, public PopoverContentRules {
public:
    // The answer to whether Escape may close the popover; false plays the part of a content that
    // has a prompt open.
    bool escape = true;
    // Set for a list opened over another popover, so that clicks in the list leave the opener
    // open.
    bool keepsOpener = false;
    // True ends the mouse press at the content rules, before the widget under it sees the press.
    bool swallow = false;
    // Empty until a press arrives, which lets a test tell "never asked" from a pick at (0, 0).
    std::optional<QPoint> picked;

    bool escapeCloses() const override { return escape; }
    bool keepsOpenerOpen() const override { return keepsOpener; }
    bool pickOnMouseDown(QPoint inContent) override
    {
        picked = inContent;
        return swallow;
    }

protected:
    QWidget *loadView() override
    {
        // A line edit can take the focus and has a text cursor. The Escape test needs the first
        // and the swallow test the second.
        auto *field = new QLineEdit;
        field->setText(QStringLiteral("Popover content"));
        return field;
    }
};

class PopoverWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        button = new QPushButton(QStringLiteral("in the window"), &window);
        button->setGeometry(20, 20, 120, 30);
        showActive(&window);
    }

    // Runs fades and delayed closes to their end.
    void settle(std::chrono::milliseconds span = 600ms)
    {
        // Events run before each step so that queued work can put its timers on the clock before
        // time moves. Steps are whole, so the span is rounded up: 600 ms takes 38 steps or 608 ms,
        // 100 ms takes 7 steps or 112 ms.
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
    }

    RuledContent *content(PopoverWindowController &controller)
    {
        // The cast is unchecked: call this only for a controller whose content is a RuledContent.
        return static_cast<RuledContent *>(controller.contentViewController());
    }

    // Initialised before the window and before SetUp(), so the clock is in place when the first
    // widget is shown.
    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    QPushButton *button = nullptr;
};

TEST_F(PopoverWindowTest, EveryShowPlacesTheFrameInWindowCoordinates)
{
    QWidget anchorParent(&window);
    // The anchor sits in a nested widget, so its position must be mapped: its left edge is 100 +
    // 10 = 110 and its bottom 50 + 40 + 24 = 114 in the window.
    anchorParent.setGeometry(100, 50, 300, 200);
    auto *anchor = new QWidget(&anchorParent);
    anchor->setGeometry(10, 40, 120, 24);
    anchorParent.show();

    struct Case {
        const char *name;
        std::function<void(PopoverWindowController &)> show;
        QRect expected;
    };
    // show() takes width, then height, and centres: (800 - 500) / 2 = 150 and (600 - 340) / 2 =
    // 130. showRelativeTo() takes height, then width, so 200, 250 gives a frame 250 wide. Below an
    // anchor there is a gap of 2: 114 + 2 = 116. The rectangle at 560 would put the frame at 560 +
    // 20 + 2 = 582, and is lifted to 600 - 100 = 500. Sizes are limited to the window above and to
    // zero below.
    const Case cases[] = {
        { "centred on the window", [&](auto &c) { c.show(&window, std::nullopt, 500, 340); }, { 150, 130, 500, 340 } },
        { "centred on a point", [&](auto &c) { c.show(&window, QPoint(200, 100), 100, 60); }, { 150, 70, 100, 60 } },
        { "in the corner",
            [&](auto &c) {
                // The first show sets the size, which the corner call keeps: 800 - 300 - 10 = 490
                // and 600 - 100 - 20 = 480.
                c.show(&window, std::nullopt, 300, 100);
                c.showInCornerOfWindow(&window);
            },
            { 490, 480, 300, 100 } },
        { "under an anchor", [&](auto &c) { c.showRelativeTo(anchor, &window); }, { 110, 116, 120, 24 } },
        { "under an anchor, sized", [&](auto &c) { c.showRelativeTo(anchor, &window, 200, 250); },
            { 110, 116, 250, 200 } },
        // Above: the bottom edge at the anchor's bottom + 2 - its parent's height.
        { "over an anchor", [&](auto &c) { c.showRelativeTo(anchor, &window, 30, 120, false); },
            { 110, 116 - 200 - 30, 120, 30 } },
        { "lifted off the window's bottom",
            [&](auto &c) { c.showRelativeTo(QRect(0, 560, 50, 20), &window, &window, 100, 50); }, { 0, 500, 50, 100 } },
        { "wider and taller than the window", [&](auto &c) { c.show(&window, std::nullopt, 5000, 9000); },
            { 0, 0, 800, 600 } },
        { "zero and negative sizes", [&](auto &c) { c.show(&window, QPoint(10, 10), 0, -40); }, { 10, 10, 0, 0 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each case, so no frame or size carries over. The second argument
        // turns click tracking off.
        PopoverWindowController controller(new RuledContent, false);
        c.show(controller);
        EXPECT_EQ(controller.frame(), c.expected);
        EXPECT_TRUE(controller.isShown());
        EXPECT_EQ(controller.window()->parentWidget(), &window);
    }
}

TEST_F(PopoverWindowTest, UpdateHeightKeepsTheTopEdge)
{
    PopoverWindowController controller(new RuledContent, false);
    // Centred on the point: 600 - 100 = 500 for the top. The frame runs to 700, past the window's
    // lower border, and is not pushed back.
    controller.show(&window, QPoint(100, 600), 200, 200);
    ASSERT_EQ(controller.frame(), QRect(0, 500, 200, 200));
    controller.updateHeight(50);
    EXPECT_EQ(controller.frame(), QRect(0, 500, 200, 50));
    // A negative height is taken as zero, and the top edge still stays at 500.
    controller.updateHeight(-5);
    EXPECT_EQ(controller.frame(), QRect(0, 500, 200, 0));
}

TEST_F(PopoverWindowTest, AnchorsWithoutParentOrWindowShowNothing)
{
    PopoverWindowController controller(new RuledContent, false);
    QWidget orphan;
    // Without a parent the anchor has no position that could be mapped into the window. This call
    // and the two after it return quietly and leave the popover hidden.
    controller.showRelativeTo(&orphan, &window);
    controller.show(nullptr, std::nullopt, 100, 100);
    controller.showRelativeTo(QRect(0, 0, 10, 10), nullptr, &window);
    EXPECT_FALSE(controller.isShown());
}

TEST_F(PopoverWindowTest, FadesInOnFirstShowAndOnlyMovesWhenShownAgain)
{
    PopoverWindowController controller(new RuledContent, false);
    controller.show(&window, std::nullopt, 200, 100);
    // No virtual time has passed since the show, so the fade is still at its start.
    EXPECT_DOUBLE_EQ(kit::alpha(controller.window()), 0.0);
    settle();
    EXPECT_DOUBLE_EQ(kit::alpha(controller.window()), 1.0);
    controller.show(&window, QPoint(300, 300), 200, 100);
    // Checked before the clock moves: a fade started over would read 0 here.
    EXPECT_DOUBLE_EQ(kit::alpha(controller.window()), 1.0);
    EXPECT_EQ(controller.frame(), QRect(200, 250, 200, 100));
    saveScreenshot(&window, QStringLiteral("popover-window"));
}

TEST_F(PopoverWindowTest, ClosesThreeTenthsOfASecondAfterCloseUnlessShownAgain)
{
    // The last argument is clearOnClose, which lets the content show whether a close really ran to
    // its end.
    PopoverWindowController controller(new RuledContent, false, 2.0, true);
    controller.show(&window, std::nullopt, 200, 100);
    settle();

    controller.close();
    // Ten steps, 160 ms, which is short of the 0.3 s at which the close takes effect.
    settle(160ms);
    EXPECT_TRUE(controller.isShown()); // still fading out
    controller.show(&window, std::nullopt, 200, 100);
    // Runs well past the moment the first close was due. Had it stayed pending, it would hide the
    // popover and drop the content.
    settle();
    EXPECT_TRUE(controller.isShown());
    EXPECT_DOUBLE_EQ(kit::alpha(controller.window()), 1.0);
    EXPECT_NE(controller.contentViewController(), nullptr);

    controller.close();
    settle();
    EXPECT_FALSE(controller.isShown());
    // clearOnClose drops the content with the close.
    EXPECT_EQ(controller.contentViewController(), nullptr);

    // A close while hidden, then a show before its 0.3 s: the show stands.
    controller.setContentViewController(new RuledContent);
    controller.close();
    // 112 ms of virtual time, so the close asked for while hidden is still pending when the show
    // comes.
    settle(100ms);
    controller.show(&window, std::nullopt, 200, 100);
    settle(600ms);
    EXPECT_TRUE(controller.isShown());
    EXPECT_NE(controller.contentViewController(), nullptr);
}

TEST_F(PopoverWindowTest, EscapeClosesUnlessModifiedOrTheContentSaysNo)
{
    struct Case {
        const char *name;
        KeyModifiers modifiers;
        bool escapeCloses;
        bool closes;
    };
    const Case cases[] = {
        { "plain", {}, true, true },
        { "with Shift", { KeyModifier::shift }, true, false },
        { "with Ctrl", { KeyModifier::command }, true, false },
        { "with Alt", { KeyModifier::alt }, true, false },
        { "over a prompt", {}, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *rules = new RuledContent;
        rules->escape = c.escapeCloses;
        PopoverWindowController controller(rules, false);
        controller.show(&window, std::nullopt, 200, 40);
        // The key is sent to the focused widget, so the popover must hold the focus first; the
        // assertion below makes sure of it.
        controller.makeKey();
        settle();
        ASSERT_TRUE(controller.window()->isAncestorOf(QApplication::focusWidget()));
        // Keys the popover leaves reach its window.
        int reachedWindow = 0;
        // Counts Escape presses that arrive at the window itself. A key that nobody accepts
        // travels from the focused widget up through its parents.
        struct Watch : QObject {
            int *count;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                    ++*count;
                // False lets the event go on, so watching does not change the outcome.
                return false;
            }
        } watch;
        // The pointer has no initial value and must be set before the filter is installed.
        watch.count = &reachedWindow;
        window.installEventFilter(&watch);
        pressKey(QApplication::focusWidget(), Key::escape, c.modifiers);
        settle();
        window.removeEventFilter(&watch);
        EXPECT_EQ(controller.isShown(), !c.closes);
        // One of two outcomes: the popover closes and keeps the key, or it stays open and the
        // window gets the key once.
        EXPECT_EQ(reachedWindow, c.closes ? 0 : 1);
    }
}

TEST_F(PopoverWindowTest, ShownInAnotherWindowItMovesThere)
{
    QWidget other;
    other.resize(400, 300);
    showActive(&other);
    PopoverWindowController controller(new RuledContent, false);
    controller.show(&window, std::nullopt, 100, 100);
    controller.show(&other, std::nullopt, 100, 100);
    EXPECT_EQ(controller.window()->parentWidget(), &other);
    EXPECT_TRUE(controller.isShown());
    // Centred anew for the smaller window: (400 - 100) / 2 = 150 and (300 - 100) / 2 = 100.
    EXPECT_EQ(controller.frame(), QRect(150, 100, 100, 100));
}

TEST_F(PopoverWindowTest, AClosedParentWindowTakesThePanelAndTheNextShowMakesOne)
{
    PopoverWindowController controller(new RuledContent, false);
    {
        // The panel is a child of this window and is destroyed with it at the end of the block,
        // while the controller lives on and must notice.
        QWidget doomed;
        doomed.resize(300, 300);
        doomed.show();
        controller.show(&doomed, std::nullopt, 100, 100);
        EXPECT_TRUE(controller.isShown());
    }
    EXPECT_FALSE(controller.isShown());
    controller.show(&window, std::nullopt, 100, 100);
    EXPECT_TRUE(controller.isShown());
    EXPECT_EQ(controller.frame(), QRect(350, 250, 100, 100));
}

TEST(PopoverClickTest, TheDecisionOverItsInputs)
{
    struct Case {
        const char *name;
        PopoverClickFacts facts;
        PopoverClick expected;
    };
    // Read against the case names, the flags are: popover visible, click inside it, click in some
    // window, click in a list, that window in front. Inside wins even while hidden. In these rows
    // a close needs a visible popover and a click outside it, in a window behind it that is no
    // list.
    const Case cases[] = {
        { "inside", { true, true, true, false, false }, PopoverClick::inside },
        { "inside while hidden", { false, true, true, false, false }, PopoverClick::inside },
        { "behind, visible", { true, false, true, false, false }, PopoverClick::close },
        { "behind, hidden", { false, false, true, false, false }, PopoverClick::passOn },
        { "in front", { true, false, true, false, true }, PopoverClick::passOn },
        { "in a list over it", { true, false, true, true, true }, PopoverClick::passOn },
        { "in a list behind it", { true, false, true, true, false }, PopoverClick::passOn },
        { "in no window", { true, false, false, false, false }, PopoverClick::passOn },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decidePopoverClick(c.facts), c.expected);
    }
}

TEST_F(PopoverWindowTest, AClickInTheParentClosesATrackingPopoverAndOneInsideDoesNot)
{
    PopoverWindowController controller(new RuledContent, true);
    controller.show(&window, std::nullopt, 200, 100);
    settle();
    click(controller.window()->contentView());
    settle();
    EXPECT_TRUE(controller.isShown());
    // The content was asked about the press even though it did not swallow it.
    ASSERT_TRUE(content(controller)->picked.has_value());

    // A list opened over it keeps it open.
    auto *list = new RuledContent;
    list->keepsOpener = true;
    PopoverWindowController listController(list, true);
    listController.show(&window, QPoint(100, 500), 100, 100);
    settle();
    // This click is outside the first popover, yet the list's keepsOpenerOpen() answer protects
    // it.
    click(listController.window()->contentView());
    settle();
    EXPECT_TRUE(controller.isShown());

    int buttonClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++buttonClicks; });
    click(button);
    EXPECT_EQ(buttonClicks, 1); // the click still reaches its target
    // The click has gone through by now, but the popovers go away after their delay, so time must
    // pass before the check.
    settle();
    EXPECT_FALSE(controller.isShown());
    EXPECT_FALSE(listController.isShown());
}

TEST_F(PopoverWindowTest, AClickInAWindowInFrontLeavesItOpenOneBehindClosesIt)
{
    PopoverWindowController controller(new RuledContent, true);
    controller.show(&window, std::nullopt, 200, 100);
    settle();

    QWidget later;
    later.resize(200, 200);
    showActive(&later); // activated after the popover's window: in front
    // Outside the popover but in a window in front of it, so the click is passed on and closes
    // nothing.
    click(&later);
    settle();
    EXPECT_TRUE(controller.isShown());

    showActive(&window); // the popover's window in front again
    click(&later);
    settle();
    EXPECT_FALSE(controller.isShown());
}

TEST_F(PopoverWindowTest, ContentCanPickOnMouseDownAndSwallowTheClick)
{
    auto *rules = new RuledContent;
    rules->swallow = true;
    PopoverWindowController controller(rules, true);
    controller.show(&window, std::nullopt, 200, 40);
    settle();
    auto *field = static_cast<QLineEdit *>(controller.window()->contentView());
    // setText() leaves the cursor at the end of the text. A press 30 pixels in would move it, so
    // an unchanged position shows that the press was held back.
    const int cursor = field->cursorPosition();
    click(field, QPoint(30, 10));
    ASSERT_TRUE(rules->picked.has_value());
    EXPECT_EQ(*rules->picked, QPoint(30, 10));
    EXPECT_EQ(field->cursorPosition(), cursor); // the field never saw the press

    // The same click without swallowing has to move the cursor; otherwise the check above would
    // prove nothing.
    rules->swallow = false;
    click(field, QPoint(30, 10));
    EXPECT_NE(field->cursorPosition(), cursor);
}

TEST_F(PopoverWindowTest, TrackingTwiceAddsNothingAndPerUsePopoversLeaveNoFilter)
{
    // The count is shared by all controllers, so the test compares with the value found here
    // instead of with zero.
    const int before = PopoverWindowController::liveTrackerCount();
    for (int i = 0; i < 1000; ++i) {
        auto *controller = new PopoverWindowController(new RuledContent, true);
        // The constructor's true already tracks, so this second request must not register the
        // controller again.
        controller->trackForCloseEvents();
        controller->show(&window, std::nullopt, 50, 50);
        controller->close();
        // Deleted right after close(), with its delayed close still to come. The tracker has to go
        // now and not when that close is due.
        delete controller;
    }
    EXPECT_EQ(PopoverWindowController::liveTrackerCount(), before);
    settle(); // the delayed closes of gone controllers do nothing

    PopoverWindowController controller(new RuledContent, true);
    controller.trackForCloseEvents();
    // Two requests, one tracker.
    EXPECT_EQ(PopoverWindowController::liveTrackerCount(), before + 1);
}

} // namespace
} // namespace orvanta::test
