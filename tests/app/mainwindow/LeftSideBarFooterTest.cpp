// The left sidebar's footer: its layouts, the highlight that follows the bus,
// the Options menu, hover, the onboarding tips and the Options picture.
#include "MainWindowFixture.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/HoverTipViewController.h"
#include "controls/ImageLoader.h"
#include "controls/ImageView.h"
#include "controls/MenuViewController.h"
#include "controls/TableView.h"
#include "kit/LayoutConstant.h"
#include "kit/NamedImage.h"
#include "kit/Popover.h"
#include "kit/PopoverWindowController.h"
#include "mainwindow/LSBFooterItemTableCellView.h"
#include "mainwindow/LSBFooterViewController.h"
#include "mainwindow/RightSideBarViewController.h"
#include "popovers/OnboardingTip.h"
#include "popovers/TooltipViewController.h"
#include "shell/LSBMenuViewController.h"
#include "state/AppGlobals.h"
#include "state/UserDefaults.h"

#include "Drafts/Draft.h"
#include "Team/TeamStore.h"

#include "support/widgets/Screenshot.h"

#include <QLabel>

namespace orvanta::test {
namespace {

using FooterItem = LSBFooterItem;
using FooterCell = LSBFooterItemTableCellView;

// The order matters: cellOf turns an item's place here into a column of the expanded footer or a
// row of the collapsed one, and the layout tests compare whole rows and columns with this vector.
const std::vector<FooterItem> fourItems { FooterItem::mail, FooterItem::apps, FooterItem::contacts,
    FooterItem::options };

// The icon a cell shows, by name; empty for a picture that is no named image.
QString iconName(const FooterCell *cell)
{
    // Images are compared by cache key, which Qt copies along with shared image data, so a cell
    // that was handed the named image itself matches, and one whose picture was loaded or drawn
    // elsewhere yields an empty name.
    const qint64 key = cell->imageView()->image().cacheKey();
    for (const char *name : { "InboxIcon", "InboxIcon-Unselected", "Vuradadu-Icon", "Vuradadu-Icon-Selected",
             "contactsWhite16", "contacts16Silver" }) {
        // A null image has cache key 0, and so would a name with no picture behind it; without the
        // null check an empty cell could be reported under such a name.
        if (!cell->imageView()->image().isNull() && kit::namedImage(QString::fromLatin1(name)).cacheKey() == key)
            return QString::fromLatin1(name);
    }
    return {};
}

// What the table shows: each cell's item by (column, row).
struct Shown {
    int rows;
    int columns;
    std::vector<int> widths;
    // The constant of the footer's height constraint, which is the height it asks for. The table
    // may be lower or higher until the container gives it that much.
    double height;
};

Shown shownBy(LSBFooterViewController &footer)
{
    KitTableView *table = footer.tableView();
    Shown shown { table->numberOfRows(), table->columnCount(), {}, footer.tableViewHeightConstraint()->constant() };
    for (int column = 0; column < table->columnCount(); ++column) {
        if (QWidget *cell = table->viewAt(column, 0))
            shown.widths.push_back(cell->width());
    }
    return shown;
}

std::vector<FooterItem> itemsInColumn(KitTableView *table, int column)
{
    // Rows without a footer cell are passed over, because dynamic_cast gives null for a missing
    // view too. Four rows of which one has a cell give one item, as in the "just collapsed" step
    // below.
    std::vector<FooterItem> items;
    for (int row = 0; row < table->numberOfRows(); ++row) {
        if (auto *cell = dynamic_cast<FooterCell *>(table->viewAt(column, row)))
            items.push_back(cell->item());
    }
    return items;
}

std::vector<FooterItem> itemsInRow(KitTableView *table, int row)
{
    std::vector<FooterItem> items;
    for (int column = 0; column < table->columnCount(); ++column) {
        if (auto *cell = dynamic_cast<FooterCell *>(table->viewAt(column, row)))
            items.push_back(cell->item());
    }
    return items;
}

// Counts the layouts the footer runs.
class CountingFooter : public LSBFooterViewController {
public:
    using LSBFooterViewController::LSBFooterViewController;
    void updateTableLayout() override
    {
        // Counted and then passed on, so the table is really laid out and the column counts
        // checked afterwards are real ones. Calls made while the base constructor runs do not come
        // here, as the override is not in place yet.
        ++layouts;
        LSBFooterViewController::updateTableLayout();
    }
    int layouts = 0;
};

// The menu opener, the popovers, the defaults and the state store outlive a test. SetUp replaces
// or clears what would carry over into the footer, and TearDown puts the sidebar back to expanded
// with Mail selected, the state the next test starts from.
class LeftSideBarFooterTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A tip that has been shown is marked in the user defaults and does not come again; with a
        // mark left by an earlier test the tip tests below would wait in vain.
        for (OnboardingTip::Kind kind : { OnboardingTip::Kind::Vuradadu, OnboardingTip::Kind::Contacts })
            app::userDefaults()->remove(OnboardingTip(kind).defaultsKey());
        // Presses of Options are recorded instead of opening a menu, so menus.size() counts
        // requests and a test can look at the anchor and window handed over. A test that wants the
        // real menu installs its own opener.
        LSBFooterViewController::setMenuOpener([this](QWidget *anchor, QWidget *window) {
            menus.push_back({ anchor, window });
        });
        m_recording = StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *selected = action.payload<StateStoreAction::LsbFooterItemSelected>())
                announced.push_back(selected->item);
        });
    }
    void TearDown() override
    {
        // Goes first: the handler writes into this fixture, and the resets further down act on the
        // same store, whose reports about them no test should record.
        m_recording.dispose();
        TooltipViewController::popover().close();
        HoverTipViewController::dismiss();
        MenuViewController::popoverWindowController().closeNow();
        // The opener is static and its lambda holds this fixture's address, so it has to go before
        // the fixture does.
        LSBFooterViewController::setMenuOpener({});
        StateStore::sharedInstance().setLeftSideBarCollapsed(false);
        StateStore::sharedInstance().setSelectedLeftSideBarSection(LSBFooterItem::mail);
        MainWindowTest::TearDown();
    }

    void showSignedIn()
    {
        // The contact sidebar opens on the profile: the activity feed's own
        // tip would take the place of the footer's.
        app::userDefaults()->setValue(RightSideBarViewController::activityHiddenKey(), true);
        // An ASSERT in a helper leaves the helper and not the test, which is why the callers wrap
        // showSignedIn in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(signIn());
        showMainWindow();
    }
    LSBFooterViewController &footer() { return *main->leftSideBarViewController()->lsbFooterViewController(); }
    KitTableView *table() { return footer().tableView(); }
    // The cell of the item where the mode shows it.
    FooterCell *cellOf(FooterItem item)
    {
        // Contacts is at position 2: column 2 of row 0 when expanded, row 2 of column 0 when
        // collapsed. The mode changes before the table does, so between a change of mode and the
        // next layout this may point at a cell that is not there.
        const int position = int(std::find(fourItems.begin(), fourItems.end(), item) - fourItems.begin());
        return dynamic_cast<FooterCell *>(
            footer().collapsed() ? table()->viewAt(0, position) : table()->viewAt(position, 0));
    }
    void press(FooterItem item)
    {
        FooterCell *cell = cellOf(item);
        ASSERT_TRUE(cell);
        click(cell->button());
        QCoreApplication::processEvents();
    }

    struct Menu {
        QWidget *anchor;
        QWidget *window;
    };
    std::vector<Menu> menus;
    std::vector<FooterItem> announced;

