/*
 * Shows the shared pop-up card in a window under a virtual clock and checks when it closes, when
 * its button appears, and what becomes of it without a window or after its window is destroyed.
 * Every test gets its own delegate and window controller, but the card is one shared instance that
 * outlives them. Time moves only through run().
 */
#include "controls/Button.h"
#include "controls/PopUpController.h"
#include "kit/BaseWindowController.h"
#include "kit/PopoverWindowController.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "support/VirtualClock.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class PopUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::installAppDelegate(&delegate);
        controller = std::make_shared<BaseWindowController>();
        delegate.windowController = controller;
        controller->window()->resize(900, 600);
        controller->showWindow();
    }
    void run(std::chrono::milliseconds span)
    {
        // Events are handled before each 50 ms step, and a span is rounded up to whole steps: 120
        // ms would advance the clock by 150 ms.
        for (auto t = 0ms; t < span; t += 50ms) {
            QCoreApplication::processEvents();
            clock.advance(50ms);
        }
    }

    // Members are built in this order, so the virtual clock is in place before the fixture asks
    // for the shared card.
    VirtualClock &clock = VirtualClock::install();
    AppDelegate delegate;
    std::shared_ptr<BaseWindowController> controller;
    PopUpController &card = PopUpController::sharedInstance();
};

TEST_F(PopUpTest, ClosesFiveSecondsAfterTheLastShow)
{
    // Closing must neither need a popover nor create one.
    card.close(); // before any show: nothing
    EXPECT_EQ(card.popover(), nullptr);

    card.show(QStringLiteral("Saved as template"), QStringLiteral("Find it in the composer."));
    ASSERT_NE(card.popover(), nullptr);
    EXPECT_TRUE(card.popover()->isShown());
    EXPECT_EQ(card.popover()->frame().size(), QSize(440, 250));
    // The frame is in window coordinates. In a window of 900 by 600, a card of 440 by 250 at (230,
    // 175) has the same centre as the window, (449, 299).
    EXPECT_EQ(card.popover()->frame().center(), controller->window()->rect().center());
    run(100ms);
    saveScreenshot(controller->window(), QStringLiteral("popup-card-fading"));
    run(2900ms);
    saveScreenshot(controller->window(), QStringLiteral("popup-card"));
    // This show comes at 3 s and must restart the countdown; otherwise the card would close at 5 s
    // and the check at 7 s would fail.
    card.show(QStringLiteral("Link copied"), QStringLiteral("Paste it anywhere."));
    run(4000ms); // 7 s after the first show, 4 s after the second
    EXPECT_TRUE(card.popover()->isShown());
    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("Link copied"));
    // Now 5.5 s after the second show, past its deadline.
    run(1500ms);
    EXPECT_FALSE(card.popover()->isShown());
}

TEST_F(PopUpTest, TheButtonNeedsATitleAndAnActionAndLeavesTheCardOpen)
{
    int pressed = 0;
    card.show(QStringLiteral("Shared"), QStringLiteral("Anyone with the link can read it."), std::nullopt,
        QStringLiteral("Open"), [&] { ++pressed; });
    ASSERT_TRUE(card.button()->isVisibleTo(card.view()));
    click(card.button());
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(card.popover()->isShown());

    card.show(QStringLiteral("Shared"), QStringLiteral("No action."), std::nullopt, QStringLiteral("Open"));
    EXPECT_FALSE(card.button()->isVisibleTo(card.view()));
    // Calling click() directly does not depend on the button being visible, so the unchanged count
    // shows that the second show also dropped the first one's action.
    card.button()->click();
    EXPECT_EQ(pressed, 1);
}

TEST_F(PopUpTest, WithoutAWindowTheContentChangesButNothingShows)
{
    // The fixture still holds the controller, so the window exists; the delegate just no longer
    // leads to it.
    delegate.windowController.reset();
    card.show(QStringLiteral("Nowhere"), QStringLiteral("No window to show in."));
    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("Nowhere"));
    EXPECT_FALSE(card.popover()->isShown());
}

TEST_F(PopUpTest, ACardShowsAgainAfterTheWindowItShowedInIsGone)
{
    card.show(QStringLiteral("Saved"), QStringLiteral("In the first window."));
    ASSERT_TRUE(card.popover()->isShown());
    // The window goes (a new session's window replaces it), and with it
    // whatever it held.
    delegate.windowController.reset();
    controller.reset();
    controller = std::make_shared<BaseWindowController>();
    delegate.windowController = controller;
    controller->window()->resize(900, 600);
    controller->showWindow();

    card.show(QStringLiteral("Link copied"), QStringLiteral("In the second window."));
    ASSERT_TRUE(card.titleLabel());
    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("Link copied"));
    EXPECT_EQ(card.descriptionLabel()->text(), QStringLiteral("In the second window."));
    EXPECT_TRUE(card.popover()->isShown());
    // Measured against the new window, so a card still tied to the old one would not pass.
    EXPECT_EQ(card.popover()->frame().center(), controller->window()->rect().center());
}

} // namespace
} // namespace orvanta::test
