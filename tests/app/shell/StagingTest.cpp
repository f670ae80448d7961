// The staging switch, the main window's full screen and size, and the quit.
#include "DemoServiceFixture.h"

#include "kit/BaseWindowController.h"
#include "shell/Window.h"
#include "signin/LoginWindowController.h"
#include "state/StateStore.h"
#include "state/WindowFrames.h"

#include "Base/Network/SessionToken.h"
#include "Base/Network/StagingMode.h"
#include "Observables/DisposeBag.h"

#include "support/LogCapture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Staging state lives in three places these cases touch: the marker file on disk, the stored
// isStaging setting and the process-wide IsStagingMode flag. The fixture knows how to set up and
// clear each of them, and the helpers return bool where a caller has to stop its own case.
class StagingTest : public DemoServiceTest {
protected:
    // All three outlive a single case, so they are cleared here; a flag left on would send the
    // next case's requests to the staging paths. This happens before the base fixture is taken
    // down.
    void TearDown() override
    {
        QFile::remove(marker());
        defaults().remove(QStringLiteral("isStaging"));
        IsStagingMode = false;
        DemoServiceTest::TearDown();
    }
    static QString marker() { return app::applicationSupportPath() + QStringLiteral("stagingPrivilegesEnabled.json"); }
    // The marker is an empty file: its presence is what the cases vary, not its content. The
    // directory is made first because opening a file for writing does not create missing parents.
    // ASSERT_TRUE leaves only this helper, not the case that called it.
    static void placeMarker()
    {
        QDir().mkpath(app::applicationSupportPath());
        QFile file(marker());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Each call builds a new QSettings on the same organization and application name. Such objects
    // share their values within the process, so a change made through one is seen at once through
    // another.
    static QSettings defaults() { return QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")); }
    bool showMainWindow()
    {
        if (!signInAndLoad())
            return false;
        delegate.loadUIFromLoginState(false);
        return waitFor(
            [&] { return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible(); });
    }
    // Whether the next request of a signed-out client goes to the staging
    // service without any token.
    bool nextRequestGoesToStagingWithoutToken()
    {
        service.allow("POST", "/staging-service/v1/auth/login*").reply(400, R"({"error": "no such user"})");
        ExpectLog refused(QString(), QStringLiteral("staging-service/v1/auth/login"));
        service.allow("POST", "/staging-service/v1/analytics/track").reply(200, "{}");
        Outcome<QString> token;
        token.subscribe(UserStore::sharedInstance().login(demoEmail, demoPassword));
        if (!token.waitForEnd())
            return false;
        for (const HttpRequest &request : service.requests()) {
            if (request.path == u"/staging-service/v1/auth/login")
                return !request.hasHeader("Authorization");
        }
        return false;
    }
};

TEST_F(StagingTest, TheSwitchNeedsTheMarker)
{
    const struct {
        bool marker;
        // Here nullopt means the key is absent before the check, which is not the same as a stored
        // false. In storedAfter an invalid QVariant likewise means the key must still be absent
        // afterwards. So with the marker and no key, false gets written, while without the marker
        // a stored true stays true but does not switch staging on.
        std::optional<bool> stored;
        bool visible;
        bool staging;
        QVariant storedAfter;
    } cases[] = {
        { false, std::nullopt, false, false, QVariant() },
        { false, true, false, false, QVariant(true) },
        { true, std::nullopt, true, false, QVariant(false) },
        { true, true, true, true, QVariant(true) },
        { true, false, true, false, QVariant(false) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.marker << ' ' << c.stored.value_or(-1));
        QFile::remove(marker());
        if (c.marker)
            placeMarker();
        QSettings settings = defaults();
        settings.remove(QStringLiteral("isStaging"));
        if (c.stored)
            settings.setValue(QStringLiteral("isStaging"), *c.stored);
        // The fourth row turns the flag on; without this reset the fifth would begin in staging
        // and could not show that a stored false leaves it off.
        IsStagingMode = false;
        // A new delegate per row, so the menu item's visibility and title come from this check and
        // not from the row before.
        AppDelegate fresh;
        fresh.checkForStagingPrivileges();
        EXPECT_EQ(fresh.stagingModeItem->isVisible(), c.visible);
        EXPECT_EQ(bool(IsStagingMode), c.staging);
        if (c.marker) {
            EXPECT_EQ(fresh.stagingModeItem->text(),
                c.staging ? QStringLiteral("Disable Staging Mode") : QStringLiteral("Enable Staging Mode"));
        }
        const QVariant after = defaults().value(QStringLiteral("isStaging"));
        EXPECT_EQ(after.isValid(), c.storedAfter.isValid());
        if (after.isValid()) {
            EXPECT_EQ(after.toBool(), c.storedAfter.toBool());
        }
    }
}

TEST_F(StagingTest, SwitchingSignsOutAndTheNextRequestGoesToStaging)
{
    placeMarker();
    delegate.checkForStagingPrivileges();
    ASSERT_TRUE(signInAndLoad());
    // The sign-out's usage event may go out after the session is gone.
    service.allow("POST", "/service/v1/analytics/track").reply(200, "{}");
    // Signing out takes a round trip, so the flag is waited for. Once it is on, the session and
    // its token must already be gone, or the next request could carry the old token to the other
    // service.
    delegate.stagingModeItemSelected();
    ASSERT_TRUE(waitFor([] { return bool(IsStagingMode); }));
    EXPECT_EQ(delegate.stagingModeItem->text(), QStringLiteral("Disable Staging Mode"));
    EXPECT_TRUE(defaults().value(QStringLiteral("isStaging")).toBool());
    EXPECT_FALSE(UserStore::isLoggedIn());
    EXPECT_FALSE(SessionToken::read().has_value());
    EXPECT_TRUE(nextRequestGoesToStagingWithoutToken());
}

TEST_F(StagingTest, AFailedSignOutStillEndsTheSessionBeforeTheSwitch)
{
    placeMarker();
    delegate.checkForStagingPrivileges();
    ASSERT_TRUE(signInAndLoad());
    // The refused logout is expected to be logged twice over, once for the request and once for
    // the switch that goes on regardless.
    service.allow("GET", "/service/v1/auth/logout").reply(503, R"({"error": "down"})");
    ExpectLog failed(QString(), QStringLiteral("Sign-out before the service switch failed"));
    ExpectLog refused(QString(), QStringLiteral("v1/auth/logout"));
    delegate.stagingModeItemSelected();
    ASSERT_TRUE(waitFor([] { return bool(IsStagingMode); }));
    EXPECT_FALSE(UserStore::isLoggedIn());
    EXPECT_FALSE(SessionToken::read().has_value());
    ASSERT_TRUE(delegate.loginWindowController);
    EXPECT_TRUE(delegate.loginWindowController->window()->isVisible());
    EXPECT_TRUE(nextRequestGoesToStagingWithoutToken());
}

TEST_F(StagingTest, FullScreenShowsTheWindowsOwnButtonsAndResetFillsTheScreen)
{
    ASSERT_TRUE(showMainWindow());
    auto *main = dynamic_cast<Window *>(delegate.mainWindowController->window());
    ASSERT_NE(main, nullptr);
    std::vector<StateStoreAction::Kind> states;
    // Declared after the vector, so it is destroyed first, while the vector its subscriber writes
    // to still exists.
    DisposeBag bag;
    bag.insert(StateStore::sharedInstance().subscribe([&](const StateStoreAction &a) { states.push_back(a.kind()); }));
    EXPECT_TRUE(main->stoplightStrip()->isHidden());
    // Whatever window reports it, the main window's strip follows.
    QWidget other;
    delegate.windowWillEnterFullScreen(&other);
    EXPECT_FALSE(main->stoplightStrip()->isHidden());
    delegate.windowWillExitFullScreen(&other);
    EXPECT_TRUE(main->stoplightStrip()->isHidden());
    EXPECT_EQ(states,
        (std::vector {
            StateStoreAction::Kind::windowWillEnterFullScreen, StateStoreAction::Kind::windowWillExitFullScreen }));

    // A small, shifted window, so the reset has to change both position and size to match the
    // available area.
    main->setGeometry(10, 20, 500, 400);
    delegate.resetScreenSizeMenuItemSelected();
    EXPECT_EQ(main->geometry(), QGuiApplication::primaryScreen()->availableGeometry());
}

TEST_F(StagingTest, QuitRecordsSavesTheFrameAndDisconnects)
{
    // The thread pages under way when the user quits stay out past the
    // sign-out that ends the case.
    service.allow("GET", "/service/v2/threads").reply(200, "[]").held();
    ASSERT_TRUE(showMainWindow());
    // Without a live connection first, the later check for a disconnect would pass for nothing.
    ASSERT_TRUE(waitFor([] { return RealTime::sharedInstance().isConnected(); }));
    QWidget *main = delegate.mainWindowController->window();
    main->setGeometry(30, 40, 640, 480);
    // With any earlier frame removed, the restore below can only succeed from what
    // applicationWillTerminate saved. The window is then shrunk to 450x350, so reading 640x480
    // afterwards proves that the size came from the saved frame.
    defaults().remove(QStringLiteral("oldFrame"));
    delegate.applicationWillTerminate();
    EXPECT_FALSE(RealTime::sharedInstance().isConnected());
    EXPECT_TRUE(waitFor([&] { return trackedNames().contains(QStringLiteral("App was quit")); }));
    // Saved where the next launch restores it from.
    main->setGeometry(0, 0, 450, 350);
    ASSERT_TRUE(WindowFrames::restore(main, QStringLiteral("oldFrame")));
    EXPECT_EQ(main->size(), QSize(640, 480));
}

} // namespace
} // namespace orvanta::test