private:
    Disposable m_recording;
};

// ---- Layouts ---------------------------------------------------------------

// Alone in a 220-wide container, so only the footer lays itself out: the
// moment after a change of mode and after the next layout.
TEST_F(LeftSideBarFooterTest, ExpandedIsOneRowOfQuartersAndCollapsedOneColumnOfFourRows)
{
    // Hides the fixture's own host. The footer is declared after it and so is destroyed first,
    // while the widget its view sits in still exists.
    QWidget host;
    host.resize(220, 300);
    LSBFooterViewController footer(*stores);
    footer.view()->setParent(&host);
    footer.view()->setGeometry(0, 0, 220, 50);
    showActive(&host);
    QCoreApplication::processEvents();

    struct Step {
        const char *when;
        std::optional<bool> collapse; // emitted before the step
        bool layout; // the layout request handled before looking
        int width; // the view's width then
        Shown expected;
        std::vector<FooterItem> column0;
        std::vector<FooterItem> row0;
    };
    // Each step starts from the state the one before left. A width of 220 over four columns gives
    // 55 each, and four rows of 50 make the 200. Right after collapsing, the row count already
    // follows the new mode while the columns do not, so all four cells of row 0 take that row's
    // item and read Mail. Right after expanding it is the other way round: one row, but still one
    // 78-wide column and a height of 200.
    const std::vector<Step> steps {
        { "expanded", std::nullopt, true, 220, { 1, 4, { 55, 55, 55, 55 }, 50 }, { FooterItem::mail }, fourItems },
        // Four rows, in a table still one row high.
        { "just collapsed", true, false, 220, { 4, 4, { 55, 55, 55, 55 }, 50 }, { FooterItem::mail },
            { FooterItem::mail, FooterItem::mail, FooterItem::mail, FooterItem::mail } },
        { "collapsed, laid out", std::nullopt, true, 78, { 4, 1, { 78 }, 200 }, fourItems, { FooterItem::mail } },
        { "just expanded", false, false, 78, { 1, 1, { 78 }, 200 }, { FooterItem::mail }, { FooterItem::mail } },
        { "expanded, laid out", std::nullopt, true, 220, { 1, 4, { 55, 55, 55, 55 }, 50 }, { FooterItem::mail },
            fourItems },
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.when);
        if (step.collapse)
            StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { *step.collapse });
        if (step.layout) {
            // The first pass still has the old height and makes the footer lay itself out and ask
            // for the new one, which the second pass can then give it. After collapsing, that is
            // 50 first and then 200.
            footer.view()->resize(step.width, int(footer.tableViewHeightConstraint()->constant()));
            QCoreApplication::processEvents();
            // The height it asks for, given by its container.
            footer.view()->resize(step.width, int(footer.tableViewHeightConstraint()->constant()));
            QCoreApplication::processEvents();
        }
        const Shown shown = shownBy(footer);
        EXPECT_EQ(shown.rows, step.expected.rows);
        EXPECT_EQ(shown.columns, step.expected.columns);
        EXPECT_EQ(shown.widths, step.expected.widths);
        EXPECT_EQ(shown.height, step.expected.height);
        EXPECT_EQ(itemsInColumn(footer.tableView(), 0), step.column0);
        EXPECT_EQ(itemsInRow(footer.tableView(), 0), step.row0);
        EXPECT_EQ(footer.collapsed(), step.collapse.value_or(footer.collapsed()));
    }
    EXPECT_EQ(footer.items(), fourItems);
    // The highlight is drawn by the cells' icons and is no selection of the table, which stays at
    // -1.
    EXPECT_EQ(footer.tableView()->selectedRow(), -1);
}

