#include "shell/Window.h"
#include "controls/StoplightButton.h"
#include "kit/ViewController.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "shell/WindowController.h"
#include "state/StateStore.h"

#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

namespace orvanta::test {
namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::installAppDelegate(&delegate);
        auto *content = new ViewController;
        label = new QLabel(QStringLiteral("Content"), content->view());
        controller.setContentViewController(content);
        controller.window()->resize(800, 500);
        showActive(controller.window());
    }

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

} // namespace
} // namespace orvanta::test
