/*
 * Runs the application delegate's menu commands, mostly by direct call and at the end through menu
 * items and key presses, and checks what they set off: alerts, store events, syncs, closed windows
 * and service requests. An alert blocks in its own event loop, so its answer is armed before the
 * command that opens it. Hotkey store events arrive later and are waited for, while state store
 * events are checked as soon as the command returns. The stores, the settings and the application
 * version are shared by the whole process, so tests set a known start value or restore what they
 * changed.
 */
#include "DemoServiceFixture.h"

#include "kit/BaseWindowController.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewController.h"
#include "shell/MainMenu.h"
#include "signin/LoginWindowController.h"
#include "state/HotkeyStore.h"
#include "state/MainWindowContent.h"
#include "state/StateStore.h"

#include "Drafts/Draft.h"

#include "Observables/DisposeBag.h"
#include "User/Preferences.h"

#include "support/LogCapture.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/UserInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QSysInfo>
#include <QTest>
#include <QToolButton>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// What an alert showed, read from inside its event loop, and the button
// pressed to end it.
struct ShownAlert {
    QString text;
    QString informativeText;
    // Labels in the order the box lists its buttons; the tests compare that order too.
    QStringList buttons;
};

class MenuCommandsTest : public DemoServiceTest {
protected:
    // Runs a command that blocks in an alert, answering it with the button.
    ShownAlert runWithAlert(const std::function<void()> &command, const QString &button)
    {
        ShownAlert shown;
        // Armed before the command runs, because the command does not return while its alert is
        // open and nothing after it could press a button. The handler fills shown by reference
        // during that call.
        onNextModal([&shown, button](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            // A failed ASSERT leaves only this handler, not the test that called runWithAlert.
            ASSERT_NE(box, nullptr);
            shown.text = box->text();
            shown.informativeText = box->informativeText();
            // Collects every label before pressing anything, since the press returns from the
            // handler. In a single loop, answering "OK" in a box with OK and Cancel would record
            // only "OK".
            for (QAbstractButton *b : box->buttons())
                shown.buttons << b->text();
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == button) {
                    b->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << button.toStdString();
            // Ends the alert all the same, so that a wrong label fails the test instead of leaving
            // it blocked.
            box->reject();
        });
        command();
        return shown;
    }
};

TEST_F(MenuCommandsTest, KeyboardShortcutsShowsTheGuideOfTheCurrentScheme)
{
    ASSERT_TRUE(signInAndLoad());
    HotkeyStore &hotkeys = HotkeyStore::sharedInstance();
    for (const HotkeyPreference scheme : { HotkeyPreference::standard, HotkeyPreference::gmail }) {
        // Set before the command, which picks the guide by the scheme in force when it runs.
        Preferences::sharedPreferences()->update([scheme](Preferences::Settings &s) { s.hotkeyPreference = scheme; });
        const QString expected
            = scheme == HotkeyPreference::gmail ? hotkeys.gmailShortcutsGuide() : hotkeys.standardShortcutsGuide();
        const ShownAlert shown = runWithAlert([&] { delegate.hotkeysReferenceMenuItemWasSelected(); }, "OK");
        EXPECT_EQ(shown.text, QStringLiteral("Keyboard Shortcuts"));
        EXPECT_EQ(shown.informativeText, expected);
        EXPECT_EQ(shown.buttons, QStringList { QStringLiteral("OK") });
    }
    // Were the guides equal, the loop above would pass even if the command ignored the scheme.
    EXPECT_NE(hotkeys.gmailShortcutsGuide(), hotkeys.standardShortcutsGuide());
}