TEST_F(LeftSideBarFooterTest, OnlyAChangeOfCountLaysTheTableOutAgain)
{
    CountingFooter footer(*stores);
    footer.view()->resize(200, 50);
    // The layouts that come from being made and sized are let through before the counter goes back
    // to 0, so the numbers below count the calls of this test alone.
    QCoreApplication::processEvents();
    footer.layouts = 0;
    footer.setItems(fourItems);
    footer.updateItems();
    EXPECT_EQ(footer.layouts, 0) << "the same four items";
    footer.viewDidLayout();
    EXPECT_EQ(footer.layouts, 1) << "a layout pass lays out once, not again for its items";
    footer.setItems({ FooterItem::mail, FooterItem::apps, FooterItem::contacts });
    EXPECT_EQ(footer.layouts, 2);
    EXPECT_EQ(footer.tableView()->columnCount(), 3);
    // A layout pass also takes the items afresh, so the three set by hand give way to the footer's
    // own four and the table gets its fourth column back.
    footer.viewDidLayout();
    EXPECT_EQ(footer.tableView()->columnCount(), 4);
}

// In the sidebar of the main window the container follows: the footer at
// the foot of the sidebar, 50 high across it, then 200 high in the 78-wide
// collapsed sidebar.
TEST_F(LeftSideBarFooterTest, TheSidebarGivesTheFooterItsHeightAtItsFoot)
{
    ASSERT_NO_FATAL_FAILURE(showSignedIn());
    LeftSideBarViewController *left = main->leftSideBarViewController();
    const auto check = [&](int width, int height, int columns) {
        // QRect::bottom() is the last line inside the rectangle, so a container flush with the
        // foot of the view ends at height() - 1. The footer's view is compared with the
        // container's rect() because its geometry is in the container's coordinates.
        const QRect container = left->footerView()->geometry();
        EXPECT_EQ(container.bottom(), left->view()->height() - 1);
        EXPECT_EQ(container.width(), width);
        EXPECT_EQ(container.height(), height);
        EXPECT_EQ(footer().view()->geometry(), left->footerView()->rect());
        EXPECT_EQ(table()->columnCount(), columns);
        EXPECT_LE(left->tableView()->geometry().bottom(), container.top());
    };
    check(left->view()->width(), 50, 4);
    // The bus may hand the change on a few turns later on a busy machine.
    const auto laidOutIn = [&](int columns) {
        return waitFor([&] {
            run(20ms);
            return table()->columnCount() == columns;
        });
    };
    StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { true });
    ASSERT_TRUE(laidOutIn(1));
    run(100ms);
    check(int(app::leftSideBarCollapsedWidth), 200, 1);
    EXPECT_EQ(itemsInColumn(table(), 0), fourItems);
    StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { false });
    ASSERT_TRUE(laidOutIn(4));
    run(100ms);
    check(left->view()->width(), 50, 4);
}

