/*
 * Starts the program's user interface through the application delegate against a local demo
 * service and checks which windows, menu items and requests result. Tests that need a user sign in
 * through the fixture first, then call the delegate, then poll with waitFor, because the main
 * window appears some time after the call returns. Outcomes are read from the delegate's
 * controllers, the requests the service recorded and the sync and update calls recorded by shared
 * test objects. Where something must not happen, the test usually runs the event loop for a fixed
 * time before looking, so that a late effect would still be seen.
 */
#include "DemoServiceFixture.h"

#include "apps/CreateTeamPromptViewController.h"
#include "controls/Button.h"
#include "kit/BaseWindowController.h"
#include "kit/PopoverWindowController.h"
#include "mainwindow/BaseViewController.h"
#include "reading/ThreadDetailViewController.h"
#include "shell/SelfUpdater.h"
#include "shell/Window.h"
#include "shell/WindowController.h"
#include "signin/LoginWindowController.h"
#include "signin/OnboardingViewController.h"
#include "state/WindowFrames.h"

#include "Base/Network/NetworkStore.h"
#include "state/StateStore.h"

#include "support/LogCapture.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

class LaunchTest : public DemoServiceTest {
protected:
    // Reads the controller anew on each call, so it can be polled: the result is null until the
    // delegate has made a main window.
    QWidget *mainWindow() const
    {
        return delegate.mainWindowController ? delegate.mainWindowController->window() : nullptr;
    }
    // Existing is not enough: a window that was made earlier and then hidden keeps this waiting
    // until it shows again.
    bool waitForMainWindow()
    {
        return waitFor([&] { return mainWindow() && mainWindow()->isVisible(); });
    }
    // Qt gives top-level widgets in no particular order, so the tests compare the result only with
    // a list of one, or by its size.
    std::vector<QWidget *> visibleWindows() const
    {
        std::vector<QWidget *> shown;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible())
                shown.push_back(widget);
        }
        return shown;
    }
};

TEST_F(LaunchTest, SignedOutShowsOnlyTheLoginWindowCentred)
{
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(delegate.loginWindowController);
    QWidget *login = delegate.loginWindowController->window();
    EXPECT_EQ(visibleWindows(), std::vector<QWidget *> { login });
    // The horizontal and vertical offsets are added: 2 pixels off on both axes gives 4 and passes,
    // 3 and 2 gives 5 and fails.
    EXPECT_LE(
        (login->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center()).manhattanLength(),
        4); // centred, up to rounding
    EXPECT_FALSE(delegate.addAccountMenuItem->isVisible());
    EXPECT_FALSE(delegate.preferencesMenuItem->isEnabled());
    EXPECT_EQ(delegate.mainWindowController, nullptr);

    // A second call makes a new login window and closes the first.
    delegate.loadUIFromLoginState(false);
    // The old pointer serves only as an address to compare, since its window has been closed by
    // now.
    EXPECT_NE(delegate.loginWindowController->window(), login);
    EXPECT_EQ(visibleWindows().size(), 1u);
}

TEST_F(LaunchTest, SignedInWithAccountsShowsTheMainWindowOnceAndSyncs)
{
    ASSERT_TRUE(signIn());
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_TRUE(dynamic_cast<WindowController *>(delegate.windowController.get()));
    EXPECT_EQ(delegate.windowController, delegate.mainWindowController);
    EXPECT_TRUE(delegate.addAccountMenuItem->isVisible());
    EXPECT_TRUE(delegate.preferencesMenuItem->isEnabled());
    // One sync was asked for, and a partial one: a full sync is recorded as true.
    EXPECT_EQ(configuration->syncCalls(), std::vector<bool> { false });
    // No saved frame: the screen's available area.
    EXPECT_EQ(mainWindow()->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
    // This computer is registered with the service.
    EXPECT_TRUE(waitFor([&] {
        // The lock is taken anew for each poll and released when the lambda returns, so the
        // service can record the device in between.
        std::lock_guard lock(state->mutex);
        return !state->userByEmail(demoEmail)->devices.empty();
    }));

    // Again: the same window, shown, without a second adoption.
    QWidget *first = mainWindow();
    // Hidden first so that the wait below proves something; a window still on screen would satisfy
    // it at once.
    first->hide();
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(mainWindow(), first);
    EXPECT_EQ(delegate.mainWindowAdoptions(), 1);
    // Usage events are posted in the background. Counting before they have all gone out could miss
    // a second "Opened App".
    EXPECT_TRUE(waitForAnalyticsIdle());
    EXPECT_EQ(trackedNames().count(QStringLiteral("Opened App")), 1);
}

TEST_F(LaunchTest, ComingForwardSignedInProbesTheServiceButNotItsBareBase)
{
    ASSERT_TRUE(signIn());
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(waitForMainWindow());
    // What the desktop does as the main window comes up, then a second launch.
    delegate.applicationDidBecomeActive();
    ASSERT_TRUE(delegate.applicationShouldHandleReopen());
    // Counts afresh from the service's record each time, adding 1 for each request whose path
    // matches.
    const auto probes = [&] {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.path == QLatin1String("/service/v1/ping");
        return count;
    };
    // One probe for the activation and one for the reopening; more are accepted.
    EXPECT_TRUE(waitFor([&] { return probes() >= 2; }));
    // Their answers count: the service was reached.
    EXPECT_TRUE(waitFor([] { return NetworkStore::sharedInstance().networkReachable(); }));
    // Leaves time for a stray late request to arrive before the record is searched for one.
    run(200ms);
    for (const HttpRequest &request : service.requests())
        EXPECT_NE(request.path, QStringLiteral("/service/")) << request.summary().toStdString();
}

TEST_F(LaunchTest, TheSavedFrameIsRestoredAndAGarbledOneIgnored)
{
    // Must be stored before the interface loads, because the main window takes its frame from
    // here.
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue("oldFrame", QRect(40, 50, 900, 640));
    ASSERT_TRUE(signIn());
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(mainWindow()->geometry(), QRect(40, 50, 900, 640));

    // At termination the frame of the window then in use is kept.
    mainWindow()->setGeometry(60, 70, 1000, 700);
    // Lets a realtime connection attempt in progress finish, so that termination does not fall in
    // the middle of it.
    ASSERT_TRUE(waitFor([] { return !RealTime::sharedInstance().isConnecting(); }));
    delegate.applicationWillTerminate();
    EXPECT_EQ(QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).value("oldFrame").toRect(),
        QRect(60, 70, 1000, 700));
}

