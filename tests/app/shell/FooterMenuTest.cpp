/*
 * Drives the menu behind a sidebar's options button with real clicks and checks what each row sets
 * off: a state store action, an alert, a link or a sign-out. The fixture builds a small window
 * over the demo service, opens the menu through showMenu() and picks rows through choose(). Time
 * is virtual, so opening and closing animations advance only when a case calls run(). Actions from
 * the shared store and calls of the menu's completion are collected in two lists that the cases
 * compare.
 */
#include "DemoServiceFixture.h"

#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "shell/LSBMenuViewController.h"
#include "state/StateStore.h"

#include "support/LogCapture.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <QApplication>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace orvanta::test {

// Records the links handed to the desktop.
class HelpLinkRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
    // Invokable because QDesktopServices calls its handler by name through the meta-object system.
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }
};

namespace {

using namespace std::chrono_literals;
using Kind = StateStoreAction::Kind;

// The options button at the foot of a sidebar, near the window's bottom.
class FooterMenuTest : public DemoServiceTest {
protected:
    void SetUp() override
    {
        DemoServiceTest::SetUp();
        window.resize(700, 500);
        sidebar = new QWidget(&window);
        sidebar->setGeometry(0, 0, 200, 500);
        options = new QPushButton(QStringLiteral("\u2026"), sidebar);
        // Ends at 484 in a window 500 high. The 16 pixels left below cannot hold a menu of 160, so
        // it has to open upwards.
        options->setGeometry(16, 460, 30, 24);
        showActive(&window);
        bus.subscribe([this](const StateStoreAction &action) { actions.push_back(action.kind()); }).addTo(forever);
    }
    void TearDown() override
    {
        // The store is shared and outlives the fixture, while the subscription captures this
        // fixture; it has to end before the fixture is destroyed.
        forever.dispose();
        DemoServiceTest::TearDown();
    }
    LSBMenuViewController *showMenu()
    {
        auto *menu = LSBMenuViewController::show(options, &window, [this](int row) { completions.push_back(row); });
        // Six frames of 50 ms, enough for the menu to finish opening before a row is clicked.
        run(300ms);
        return menu;
    }
    // Picks a row as a click does.
    static void choose(LSBMenuViewController *menu, int row)
    {
        KitTableView *table = menu->tableView();
        const QRect rect = table->rectOfRow(row);
        // The click goes to the viewport, which is where the table's rows are laid out.
        click(table->viewport(), rect.center());
    }
    static PopoverWindowController &container() { return MenuViewController::popoverWindowController(); }
    // A menu that is fading out is still shown but no longer counts as open.
    static bool menuOpen() { return container().isShown() && !container().isClosing(); }

    StateStore &bus = StateStore::sharedInstance();
    CompositeDisposable forever;
    std::vector<Kind> actions;
    std::vector<int> completions;
    QWidget window;
    QWidget *sidebar = nullptr;
    QPushButton *options = nullptr;
};

TEST_F(FooterMenuTest, FourRowsAboveTheButtonWithOneLineUnderHelp)
{
    LSBMenuViewController *menu = showMenu();
    ASSERT_TRUE(menuOpen());
    EXPECT_EQ(menu->items(), QStringList({ "Preferences", "Keyboard Shortcuts", "Help", "Logout" }));
    const QRect frame = container().frame();
    EXPECT_EQ(frame.size(), QSize(260, 160)); // 260 whatever the titles, four rows of 40
    EXPECT_EQ(frame.left(), 16);
    // QRect::bottom() is top + height - 1, so a frame that ends at 460 reports 459. The two checks
    // accept 458 to 461.
    EXPECT_LE(frame.bottom(), 461); // opens upwards: ends at the button's top
    EXPECT_GE(frame.bottom(), 458);
    EXPECT_EQ(QApplication::focusWidget(), menu->tableView());
    saveScreenshot(&window, QStringLiteral("footer-menu"));

    // A line along the bottom edge of the "Help" row only.
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        auto *cell = qobject_cast<QLabel *>(menu->tableView()->viewAt(0, row));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->text(), menu->items().at(row));
        const QImage image = cell->grab().toImage();
        // Compares a pixel in the bottom row with one at half height in the same column near the
        // left edge; they differ only where a line is drawn.
        const bool line = image.pixel(2, image.height() - 1) != image.pixel(2, image.height() / 2);
        EXPECT_EQ(line, row == 2);
    }
}