// ---- Highlight -------------------------------------------------------------

TEST_F(LeftSideBarFooterTest, ThePressAnnouncesAndTheHighlightFollowsTheBus)
{
    ASSERT_NO_FATAL_FAILURE(showSignedIn());
    const auto icons = [&] {
        // Options is left out: its picture is the user's and has no name here. For the others the
        // highlighted names are InboxIcon, Vuradadu-Icon-Selected and contactsWhite16, the plain
        // ones InboxIcon-Unselected, Vuradadu-Icon and contacts16Silver.
        return std::vector<QString> { iconName(cellOf(FooterItem::mail)), iconName(cellOf(FooterItem::apps)),
            iconName(cellOf(FooterItem::contacts)) };
    };
    EXPECT_EQ(footer().selectedItem(), FooterItem::mail);
    EXPECT_EQ(icons(), (std::vector<QString> { "InboxIcon", "Vuradadu-Icon", "contacts16Silver" }));

    press(FooterItem::contacts);
    EXPECT_EQ(announced, std::vector<FooterItem> { FooterItem::contacts });
    EXPECT_EQ(footer().selectedItem(), FooterItem::contacts);
    EXPECT_EQ(icons(), (std::vector<QString> { "InboxIcon-Unselected", "Vuradadu-Icon", "contactsWhite16" }));
    EXPECT_EQ(StateStore::sharedInstance().selectedLeftSideBarSection(), FooterItem::contacts);

    // Another screen's announcement moves it the same way.
    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { FooterItem::apps });
    run(100ms);
    EXPECT_EQ(icons(), (std::vector<QString> { "InboxIcon-Unselected", "Vuradadu-Icon-Selected", "contacts16Silver" }));

    // A new draft brings it back to Mail, wherever it was.
    StateStore::sharedInstance().emit(StateStoreAction::ComposeNewDraft {
        std::make_shared<Draft>(MessageNewDraftOptions::newThread(), std::nullopt, nullptr) });
    EXPECT_EQ(footer().selectedItem(), FooterItem::mail);
    EXPECT_EQ(icons(), (std::vector<QString> { "InboxIcon", "Vuradadu-Icon", "contacts16Silver" }));

    // The same in the collapsed footer, row by row.
    StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { true });
    run(100ms);
    press(FooterItem::contacts);
    EXPECT_EQ(announced.back(), FooterItem::contacts);
    EXPECT_EQ(icons(), (std::vector<QString> { "InboxIcon-Unselected", "Vuradadu-Icon", "contactsWhite16" }));
}

