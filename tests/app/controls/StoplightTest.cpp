/*
 * Places the group of close, minimise and full-screen buttons in a shown window and checks their
 * colours, their glyphs under the pointer and what clicks do to the window. Hiding is driven by
 * actions sent through the shared StateStore, and an Alt+click zoom keeps the earlier geometry in
 * the user defaults under "oldFrame". The zoom is animated on the virtual clock, so tests call
 * finishAnimations() before they read the zoomed frame.
 */
#include "controls/HexColor.h"
#include "controls/StoplightButton.h"
#include "kit/BaseWindowController.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "state/StateStore.h"
#include "state/UserDefaults.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class StoplightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::installAppDelegate(&delegate);
        controller = std::make_shared<BaseWindowController>();
        delegate.windowController = controller;
        delegate.mainWindowController = controller;
        window = controller->window();
        view = new StoplightButtonView;
        // The layout gives the view to the window, which deletes it; the fixture's view and window
        // pointers own nothing.
        window->layout()->addWidget(view);
        window->setGeometry(100, 100, 400, 300);
        controller->showWindow();
    }
    void finishAnimations()
    {
        // Thirty frames of 16 ms advance the clock by 480 ms, with events handled before each
        // step.
        for (int frame = 0; frame < 30; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
    }

    VirtualClock &clock = VirtualClock::install();
    AppDelegate delegate;
    std::shared_ptr<BaseWindowController> controller;
    QWidget *window = nullptr;
    StoplightButtonView *view = nullptr;
};

TEST_F(StoplightTest, ColoursByOption)
{
    EXPECT_EQ(view->closeButton()->backgroundColor(), colorWithRgba(u"#ff5f52"));
    EXPECT_EQ(view->closeButton()->borderColor(), colorWithRgba(u"#e33e32"));
    EXPECT_EQ(view->minimizeButton()->backgroundColor(), colorWithRgba(u"#ffbe05"));
    EXPECT_EQ(view->fullScreenButton()->borderColor(), colorWithRgba(u"#17b230"));
    StoplightButton plain;
    plain.setBackgroundColor(Qt::blue);
    // Clearing the option must leave the colours alone, so the blue set just before survives.
    plain.setOption(std::nullopt);
    EXPECT_EQ(plain.backgroundColor(), QColor(Qt::blue));
}

TEST_F(StoplightTest, GlyphsWhileThePointerIsOverTheGroup)
{
    // The pointer enters the group, not a single button, and all three glyphs appear together.
    enter(view);
    EXPECT_FALSE(view->closeButton()->icon().isNull());
    EXPECT_FALSE(view->minimizeButton()->icon().isNull());
    EXPECT_FALSE(view->fullScreenButton()->icon().isNull());
    saveScreenshot(window, QStringLiteral("stoplight-hovered"));
    leave(view);
    EXPECT_TRUE(view->closeButton()->icon().isNull());
    EXPECT_TRUE(view->fullScreenButton()->icon().isNull());
}

TEST_F(StoplightTest, HiddenWhileInFullScreen)
{
    // The window itself does not change state here; the view reacts to the announcement alone. The
    // result is read straight after, so the action has to arrive synchronously.
    StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::windowWillEnterFullScreen>());
    EXPECT_TRUE(view->isHidden());
    StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::windowWillExitFullScreen>());
    EXPECT_FALSE(view->isHidden());
}

TEST_F(StoplightTest, ButtonsActOnTheCurrentWindow)
{
    click(view->fullScreenButton());
    EXPECT_TRUE(window->isFullScreen());
    click(view->fullScreenButton());
    EXPECT_FALSE(window->isFullScreen());
    click(view->minimizeButton());
    EXPECT_TRUE(window->isMinimized());
    // Brings the window back from minimised, so the close click acts on a normal one.
    window->showNormal();
    click(view->closeButton());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(StoplightTest, AltClickZoomsToTheScreenAndBack)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect before = window->geometry();
    // A window already filling the available area would make the first click something other than
    // a zoom in.
    ASSERT_NE(window->frameGeometry(), available);

    QTest::mouseClick(view->fullScreenButton(), Qt::LeftButton, Qt::AltModifier);
    // The old geometry must be saved at the click, before the animation has moved the window.
    EXPECT_EQ(app::userDefaults()->value(QStringLiteral("oldFrame")).toRect(), before);
    finishAnimations();
    EXPECT_EQ(window->frameGeometry(), available);
    // Zooming fills the screen's available area but is not the full-screen state.
    EXPECT_FALSE(window->isFullScreen());

    QTest::mouseClick(view->fullScreenButton(), Qt::LeftButton, Qt::AltModifier);
    // The way back is read without finishAnimations(), so it must take effect at once.
    EXPECT_EQ(window->geometry(), before);
}

TEST_F(StoplightTest, AltClickOnAZoomedWindowWithNothingSavedKeepsItZoomed)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::mouseClick(view->fullScreenButton(), Qt::LeftButton, Qt::AltModifier);
    finishAnimations();
    ASSERT_EQ(window->frameGeometry(), available);
    // With the saved geometry gone, the second click has nothing to return to and must leave the
    // frame as it is.
    app::userDefaults()->remove(QStringLiteral("oldFrame"));
    QTest::mouseClick(view->fullScreenButton(), Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(window->frameGeometry(), available);
}

} // namespace
} // namespace orvanta::test