TEST_F(LaunchTest, AGarbledFrameGivesTheScreensArea)
{
    // A string stands where a rectangle is expected, and the outcome must be the same as with no
    // saved frame at all.
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue("oldFrame", QStringLiteral("{{x"));
    ASSERT_TRUE(signIn());
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(waitForMainWindow());
    EXPECT_EQ(mainWindow()->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
}

TEST_F(LaunchTest, AUserWithoutMailboxesGetsNoMainWindow)
{
    // A new service user: signed up and signed in, with no mailbox yet.
    auto user = std::make_shared<User>(QStringLiteral("new@orvanta.invalid"), QStringLiteral("a-long-password"));
    Outcome<std::shared_ptr<User>> created;
    created.subscribe(UserStore::sharedInstance().create(user));
    // The account has to exist at the service before signIn can use it, so the creation is waited
    // for.
    ASSERT_TRUE(created.waitForEnd());
    ASSERT_TRUE(signIn(QStringLiteral("new@orvanta.invalid"), QStringLiteral("a-long-password")));
    delegate.loadUIFromLoginState(false);
    // Shows that the load got as far as a user. Without this wait, a missing window could just
    // mean that loading was still under way.
    ASSERT_TRUE(waitFor([&] { return UserStore::sharedInstance().currentUser() != nullptr; }));
    run(500ms);
    EXPECT_EQ(delegate.mainWindowController, nullptr);
    EXPECT_EQ(delegate.windowController, nullptr);
    EXPECT_FALSE(delegate.addAccountMenuItem->isVisible());
    EXPECT_TRUE(configuration->syncCalls().empty());
}

TEST_F(LaunchTest, AFirstMailboxBringsTheTeamPromptAndTheOnboardingWaitsForItsDismissal)
{
    // The first message is still to be sent: the onboarding is due.
    {
        // The braces end the lock before signIn, whose requests the service answers from this same
        // state.
        std::lock_guard lock(state->mutex);
        state->userByEmail(demoEmail)->onboarding.insert(QStringLiteral("sendMessage"), false);
    }
    ASSERT_TRUE(signIn());
    const auto userFetches = [&] {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.method == "GET" && request.path == "/service/v1/me";
        return count;
    };
    // Taken after signing in, so that only a fetch caused by the launch satisfies the wait below.
    const int fetchesBefore = userFetches();
    delegate.loadUIFromLoginState(true);
    ASSERT_TRUE(waitForMainWindow());
    ASSERT_TRUE(waitFor([] { return CreateTeamPromptViewController::popover()->isShown(); }));
    // The pointer is kept to tell later whether the user refresh replaced the prompt with a new
    // one.
    auto *prompt = dynamic_cast<CreateTeamPromptViewController *>(
        CreateTeamPromptViewController::popover()->contentViewController());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(CreateTeamPromptViewController::popover()->window()->parentWidget(), mainWindow());
    // The service's copy of the user follows the stored one: the same
    // prompt stays, and the onboarding waits.
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return userFetches() > fetchesBefore;
    }));
    // Goes well past the refresh, giving a replaced prompt or a premature onboarding time to show
    // up.
    run(2000ms);
    EXPECT_EQ(CreateTeamPromptViewController::popover()->contentViewController(), prompt);
    EXPECT_FALSE(OnboardingViewController::popover()->isShown()) << "the onboarding waits";
    EXPECT_FALSE(StateStore::sharedInstance().inOnboarding());

    // Skip hands over to the onboarding a moment later.
    click(prompt->skipButton());
    // Still nothing after 100 ms: the hand-over is delayed on purpose, and the polling below
    // catches its end.
    run(100ms);
    EXPECT_FALSE(OnboardingViewController::popover()->isShown());
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return OnboardingViewController::popover()->isShown();
    }));
    EXPECT_FALSE(CreateTeamPromptViewController::popover()->isShown());
    // The popover and the onboarding flag are shared across tests, so both are put back.
    OnboardingViewController::dismiss();
    StateStore::sharedInstance().setInOnboarding(false);
}

