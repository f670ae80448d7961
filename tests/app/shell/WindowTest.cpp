/*
 * Drives the main window through a WindowController, with an AppDelegate installed in SetUp and a
 * label as the content to look for. The tests act on the window as Qt or a user would (close, full
 * screen, resize, a native click) and then read back visibility, geometry or announced actions.
 * Changes that arrive through the event loop need processEvents before they are checked, and the
 * notification bar's height also needs the virtual clock to move. The size of 800 by 500 set in
 * SetUp is what the closing test and the edge coordinates count on.
 */
#include "shell/Window.h"
#include "controls/Button.h"
#include "controls/StoplightButton.h"
#include "kit/ViewController.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "shell/MainMenu.h"
#include "shell/NotificationViewController.h"
#include "shell/WindowController.h"
#include "state/StateStore.h"

#include "support/VirtualClock.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>

namespace orvanta::test {
namespace {

class WindowTest : public ::testing::Test {
protected:
    // The delegate goes in before any controller or widget is built here, and the window is sized
    // before it is shown, so every test starts with a visible window of known size.
    void SetUp() override
    {
        app::installAppDelegate(&delegate);
        auto *content = new ViewController;
        label = new QLabel(QStringLiteral("Content"), content->view());
        controller.setContentViewController(content);
        controller.window()->resize(800, 500);
        showActive(controller.window());
    }

    // Members are destroyed in reverse order, so the controller and its window go while the
    // delegate still exists. The label is a child of the content's view and is not deleted here.
    AppDelegate delegate;
    WindowController controller;
    QLabel *label = nullptr;
};

TEST_F(WindowTest, ACloseRequestHidesTheWindowWhichComesBackUnchanged)
{
    QWidget *window = controller.window();
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window->close()); // refused: hidden instead
    EXPECT_FALSE(window->isVisible());
    controller.showWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(label->text(), QStringLiteral("Content"));
    EXPECT_EQ(window->size(), QSize(800, 500));
}

TEST_F(WindowTest, ItsOwnTitleBarButtonsShowOnlyInFullScreen)
{
    Window *window = controller.mainWindow();
    std::vector<StateStoreAction::Kind> announced;
    // The callback writes to a local vector by reference, so the subscription is disposed before
    // the test returns.
    Disposable watching = StateStore::sharedInstance().subscribe(
        [&](const StateStoreAction &action) { announced.push_back(action.kind()); });
    EXPECT_FALSE(window->stoplightStrip()->isVisible());

    window->showFullScreen();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->stoplightStrip()->isVisible());
    // The window's own set is deaf to the announcement that hides the content's set.
    EXPECT_TRUE(window->stoplightButtons()->isVisible());
    saveScreenshot(window, QStringLiteral("main-window-full-screen"));

    window->showNormal();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->stoplightStrip()->isVisible());
    EXPECT_EQ(announced,
        (std::vector<StateStoreAction::Kind> {
            StateStoreAction::Kind::windowWillEnterFullScreen, StateStoreAction::Kind::windowWillExitFullScreen }));
    watching.dispose();
}

TEST_F(WindowTest, EdgesWithinSixPixelsResizeTheRestMoves)
{
    const Window *window = controller.mainWindow();
    struct Case {
        QPoint at;
        Qt::Edges edges;
    };
    // In a window 800 wide and 500 high, the left band is x 0 to 5 and the right band begins at
    // 800 - 6 = 794. So x 5 resizes, x 6 moves, and the point 2,497 lies in two bands and gives
    // both edges.
    const Case cases[] = {
        { { 400, 250 }, {} },
        { { 5, 250 }, Qt::LeftEdge },
        { { 6, 250 }, {} },
        { { 794, 250 }, Qt::RightEdge },
        { { 400, 0 }, Qt::TopEdge },
        { { 400, 499 }, Qt::BottomEdge },
        { { 2, 497 }, Qt::LeftEdge | Qt::BottomEdge },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(window->edgesAt(c.at), c.edges);
    }
}

// The menu button floats at the window's top right, where the notification
// bar ends: the bar's buttons stay clear of it at every width, and a click at
// the dismiss button's centre, delivered through the window as the window
// system delivers it (so a widget over it would take it), hides the bar.
TEST_F(WindowTest, TheMenuButtonNeverCoversTheNotificationBarsButtons)
{
    using namespace std::chrono_literals;
    VirtualClock &clock = VirtualClock::install();
    Window *window = controller.mainWindow();
    delegate.mainMenu().install(window);
    QToolButton *menu = delegate.mainMenu().button();
    ASSERT_TRUE(menu);
    NotificationViewController *bar = controller.notificationViewController();
    // Maps a widget's rectangle into window coordinates, so that widgets with different parents
    // can be compared.
    const auto frameIn
        = [window](const QWidget *widget) { return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()); };
    // Runs 30 frames of 16 ms, 480 ms of virtual time. Events are processed before each step so
    // that pending work has started when the clock moves, and once more at the end for whatever
    // the last step set off.
    const auto settle = [&clock] {
        for (int frame = 0; frame < 30; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    };

    // The two widths are the narrowest the window allows and a very wide one.
    for (const int width : { window->minimumWidth(), 2400 }) {
        SCOPED_TRACE(width);
        window->resize(width, 500);
        bar->show(NotificationViewController::offlineText(), QStringLiteral("Undo"), [] {});
        settle();
        ASSERT_EQ(window->width(), width);
        ASSERT_EQ(bar->view()->height(), int(NotificationViewController::shownHeight));
        const QRect menuFrame = frameIn(menu);
        for (const QWidget *button :
            { static_cast<QWidget *>(bar->dismissButton()), static_cast<QWidget *>(bar->actionButton()) }) {
            SCOPED_TRACE(button == bar->dismissButton() ? "dismiss" : "action");
            ASSERT_TRUE(button->isVisible());
            const QRect frame = frameIn(button);
            EXPECT_TRUE(window->rect().contains(frame));
            EXPECT_FALSE(frame.intersects(menuFrame))
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                << " under the menu at " << menuFrame.x() << "," << menuFrame.y() << " " << menuFrame.width() << "x"
                << menuFrame.height();
        }
        if (width == window->minimumWidth())
            saveScreenshot(window, QStringLiteral("main-window-notification-bar-narrowest"));

        // Had the menu button taken the press, its menu would be open now (in
        // its own loop, which this timer ends).
        bool menuOpened = false;
        QTimer::singleShot(0, window, [&menuOpened] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                menuOpened = true;
                popup->close();
            }
        });
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, frameIn(bar->dismissButton()).center());
        QCoreApplication::processEvents();
        EXPECT_FALSE(menuOpened);
        EXPECT_FALSE(bar->isShowingNotice());
        // The notice is off at once, but the height reaches its hidden value only after the clock
        // has run.
        settle();
        EXPECT_EQ(bar->view()->height(), int(NotificationViewController::hiddenHeight));
    }
}

} // namespace
} // namespace orvanta::test