TEST_F(MenuCommandsTest, BusCommandsEmitTheirEventLater)
{
    using Kind = HotkeyStoreAction::Kind;
    // Pairs each command with the event it must emit, so that one loop covers them all through
    // member pointers.
    const struct {
        void (AppDelegate::*command)();
        Kind kind;
    } cases[] = {
        { &AppDelegate::printMenuItemWasSelected, Kind::print },
        { &AppDelegate::sendDraftHotkeySelected, Kind::send },
        { &AppDelegate::discardDraftHotkeySelected, Kind::discard },
        { &AppDelegate::selectNextTabMenuItemSelected, Kind::selectTabBelow },
        { &AppDelegate::selectPreviousTabMenuItemSelected, Kind::selectTabAbove },
    };
    std::vector<Kind> delivered;
    DisposeBag bag;
    bag.insert(HotkeyStore::sharedInstance().subscribe(
        [&](const HotkeyStoreAction &action) { delivered.push_back(action.kind()); }));
    std::vector<Kind> expected;
    for (const auto &c : cases) {
        (delegate.*c.command)();
        expected.push_back(c.kind);
    }
    // All the commands have returned and nothing has arrived: the events are delivered only once
    // the event loop runs, which the wait below lets happen.
    EXPECT_TRUE(delivered.empty());
    ASSERT_TRUE(waitFor([&] { return delivered.size() == expected.size(); }));
    // Compares the order as well: events come out in the order the commands were called.
    EXPECT_EQ(delivered, expected);

    std::vector<StateStoreAction::Kind> states;
    bag.insert(StateStore::sharedInstance().subscribe(
        [&](const StateStoreAction &action) { states.push_back(action.kind()); }));
    delegate.preferencesMenuItemWasSelected();
    // No wait here, unlike above: this store delivers its event before the command returns.
    EXPECT_EQ(states, std::vector { StateStoreAction::Kind::preferencesToggled });
}

// A prompt shown in a popover over the main window that asks the Close
// command to close the main window.
class ClosingPrompt : public ViewController, public MainWindowContent {
public:
    // With true, the Close command closes the main window under the popover and not just the
    // popover.
    bool closeCommandClosesMainWindow() const override { return true; }
};

TEST_F(MenuCommandsTest, CloseAndMinimizeActOnTheKeyWindow)
{
    // Without a key window nothing happens.
    QWidget *active = QApplication::activeWindow();
    // A window left active from before would receive the commands below, so it is hidden first.
    if (active)
        active->hide();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    delegate.closeMenuItemSelected();
    delegate.minimizeMenuItemSelected();

    ASSERT_TRUE(signInAndLoad());
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(
        waitFor([&] { return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible(); }));
    QWidget *main = delegate.mainWindowController->window();

    // An ordinary key window closes on its own.
    QWidget other;
    showActive(&other);
    // Confirms the precondition: the command goes by the active window, and with the main window
    // active the next checks would mean nothing.
    ASSERT_EQ(QApplication::activeWindow(), &other);
    delegate.closeMenuItemSelected();
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(main->isVisible());

    // A prompt over the main window closes the main window itself.
    showActive(main);
    PopoverWindowController popover(new ClosingPrompt, false);
    popover.show(main, std::nullopt, 200, 100);
    // The command has to find the prompt showing; sent earlier, it would meet a plain main window
    // and close that for another reason.
    ASSERT_TRUE(waitFor([&] { return popover.isShown(); }));
    delegate.closeMenuItemSelected();
    EXPECT_FALSE(main->isVisible());
}