// A reload configures a cell again, which sets its background clear: a cell
// still showing its hover was not reloaded.
TEST_F(LeftSideBarFooterTest, TheHighlightedItemAndOptionsAreNeverReloadedByAPress)
{
    ASSERT_NO_FATAL_FAILURE(showSignedIn());
    const QColor hover = ColorPalette::translucentSlate();
    const auto hovered = [&](FooterItem item) { return cellOf(item)->view()->backgroundColor() == hover; };

    enter(cellOf(FooterItem::mail)->view());
    EXPECT_TRUE(hovered(FooterItem::mail));
    press(FooterItem::mail);
    EXPECT_EQ(announced, std::vector<FooterItem> { FooterItem::mail });
    EXPECT_TRUE(hovered(FooterItem::mail)) << "pressing the highlighted item reloads nothing";

    enter(cellOf(FooterItem::options)->view());
    ASSERT_TRUE(hovered(FooterItem::options));
    press(FooterItem::options);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].anchor, cellOf(FooterItem::options)->imageView());
    EXPECT_EQ(menus[0].window, host->window());
    EXPECT_EQ(announced, std::vector<FooterItem> { FooterItem::mail }) << "Options announces nothing";
    EXPECT_EQ(footer().selectedItem(), FooterItem::mail);

    // Mail is entered once more so that the loss of its hover below has one cause, the reload.
    // Options keeps the hover it was given before, as no leave was sent to it.
    enter(cellOf(FooterItem::mail)->view());
    press(FooterItem::apps);
    EXPECT_EQ(footer().selectedItem(), FooterItem::apps);
    EXPECT_FALSE(hovered(FooterItem::mail)) << "a change of highlight reloads Mail";
    EXPECT_TRUE(hovered(FooterItem::options)) << "but never Options";
}

TEST_F(LeftSideBarFooterTest, HoverTurnsACellSlateAndConfiguringSetsItClear)
{
    ASSERT_NO_FATAL_FAILURE(showSignedIn());
    struct Case {
        FooterItem item;
        const char *tip;
    };
    for (const Case &c : std::vector<Case> { { FooterItem::mail, "Mail" }, { FooterItem::apps, "Vuradadu" },
             { FooterItem::contacts, "Contacts" }, { FooterItem::options, "Options" } }) {
        SCOPED_TRACE(c.tip);
        FooterCell *cell = cellOf(c.item);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->button()->hoverTip(), std::optional<QString>(QString::fromLatin1(c.tip)));
        EXPECT_EQ(cell->view()->backgroundColor(), ColorPalette::clear());
        // Three ways the colour moves, in order: entering sets it, leaving clears it, and
        // configuring clears it under a pointer that has not left, which is what a reused cell
        // needs.
        enter(cell->view());
        EXPECT_EQ(cell->view()->backgroundColor(), ColorPalette::translucentSlate());
        leave(cell->view());
        EXPECT_EQ(cell->view()->backgroundColor(), ColorPalette::clear());
        enter(cell->view());
        cell->configure(c.item, &footer(), false);
        EXPECT_EQ(cell->view()->backgroundColor(), ColorPalette::clear());
        leave(cell->view());
    }
    // A cell reused for another item takes that item's tip, Contacts too.
    FooterCell reused(stores->userStore());
    // No delegate is given, since the tip depends on the item. Both calls are on one cell, so a
    // tip set once and then kept would still read Mail.
    reused.configure(FooterItem::mail, nullptr, true);
    reused.configure(FooterItem::contacts, nullptr, true);
    EXPECT_EQ(reused.button()->hoverTip(), std::optional<QString>(QStringLiteral("Contacts")));
}

