/*
 * Shows a gem button in a window and checks the pulsing gem it can carry. toggleGem puts the gem
 * in a widget above the button where there is one, so moves, hiding and deletion of the button
 * have to be carried over to it. While the gem shows, a click removes it and opens the tip, if one
 * is set, in a shared popover; the button's action waits for the next click.
 */
#include "popovers/GemButton.h"
#include "User/Session/UserStore.h"
#include "controls/DesignableView.h"
#include "kit/Popover.h"
#include "kit/ViewAlpha.h"
#include "popovers/Gem.h"
#include "popovers/TooltipViewController.h"

#include "support/VirtualClock.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using Kind = OnboardingTip::Kind;

// A gem button two levels below the window: window > toolbar > button.
class GemButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(600, 400);
        toolbar = new QWidget(&window);
        toolbar->setGeometry(100, 300, 400, 60);
        button = new GemButton(UserStore::sharedInstance(), QStringLiteral("Later"), toolbar);
        button->setGeometry(20, 15, 80, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++actions; });
        showActive(&window);
    }
    // The popover is shared and not part of the fixture, so a tip left open would still be there
    // for the next test.
    void TearDown() override { TooltipViewController::popover().close(); }
    void run(std::chrono::milliseconds span)
    {
        // Time moves in whole steps of 16 ms, so a span is rounded up: 800 ms is exactly 50 steps,
        // but 50 ms takes four and moves the clock 64 ms.
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
    }
    static qsizetype gemsIn(QWidget *widget)
    {
        return widget->findChildren<DesignableView *>(Qt::FindDirectChildrenOnly).size();
    }

    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    QWidget *toolbar = nullptr;
    GemButton *button = nullptr;
    int actions = 0;
};

TEST_F(GemButtonTest, TheGemSitsOnTheCornerInTheGrandparentAndPulses)
{
    EXPECT_EQ(button->onboardingTip(), OnboardingTip(Kind::SendLater));
    button->toggleGem(false); // none yet: nothing happens
    EXPECT_EQ(button->gem(), nullptr);
    button->toggleGem(true);
    button->toggleGem(true);
    ASSERT_NE(button->gem(), nullptr);
    EXPECT_EQ(button->gem()->parentWidget(), &window);
    EXPECT_EQ(gemsIn(&window), 1);
    EXPECT_EQ(button->gem()->geometry(), QRect(115, 310, 10, 10)); // centred on (120, 315)
    EXPECT_TRUE(button->gem()->isVisible());

    run(800ms); // the top of the first pulse
    EXPECT_NEAR(kit::alpha(button->gem()), 0.8, 0.05);
    EXPECT_EQ(button->gem()->width(), 15);
    EXPECT_EQ(QRectF(button->gem()->geometry()).center(), QPointF(120.5, 315.5)); // 15 wide
    saveScreenshot(&window, QStringLiteral("gem-button"));
    run(800ms);
    EXPECT_NEAR(kit::alpha(button->gem()), 0.2, 0.05);
    // One pulse takes 1.6 s, so a hundred take 160 s. With the 1.6 s already run, this jump lands
    // past the last one.
    clock.advance(160s);
    run(50ms);
    EXPECT_EQ(kit::alpha(button->gem()), 1.0); // at rest after 100 pulses
    EXPECT_EQ(button->gem()->width(), 10);

    // Only the toolbar moves; the button keeps its place within it. The new corner is (50 + 20,
    // 200 + 15), which is (70, 215).
    toolbar->move(50, 200); // follows the button
    EXPECT_EQ(QRectF(button->gem()->geometry()).center(), QPointF(70, 215));
}

TEST_F(GemButtonTest, ADestroyedButtonTakesItsGemAlong)
{
    button->toggleGem(true);
    QPointer<DesignableView> gem = button->gem();
    ASSERT_TRUE(gem);
    // Qt deletes children with their parent, but this gem is the window's child, so the button has
    // to remove it.
    delete button; // the gem lives in the window, which stays
    button = nullptr;
    EXPECT_TRUE(gem.isNull());
    EXPECT_EQ(gemsIn(&window), 0);
    run(100ms); // its pulse no longer runs
}