TEST_F(MenuCommandsTest, CollapseLeftSidebarAlternatesItsTitle)
{
    StateStore &states = StateStore::sharedInstance();
    // The store is shared, so the starting side is set explicitly and not taken from an earlier
    // test.
    states.setLeftSideBarCollapsed(false);
    std::vector<bool> emitted;
    DisposeBag bag;
    bag.insert(states.subscribe([&](const StateStoreAction &action) {
        if (const auto *collapsed = action.payload<StateStoreAction::LeftSideBarCollapsed>())
            emitted.push_back(collapsed->collapsed);
    }));
    delegate.collapseLeftSideBarMenuItemSelected();
    // The title names what the next use will do: having just asked for a collapse, the item offers
    // to expand.
    EXPECT_EQ(delegate.collapseLeftSidebarMenuItem->text(), QStringLiteral("Expand Left Sidebar"));
    // The sidebar records the change, as its controller does.
    states.setLeftSideBarCollapsed(true);
    delegate.collapseLeftSideBarMenuItemSelected();
    EXPECT_EQ(delegate.collapseLeftSidebarMenuItem->text(), QStringLiteral("Collapse Left Sidebar"));
    // Exactly two events for two commands. The direct setter call between them emits none, or a
    // third would be listed.
    EXPECT_EQ(emitted, (std::vector { true, false }));
    states.setLeftSideBarCollapsed(false);
}

TEST_F(MenuCommandsTest, FullSyncOnlyAfterOkPartialAtOnce)
{
    ASSERT_TRUE(signInAndLoad());
    // The cancelled request comes first, so that the empty sync record below can only be due to
    // the answer.
    const ShownAlert asked = runWithAlert([&] { delegate.performFullSyncButtonPressed(); }, "Cancel");
    EXPECT_EQ(asked.text, QStringLiteral("Clear Cache?"));
    EXPECT_EQ(asked.informativeText,
        QStringLiteral("Warning: This will remove all items from your cache and trigger a full sync"));
    EXPECT_EQ(asked.buttons, (QStringList { "OK", "Cancel" }));
    EXPECT_TRUE(configuration->syncCalls().empty());

    runWithAlert([&] { delegate.performFullSyncButtonPressed(); }, "OK");
    // The recorded value tells the kind of sync: true for a full one, false for a partial one.
    EXPECT_EQ(configuration->syncCalls(), std::vector<bool> { true });
    delegate.performPartialSyncButtonPressed();
    EXPECT_EQ(configuration->syncCalls(), (std::vector<bool> { true, false }));
    // The cancelled one recorded nothing; the service gets the others in order.
    ASSERT_TRUE(waitForAnalyticsIdle());
    // Other usage events are recorded as well, so only names containing "Sync" are compared.
    QStringList syncEvents;
    for (const QString &name : trackedNames()) {
        if (name.contains(QLatin1String("Sync")))
            syncEvents << name;
    }
    // The full sync was chosen twice but appears once: its event is recorded only after OK.
    EXPECT_EQ(syncEvents, (QStringList { "Full Sync Selected", "Partial Sync Selected" }));
}

TEST_F(MenuCommandsTest, FailedLogoutIsReportedAndKeepsTheSession)
{
    ASSERT_TRUE(signInAndLoad());
    service.allow("GET", "/service/v1/auth/logout").reply(503, R"({"error": "down"})");
    // The asterisk stands for the device's id. Both requests a sign-out may make are refused, so
    // neither can succeed by itself.
    service.allow("DELETE", "/service/v1/me/devices/*").reply(503, R"({"error": "down"})");
    ExpectLog failed(QString(), QStringLiteral("v1/auth/logout"));
    ShownAlert shown;
    // Armed by hand and not through runWithAlert, because this alert opens only when the service's
    // refusal comes back, after the command has returned. For the same reason shown has to live on
    // through the wait below.
    onNextModal([&](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        ASSERT_NE(box, nullptr);
        shown.text = box->text();
        shown.informativeText = box->informativeText();
        box->accept();
    });
    delegate.logoutMenuItemWasSelected();
    // The text stays empty until the handler has run, so it serves as the sign that the alert was
    // shown.
    ASSERT_TRUE(waitFor([&] { return !shown.text.isEmpty(); }));
    EXPECT_EQ(shown.text, QStringLiteral("Error Logging Out"));
    EXPECT_EQ(shown.informativeText,
        QStringLiteral("Error logging out of server. Please check your internet connection and try again"));
    // A refused sign-out must not drop the local session.
    EXPECT_TRUE(UserStore::isLoggedIn());
}