TEST_F(LaunchTest, TheCloseCommandOverTheTeamPromptClosesTheMainWindow)
{
    ASSERT_TRUE(signIn());
    delegate.loadUIFromLoginState(true);
    ASSERT_TRUE(waitForMainWindow());
    ASSERT_TRUE(waitFor([] { return CreateTeamPromptViewController::popover()->isShown(); }));
    // The close command acts on the active window, so the main window has to be that one.
    showActive(mainWindow());
    delegate.closeMenuItemSelected();
    EXPECT_FALSE(mainWindow()->isVisible());
    CreateTeamPromptViewController::popover()->closeNow();
}

TEST_F(LaunchTest, WithoutAFirstMailboxNoTeamPromptShows)
{
    ASSERT_TRUE(signIn());
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(waitForMainWindow());
    run(1000ms);
    EXPECT_FALSE(CreateTeamPromptViewController::popover()->isShown());
}

TEST_F(LaunchTest, TheServiceDownAtLaunchOpensNoWindow)
{
    ASSERT_TRUE(signIn());
    // The stored user is gone and the service answers nothing.
    UserStore::sharedInstance().clear();
    // Saved after the clear: the launch then counts as signed in but has to ask the service who
    // the user is.
    ASSERT_TRUE(SessionToken::save("session-of-nobody"));
    service.expect("GET", "/service/v1/me").reply(503, R"({"description": "down for maintenance"})");
    ExpectLog failure(QStringLiteral("orvanta.system"), QStringLiteral("Status Code: 503"));
    delegate.loadUIFromLoginState(false);
    // The logged failure marks the moment the answer was handled; the half second after it would
    // reveal a window opened in spite of it.
    ASSERT_TRUE(waitFor([&] { return failure.matched() > 0; }));
    run(500ms);
    EXPECT_EQ(delegate.mainWindowController, nullptr);
    EXPECT_TRUE(visibleWindows().empty());
}

TEST_F(LaunchTest, UpdateChecksAtLaunchThenAtMostOncePerThreeHoursOfActivations)
{
    SelfUpdater &updater = SelfUpdater::sharedInstance();
    const auto checks = [&] { return updater.calls().count(QStringLiteral("check")); };
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    // The two settings head the record, so they are in force before the first check.
    EXPECT_EQ(updater.calls().mid(0, 2), (QStringList { "automaticChecks true", "automaticDownloads false" }));
    EXPECT_EQ(checks(), 1);
    EXPECT_TRUE(delegate.loginWindowController); // signed out
    delegate.applicationDidBecomeActive();
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(checks(), 1);
    // One second past the limit. The two activations before it added no check, as the one at
    // launch was too recent.
    clock.advance(3h + 1s);
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(checks(), 2);
    // The check just made starts a new three-hour span, so another activation at the same time
    // adds none.
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(checks(), 2);
    EXPECT_FALSE(delegate.applicationShouldHandleReopen()); // signed out: nothing
}

TEST_F(LaunchTest, TheMainWindowIsTheSplitViewOfFivePanes)
{
    ASSERT_TRUE(signIn());
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(waitForMainWindow());
    auto *main = dynamic_cast<BaseViewController *>(delegate.mainWindowController->contentViewController());
    ASSERT_TRUE(main);
    SplitView *split = main->splitView();
    // Stops the test here on a different count, as the checks below address panes by index.
    ASSERT_EQ(split->count(), 5);
    EXPECT_TRUE(split->isVisible());
    // The preferences wait collapsed; the other four show.
    for (int pane = 0; pane < 4; ++pane)
        EXPECT_FALSE(split->isPaneCollapsed(pane)) << pane;
    EXPECT_TRUE(split->isPaneCollapsed(BaseViewController::preferencesPane));
    EXPECT_EQ(split->widget(BaseViewController::mainPane), main->threadDetailViewController()->view());
    // A fixed size keeps the picture independent of the screen the test runs on.
    mainWindow()->resize(900, 600);
    saveScreenshot(mainWindow(), QStringLiteral("main-window-panes"));
}

} // namespace
} // namespace orvanta::test