TEST_F(FooterMenuTest, PreferencesTwiceTogglesTwiceAndNeverCallsTheCompletion)
{
    choose(showMenu(), 0);
    // No time has passed since the click, so this sees the menu closing; only after the run below
    // is it gone from the screen.
    EXPECT_FALSE(menuOpen()); // closing at once
    run(400ms);
    EXPECT_FALSE(container().isShown());
    choose(showMenu(), 0);
    run(400ms);
    EXPECT_EQ(actions, std::vector<Kind>({ Kind::preferencesToggled, Kind::preferencesToggled }));
    EXPECT_TRUE(completions.empty());
}

TEST_F(FooterMenuTest, KeyboardShortcutsClosesTheMenuBeforeTheAlert)
{
    LSBMenuViewController *menu = showMenu();
    // Starts as true so that the case fails if no alert comes up to set it.
    bool openAtAlert = true;
    QString title;
    onNextModal([&](QWidget *dialog) {
        openAtAlert = menuOpen();
        title = static_cast<QMessageBox *>(dialog)->text();
        static_cast<QMessageBox *>(dialog)->buttons().front()->click();
    });
    // The checks follow without a wait, so the alert has to appear and be dismissed within this
    // click. That is why its handler is installed first.
    choose(menu, 1);
    EXPECT_FALSE(openAtAlert);
    EXPECT_EQ(title, QStringLiteral("Keyboard Shortcuts"));
    EXPECT_TRUE(completions.empty());
}

TEST_F(FooterMenuTest, HelpOpensTheHelpCentre)
{
    HelpLinkRecorder links;
    // Diverts https links to the recorder, so no browser is started.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &links, "open");
    choose(showMenu(), 2);
    // Removed before the assertion, which would return early on failure and leave the handler
    // installed for later cases.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened.front(), QUrl(app::helpCenterURL));
    EXPECT_FALSE(menuOpen());
}

TEST_F(FooterMenuTest, LogoutOfflineShowsOneErrorAndKeepsTheUserSignedIn)
{
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(UserStore::isLoggedIn());
    // Drops the connection instead of answering, as a lost network would.
    service.allow("GET", "/service/v1/auth/logout").reply(HttpReply::drop());
    ExpectLog lost(QStringLiteral("orvanta.system"), QStringLiteral("v1/auth/logout"));
    int alerts = 0;
    QString message;
    QString informative;
    onNextModal([&](QWidget *dialog) {
        ++alerts;
        auto *box = static_cast<QMessageBox *>(dialog);
        message = box->text();
        informative = box->informativeText();
        box->buttons().front()->click();
    });
    choose(showMenu(), 3);
    ASSERT_TRUE(waitFor([&] { return alerts > 0; }));
    // Another 40 frames of virtual time, so that a late sign-out or other follow-up would show in
    // the checks below.
    run(2s);
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(message, QStringLiteral("Error Logging Out"));
    EXPECT_EQ(informative,
        QStringLiteral("Error logging out of server. Please check your internet connection and try again"));
    EXPECT_TRUE(UserStore::isLoggedIn());
    // The failed attempt must also be over, not just unsuccessful, so that the user can try again.
    EXPECT_FALSE(UserStore::sharedInstance().isSigningOut());
    EXPECT_TRUE(completions.empty());
}

} // namespace
} // namespace orvanta::test

#include "FooterMenuTest.moc"