TEST_F(MenuCommandsTest, LogoutPostsItsUsageEventWhileTheSessionLasts)
{
    // As at launch: the sign-out brings the sign-in window back.
    delegate.subscribeUserStore();
    ASSERT_TRUE(signInAndLoad());
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(
        waitFor([&] { return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible(); }));
    // Lets the events of the launch go out first, so that they do not mix with those of the
    // sign-out.
    ASSERT_TRUE(waitForAnalyticsIdle());
    delegate.logoutMenuItemWasSelected();
    ASSERT_TRUE(waitFor(
        [&] { return delegate.loginWindowController && delegate.loginWindowController->window()->isVisible(); }));
    EXPECT_FALSE(UserStore::isLoggedIn());
    EXPECT_TRUE(waitForAnalyticsIdle());
    // The service keeps only what a live session posts.
    EXPECT_TRUE(trackedNames().contains(QStringLiteral("User Logged Out")));
    // Zero means that no such request was found.
    int event = 0;
    int signOut = 0;
    for (const HttpRequest &request : service.requests()) {
        // Usage events share one path, so the name in the body has to pick out the right one.
        if (request.path == QLatin1String("/service/v1/analytics/track")
            && request.json.toObject().value(QStringLiteral("name")) == QLatin1String("User Logged Out"))
            event = request.sequence;
        if (request.path == QLatin1String("/service/v1/auth/logout"))
            signOut = request.sequence;
    }
    // Needed for the comparison after it: a missing event would leave 0, which is below any
    // sign-out number and would pass.
    ASSERT_GT(event, 0);
    // The event has to reach the service before the sign-out ends the session it is posted under.
    EXPECT_LT(event, signOut);
}

TEST_F(MenuCommandsTest, FeedbackStartsADraftToSupportWithThisSystem)
{
    ASSERT_TRUE(signInAndLoad());
    // Kept to be put back below, as the version belongs to the whole process.
    const QString version = QCoreApplication::applicationVersion();
    std::vector<std::shared_ptr<Draft>> drafts;
    DisposeBag bag;
    bag.insert(StateStore::sharedInstance().subscribe([&](const StateStoreAction &action) {
        if (const auto *selected = action.payload<StateStoreAction::DraftSelected>())
            drafts.push_back(selected->draft);
    }));
    // The empty version covers a program without one: the body then ends right after "App Version:
    // ".
    for (const QString &appVersion : { QStringLiteral("2.1"), QString() }) {
        SCOPED_TRACE(appVersion.toStdString());
        drafts.clear();
        QCoreApplication::setApplicationVersion(appVersion);
        delegate.feedbackMenuItemWasSelected();
        ASSERT_EQ(drafts.size(), 1u);
        const Draft &draft = *drafts.front();
        EXPECT_EQ(draft.to, QStringList { "support@orvanta.invalid" });
        EXPECT_EQ(draft.subject, QString::fromUtf8("💌 Help:"));
        EXPECT_TRUE(draft.body.startsWith(
            QStringLiteral("Steps to Reproduce:<br><ol><li></li><li></li><li></li></ol><br>OS X Version: ")));
        // The body is HTML, so the system's name is expected in escaped form.
        EXPECT_TRUE(draft.body.contains(QSysInfo::prettyProductName().toHtmlEscaped()));
        EXPECT_TRUE(draft.body.endsWith(QStringLiteral("<br>App Version: ") + appVersion));
    }
    QCoreApplication::setApplicationVersion(version);

    // The address is a setting.
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"))
        .setValue(QStringLiteral("supportAddress"), QStringLiteral("help@example.org"));
    drafts.clear();
    delegate.feedbackMenuItemWasSelected();
    // Has to stop the test when no draft came, since front() on an empty vector is undefined.
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts.front()->to, QStringList { "help@example.org" });
    // Removed again so that later tests get the default address.
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).remove(QStringLiteral("supportAddress"));
}