// The hover tip sits above its button, where the Options menu opens: the
// menu takes the tip away, whether it was up already or still due.
TEST_F(LeftSideBarFooterTest, OpeningTheOptionsMenuTakesItsTipAway)
{
    ASSERT_NO_FATAL_FAILURE(showSignedIn());
    // The shell's own opener: the real footer menu.
    LSBFooterViewController::setMenuOpener(
        [](QWidget *anchor, QWidget *window) { LSBMenuViewController::show(anchor, window); });
    PopoverWindowController &menu = MenuViewController::popoverWindowController();
    Popover &tip = HoverTipViewController::popover();
    const auto tipText = [&] {
        // The text is empty while the tip is down, so one comparison covers both a tip that is
        // missing and one with the wrong words. The cast holds because this popover is the hover
        // tips' own.
        auto *shown = static_cast<HoverTipViewController *>(tip.contentViewController());
        return tip.isShown() && shown ? shown->messageTextField()->text() : QString();
    };
    struct Case {
        const char *name;
        std::chrono::milliseconds restBeforeClick; // the tip comes after 500
    };
    for (const Case &c : { Case { "tip up", 600ms }, Case { "tip still due", 200ms } }) {
        SCOPED_TRACE(c.name);
        Button *options = cellOf(FooterItem::options)->button();
        enter(options);
        run(c.restBeforeClick);
        // 600 ms is past the 500 ms delay, so the tip must be up; at 200 ms it must not. In the
        // second round some 300 ms of the delay are left when the menu opens, and the 600 ms that
        // follow outlast them: a tip not called off would appear over the menu.
        ASSERT_EQ(tipText(), c.restBeforeClick >= 500ms ? QStringLiteral("Options") : QString());
        click(options);
        run(600ms);
        ASSERT_TRUE(menu.isShown());
        EXPECT_EQ(tipText(), QString()) << "the pointer still rests on the button";
        saveScreenshot(host.get(), QStringLiteral("footer-options-menu-%1").arg(c.restBeforeClick.count()));

        // Once the menu has gone, the next rest on the button shows the tip again.
        menu.closeNow();
        // The pointer has been on the button since before the click, so it has to leave and enter
        // again to start a new rest.
        leave(options);
        enter(options);
        run(600ms);
        EXPECT_EQ(tipText(), QStringLiteral("Options"));
        leave(options);
        EXPECT_EQ(tipText(), QString());
    }
}