TEST_F(GemButtonTest, ShorterChainsPutTheGemInTheParentOrTheButton)
{
    GemButton alone(UserStore::sharedInstance());
    alone.resize(60, 30);
    alone.toggleGem(true);
    EXPECT_EQ(alone.gem()->parentWidget(), &alone);
    // Centred on the corner the gem would start at (-5, -5), mostly outside the button that holds
    // it, so it is shifted to (0, 0).
    EXPECT_EQ(alone.gem()->geometry(), QRect(0, 0, 10, 10)); // kept inside the button

    QWidget parent;
    auto *child = new GemButton(UserStore::sharedInstance(), &parent);
    child->move(30, 40);
    child->toggleGem(true);
    EXPECT_EQ(child->gem()->parentWidget(), &parent);
    EXPECT_EQ(QRectF(child->gem()->geometry()).center(), QPointF(30, 40));
}

TEST_F(GemButtonTest, TheGemFollowsHidingAndEnablingTheLatestWinning)
{
    button->hide();
    button->toggleGem(true);
    EXPECT_TRUE(button->gem()->isHidden());
    button->show();
    EXPECT_FALSE(button->gem()->isHidden());

    button->setEnabled(false);
    EXPECT_TRUE(button->gem()->isHidden());
    // The button is now both disabled and hidden; the next change alone decides, not the two
    // states together.
    button->hide();
    button->setEnabled(true); // enabling shows it even while the button is hidden
    EXPECT_FALSE(button->gem()->isHidden());
    button->show();

    // Hiding the toolbar does not by itself hide the gem, which is the window's child and not the
    // toolbar's.
    toolbar->hide(); // an ancestor below the window
    EXPECT_TRUE(button->gem()->isHidden());
    toolbar->show();
    EXPECT_FALSE(button->gem()->isHidden());
}

TEST_F(GemButtonTest, AClickOnTheGemOpensTheTipInsteadOfTheAction)
{
    // Even without a tip the first click is spent on removing the gem; the action runs on the
    // second.
    button->setOnboardingTip(std::nullopt);
    button->toggleGem(true);
    click(button);
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(button->gem(), nullptr);
    EXPECT_FALSE(TooltipViewController::popover().isShown());
    click(button);
    EXPECT_EQ(actions, 1);

    button->setOnboardingTip(OnboardingTip(Kind::CalInvite));
    button->toggleGem(true);
    click(button);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(button->gem(), nullptr);
    ASSERT_TRUE(TooltipViewController::popover().isShown());
    auto *tip = static_cast<TooltipViewController *>(TooltipViewController::popover().contentViewController());
    EXPECT_EQ(tip->tooltip(), OnboardingTip(Kind::CalInvite));
    saveScreenshot(&window, QStringLiteral("gem-tip"));
}

TEST_F(GemButtonTest, WhileTheGemShowsThePointerNeitherDimsNorRunsTheHoverAction)
{
    int hovers = 0;
    button->setShowHover(true);
    button->onHover([&](bool) { ++hovers; });
    button->toggleGem(true);
    enter(button);
    run(300ms);
    EXPECT_EQ(hovers, 0);
    EXPECT_EQ(kit::alpha(button), 1.0);
    EXPECT_FALSE(button->mouseInBounds());
    // The entry was ignored but leaving still runs the callback, so the count is 1 here and 2
    // after the next entry.
    leave(button);
    EXPECT_EQ(hovers, 1); // the exit still runs

    button->toggleGem(false);
    enter(button);
    run(300ms);
    EXPECT_EQ(hovers, 2);
    EXPECT_LT(kit::alpha(button), 1.0);
}

} // namespace
} // namespace orvanta::test