TEST_F(MenuCommandsTest, MenusBindOnlyCtrlKeysAndTheGuidesOnes)
{
    MainMenu &menus = delegate.mainMenu();
    QList<QKeySequence> bound;
    for (QAction *action : menus.actions()) {
        // Items without a key are left out; an empty shortcut has no first combination to look at.
        if (action->shortcut().isEmpty())
            continue;
        SCOPED_TRACE(action->text().toStdString());
        bound << action->shortcut();
        // Tests that Ctrl is among the modifiers; others, such as Shift, may be held with it.
        EXPECT_TRUE(action->shortcut()[0].keyboardModifiers() & Qt::ControlModifier);
    }
    for (const QKeySequence &key : { QKeySequence(Qt::CTRL | Qt::Key_Up), QKeySequence(Qt::CTRL | Qt::Key_Down),
             QKeySequence(Qt::CTRL | Qt::Key_0), QKeySequence(Qt::CTRL | Qt::Key_Slash) })
        EXPECT_TRUE(bound.contains(key)) << key.toString().toStdString();
    // One key, one item.
    for (const QKeySequence &key : bound)
        EXPECT_EQ(bound.count(key), 1) << key.toString().toStdString();
    // The menu bar and the main window's button show the same menus.
    EXPECT_EQ(menus.menuBar()->parentWidget(), nullptr);
    EXPECT_FALSE(menus.menuBar()->actions().isEmpty());
}

TEST_F(MenuCommandsTest, MenuItemsRunTheirCommands)
{
    ASSERT_TRUE(signInAndLoad());
    delegate.loadUIFromLoginState(false);
    ASSERT_TRUE(
        waitFor([&] { return delegate.mainWindowController && delegate.mainWindowController->window()->isVisible(); }));
    QWidget *main = delegate.mainWindowController->window();
    MainMenu &menus = delegate.mainMenu();
    // The button is dereferenced just below, so a missing one ends the test here.
    ASSERT_TRUE(menus.button());
    EXPECT_EQ(menus.button()->window(), main);
    EXPECT_GT(menus.button()->x(), main->width() / 2);

    std::vector<HotkeyStoreAction::Kind> hotkeys;
    DisposeBag bag;
    bag.insert(HotkeyStore::sharedInstance().subscribe(
        [&](const HotkeyStoreAction &action) { hotkeys.push_back(action.kind()); }));
    // Loading the main window may already have recorded syncs, so only the growth by one is
    // checked below.
    const std::vector<bool> syncsBefore = configuration->syncCalls();
    // Items are looked up by their visible text, so renaming one means changing it here as well.
    menus.action(QStringLiteral("Print..."))->trigger();
    menus.action(QStringLiteral("Partial Sync"))->trigger();
    ASSERT_TRUE(waitFor([&] { return hotkeys.size() == 1; }));
    EXPECT_EQ(hotkeys, std::vector { HotkeyStoreAction::Kind::print });
    EXPECT_EQ(configuration->syncCalls().size(), syncsBefore.size() + 1);

    // A key both a menu and the hotkey table bind reaches the menu item.
    showActive(main);
    // Drops the print event, so that the next wait counts only what the key press brings.
    hotkeys.clear();
    QTest::keyClick(main, Qt::Key_Up, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return hotkeys.size() == 1; }));
    EXPECT_EQ(hotkeys, std::vector { HotkeyStoreAction::Kind::selectTabAbove });
    // Here the key press itself blocks in the alert, so it is passed as the command to run.
    const ShownAlert shown
        = runWithAlert([&] { QTest::keyClick(main, Qt::Key_Slash, Qt::ControlModifier); }, QStringLiteral("OK"));
    EXPECT_EQ(shown.text, QStringLiteral("Keyboard Shortcuts"));
}

} // namespace
} // namespace orvanta::test