// Between a change of mode and the next layout the highlight names cells by
// the new mode, some of which the table does not have yet.
TEST_F(LeftSideBarFooterTest, AHighlightChangeBeforeTheNextLayoutIsShownOnceLaidOut)
{
    QWidget host;
    host.resize(220, 300);
    LSBFooterViewController footer(*stores);
    footer.view()->setParent(&host);
    footer.view()->setGeometry(0, 0, 220, 50);
    showActive(&host);
    QCoreApplication::processEvents();
    const auto layOut = [&](int width) {
        for (int pass = 0; pass < 2; ++pass) {
            footer.view()->resize(width, int(footer.tableViewHeightConstraint()->constant()));
            QCoreApplication::processEvents();
        }
    };
    const auto highlighted = [&] {
        std::vector<FooterItem> items;
        KitTableView *table = footer.tableView();
        // The whole grid is searched instead of the place where the item should be, so a second
        // highlighted cell would turn up in the result as well. Options cannot be among them,
        // having no named icon.
        for (int row = 0; row < table->numberOfRows(); ++row) {
            for (int column = 0; column < table->columnCount(); ++column) {
                auto *cell = dynamic_cast<FooterCell *>(table->viewAt(column, row));
                if (cell
                    && (iconName(cell) == "InboxIcon" || iconName(cell) == "Vuradadu-Icon-Selected"
                        || iconName(cell) == "contactsWhite16"))
                    items.push_back(cell->item());
            }
        }
        return items;
    };

    StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { true });
    // Both events come before any layout. Contacts is then row 2 of column 0, while the table is
    // still one row high with four columns.
    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { FooterItem::contacts });
    layOut(78);
    EXPECT_EQ(highlighted(), std::vector<FooterItem> { FooterItem::contacts });

    StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { false });
    // Column 1, where the expanded footer has the apps item, does not exist yet when the next
    // event names it, so the layout has to bring the highlight along.
    ASSERT_EQ(footer.tableView()->columnCount(), 1);
    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { FooterItem::apps });
    layOut(220);
    EXPECT_EQ(highlighted(), std::vector<FooterItem> { FooterItem::apps });
    EXPECT_EQ(itemsInRow(footer.tableView(), 0), fourItems);
}

// The team store's announcements of a team rebuild the items; a Salesforce
// sign-in is none of the footer's business.
TEST_F(LeftSideBarFooterTest, ATeamAnnouncementReloadsTheItems)
{
    ASSERT_NO_FATAL_FAILURE(showSignedIn());
    // One item is a state the footer's own rebuilding does not produce: if the items are rebuilt
    // there are four again, if not, the one stays.
    footer().setItems({ FooterItem::mail });
    run(50ms);
    ASSERT_EQ(table()->columnCount(), 1);
    TeamStore::sharedInstance().emit(TeamStoreAction::salesforceAuthentication(QUrl("https://sf.invalid/")));
    run(50ms);
    EXPECT_EQ(footer().items(), std::vector<FooterItem> { FooterItem::mail });
    TeamStore::sharedInstance().emit(TeamStoreAction::updated(QStringLiteral("team-1")));
    run(50ms);
    EXPECT_EQ(footer().items(), fourItems);
    EXPECT_EQ(itemsInRow(table(), 0), fourItems);
}

// ---- Options picture ---------------------------------------------------------

TEST_F(LeftSideBarFooterTest, OptionsShowsTheUsersPictureInACircleOrAnEmptyOne)
{
    ASSERT_NO_FATAL_FAILURE(showSignedIn());
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    ASSERT_TRUE(user->photoUrl());
    ImageView *picture = cellOf(FooterItem::options)->imageView();
    EXPECT_EQ(picture->imageUrl(), user->photoUrl());
    EXPECT_EQ(picture->cornerRadius(), FooterCell::imageSide / 2.0);
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        return !picture->image().isNull();
    })) << "the demo user's picture comes from the service";

    // Without a picture, one the loader refuses, or nobody signed in: an
    // empty circle, and the menu still opens.
    FooterCell cell(stores->userStore());
    cell.resize(55, 50);
    // The photo is set before configure, which reads it, and the wait gives a load that was
    // started after all the time to deliver. The radius stays that of the circle although there is
    // nothing in it.
    for (const std::optional<QString> &photo : std::vector<std::optional<QString>> {
             std::nullopt, QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)") }) {
        user->setPhotoUrl(photo);
        cell.configure(FooterItem::options, nullptr, false);
        run(200ms);
        EXPECT_TRUE(cell.imageView()->image().isNull());
        EXPECT_EQ(cell.imageView()->cornerRadius(), FooterCell::imageSide / 2.0);
    }
    UserStore::sharedInstance().clear();
    cell.configure(FooterItem::options, nullptr, false);
    EXPECT_EQ(cell.imageView()->imageUrl(), std::nullopt);
    EXPECT_TRUE(cell.imageView()->image().isNull());
    menus.clear();
    cell.buttonPressed();
    EXPECT_EQ(menus.size(), 1u);
}

// A cell configured again drops the picture it was loading: the late answer
// never shows on the cell's new item.
TEST_F(LeftSideBarFooterTest, AReconfiguredCellDropsThePictureStillLoading)
{
    ASSERT_NO_FATAL_FAILURE(showSignedIn());
    // Not from memory, so the answer comes later.
    ImageLoader::shared().clearMemoryCache();
    FooterCell cell(stores->userStore());
    cell.resize(55, 50);
    cell.configure(FooterItem::options, nullptr, false);
    // These two lines make sure that a load is really under way: with the picture already there,
    // no late answer could follow.
    ASSERT_TRUE(cell.imageView()->imageUrl());
    ASSERT_TRUE(cell.imageView()->image().isNull());
    cell.configure(FooterItem::apps, nullptr, false);
    EXPECT_TRUE(waitFor([&] {
        run(50ms);
        return ImageLoader::shared().loadsInFlight() == 0;
    }));
    // No load in flight means that the answers have come or were dropped; the extra time lets one
    // that is already queued reach the cell, if it still could.
    run(200ms);
    EXPECT_EQ(iconName(&cell), QStringLiteral("Vuradadu-Icon"));
    EXPECT_EQ(cell.imageView()->imageUrl(), std::nullopt);
    EXPECT_EQ(cell.imageView()->cornerRadius(), 0);
}

// ---- Tips ------------------------------------------------------------------

TEST_F(LeftSideBarFooterTest, TheVuradaduTipComesThreeSecondsAfterAppearingAndContactsAtALaterOne)
{
    ASSERT_NO_FATAL_FAILURE(showSignedIn());
    Popover &tips = TooltipViewController::popover();
    const auto shownTip = [&]() -> std::optional<OnboardingTip> {
        if (!tips.isShown())
            return std::nullopt;
        return static_cast<TooltipViewController *>(tips.contentViewController())->tooltip();
    };
    // 2800 ms is just under the three seconds, and 400 more make 3200, just over: together they
    // pin the delay to that window.
    run(2800ms);
    EXPECT_EQ(shownTip(), std::nullopt);
    run(400ms);
    EXPECT_EQ(shownTip(), OnboardingTip(OnboardingTip::Kind::Vuradadu));
    // Showing a tip marks it, and the mark is what makes the next appearance go on to Contacts.
    EXPECT_TRUE(OnboardingTip(OnboardingTip::Kind::Vuradadu).isShown());
    EXPECT_FALSE(OnboardingTip(OnboardingTip::Kind::Contacts).isShown());
    tips.close();
    run(5000ms);
    EXPECT_EQ(shownTip(), std::nullopt) << "one tip per appearance";

    // Shown again, as the window's content passes it on (a window shown
    // again offscreen does not become active again).
    main->viewDidAppear();
    run(3200ms);
    EXPECT_EQ(shownTip(), OnboardingTip(OnboardingTip::Kind::Contacts));
    tips.close();
    main->viewDidAppear();
    run(3200ms);
    EXPECT_EQ(shownTip(), std::nullopt) << "both shown";
}

TEST_F(LeftSideBarFooterTest, NoTipIsOfferedForACellNeverMade)
{
    // The active window is there so that the lack of one cannot be the reason for no tip. The
    // footer's view is not placed in it, so no cell is made that a tip could point at. Neither tip
    // may be marked as shown, or it would be lost for a later appearance.
    QWidget window;
    window.resize(300, 200);
    showActive(&window);
    LSBFooterViewController footer(*stores);
    footer.viewDidAppear();
    run(3200ms);
    EXPECT_FALSE(TooltipViewController::popover().isShown());
    EXPECT_FALSE(OnboardingTip(OnboardingTip::Kind::Vuradadu).isShown());
    EXPECT_FALSE(OnboardingTip(OnboardingTip::Kind::Contacts).isShown());
}

} // namespace
} // namespace orvanta::test
