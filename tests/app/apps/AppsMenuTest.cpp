// The apps menu offscreen in a window over the state bus: its rows drawn with
// the sidebar's row cell, a reload only when the number of rows changes, and
// what a pick by mouse or keys announces.
#include "AppsFixture.h"

#include "apps/AppsMenuViewController.h"
#include "controls/ColorPalette.h"
#include "controls/ImageView.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "kit/NamedImage.h"
#include "rows/LeftSideBarTableCellView.h"

#include "support/QtPrinters.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace orvanta::test {
namespace {

// Each case drives one menu controller whose view sits in a bare 220 by 400 window, then reads
// back the state of its table and the picks the fixture recorded from the bus. showMenu() has to
// run first, since the menu holds no items before it; clickRow() and cellAt() then work on the
// laid-out table. takeChosenApps() empties the record as it reads it, so an expectation covers
// just what happened since the previous look. Two cases also ask the table's delegate directly,
// for answers no click in the window would bring out.
class AppsMenuTest : public AppsTest {
protected:
    void TearDown() override
    {
        // The view is a child of host, and a QWidget deletes its children, so the controller goes
        // while its view still exists. Both go before the base teardown clears the signed-in user.
        menu.reset();
        host.reset();
        AppsTest::TearDown();
    }
    // The menu's view in a window of the sidebar's width, as the sidebar
    // holds it.
    void showMenu()
    {
        host = std::make_unique<QWidget>();
        menu->view()->setParent(host.get());
        menu->view()->setGeometry(0, 0, 220, 400);
        host->resize(220, 400);
        showActive(host.get());
        run(50ms);
    }
    // Lays the table out first so that the row's cell is in place. Gives null when the view there
    // isn't a sidebar cell, so assert on the result before using it.
    LeftSideBarTableCellView *cellAt(int row)
    {
        menu->tableView()->layoutSubtreeIfNeeded();
        return dynamic_cast<LeftSideBarTableCellView *>(menu->tableView()->viewAt(0, row));
    }
    void clickRow(int row)
    {
        TableView *table = menu->tableView();
        // The row's rectangle is used as viewport coordinates. The run that follows makes four 16
        // ms steps (0, 16, 32, 48), so 64 ms pass on the clock.
        click(table->viewport(), table->rectOfRow(row).center());
        run(50ms);
    }

    std::unique_ptr<AppsMenuViewController> menu = std::make_unique<AppsMenuViewController>(*stores);
    std::unique_ptr<QWidget> host;
};

// Gives one fixed answer, so that a case can hold a delegate of each kind side by side.
class CompactRows : public AppsMenuViewControllerDelegate {
public:
    explicit CompactRows(bool compact)
        : m_compact(compact)
    {
    }
    bool usesCompactRows() override { return m_compact; }

private:
    bool m_compact;
};

TEST_F(AppsMenuTest, ItsRowsAreCampaignsThenTeamAnalyticsDrawnAsSidebarRows)
{
    EXPECT_TRUE(menu->items().empty()) << "items before the menu was ever filled";
    showMenu();

    TableView *table = menu->tableView();
    ASSERT_EQ(table->numberOfRows(), 2);
    struct Row {
        const char *title;
        const char *icon;
    };
    const Row rows[] = { { "Campaigns", "mailMergeIcon" }, { "Team Analytics", "AnalyticsIcon-Green" } };
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        LeftSideBarTableCellView *cell = cellAt(row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->title(), QLatin1String(rows[row].title));
        EXPECT_EQ(cell->mailboxTitle()->text(), QLatin1String(rows[row].title));
        EXPECT_EQ(cell->titleColor(), QColor(Qt::white));
        const QImage shown = cell->mailboxIcon()->image().toImage();
        // Two null images compare equal, so without this check a missing icon would pass the
        // comparison below.
        EXPECT_FALSE(shown.isNull());
        EXPECT_EQ(shown, kit::namedImage(QLatin1String(rows[row].icon)).toImage());
        EXPECT_TRUE(cell->mailboxIcon()->isVisible());
        EXPECT_EQ(cell->mailboxTitleLeadingConstraint(), 50.0);
        EXPECT_FALSE(cell->countLabel()->isVisible());
        EXPECT_EQ(table->rectOfRow(row).height(), 30);
        auto *rowView = dynamic_cast<TableRowView *>(table->rowViewAt(row));
        ASSERT_TRUE(rowView);
        EXPECT_EQ(rowView->selectedColor(), ColorPalette::slate());
        EXPECT_EQ(rowView->mouseoverColor(), ColorPalette::translucentSlate());
        EXPECT_EQ(rowView->defaultBackgroundColor(), QColor(Qt::transparent));
    }
    // The selection made as the menu loaded marks Campaigns and announces
    // nothing.
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 0 });
    EXPECT_TRUE(takeChosenApps().empty());
}

TEST_F(AppsMenuTest, FillingItAgainReloadsNothing)
{
    showMenu();
    // Moves the selection off row 0, where loading puts it, so that a reload falling back to the
    // first row would show. The pick's own announcement is then thrown away.
    clickRow(1);
    takeChosenApps();
    TableView *table = menu->tableView();
    // A QPointer turns null when its widget is deleted, so a row made anew can't pass for the old
    // one by landing at the same address.
    const QPointer<KitRowView> first = table->rowViewAt(0);
    const QPointer<QWidget> cell = cellAt(1);
    ASSERT_TRUE(first && cell);

    menu->updateItems();
    run(50ms);
    EXPECT_EQ(table->rowViewAt(0), first.data()) << "the rows were made again";
    EXPECT_EQ(cellAt(1), cell.data());
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 1 });
    EXPECT_TRUE(takeChosenApps().empty());

    // Another number of items does reload.
    menu->setItems({ AppsMenuItem::teamAnalytics });
    run(50ms);
    // Two items became one, so row 0, Campaigns until now, has to be drawn again as Team
    // Analytics.
    EXPECT_EQ(table->numberOfRows(), 1);
    ASSERT_TRUE(cellAt(0));
    EXPECT_EQ(cellAt(0)->title(), QStringLiteral("Team Analytics"));
}

TEST_F(AppsMenuTest, APickByMouseOrKeysAnnouncesItsAppEveryTime)
{
    showMenu();
    clickRow(1);
    EXPECT_EQ(takeChosenApps(), std::vector<AppsMenuItem> { AppsMenuItem::teamAnalytics });
    clickRow(0);
    EXPECT_EQ(takeChosenApps(), std::vector<AppsMenuItem> { AppsMenuItem::campaigns });
    // The row chosen already is announced again, once: the panel may have
    // moved on.
    clickRow(0);
    EXPECT_EQ(takeChosenApps(), std::vector<AppsMenuItem> { AppsMenuItem::campaigns });
    EXPECT_EQ(menu->tableView()->selectedRowIndexes(), std::set<int> { 0 });

    menu->tableView()->setFocus();
    pressKey(menu->tableView(), Key::down);
    run(50ms);
    EXPECT_EQ(takeChosenApps(), std::vector<AppsMenuItem> { AppsMenuItem::teamAnalytics });
    EXPECT_EQ(menu->tableView()->selectedRowIndexes(), std::set<int> { 1 });
    // Nothing lies below the last row.
    pressKey(menu->tableView(), Key::down);
    // Row 1 stays selected, yet nothing is announced: a key that moves nowhere differs from a
    // click on the selected row.
    run(50ms);
    EXPECT_TRUE(takeChosenApps().empty());

    // Below the rows there is nothing to pick.
    click(menu->tableView()->viewport(), QPoint(100, 300));
    // Two rows of 30 end at y = 60, so a click at y = 300 lands in the empty part of the table.
    run(50ms);
    EXPECT_TRUE(takeChosenApps().empty());
}

TEST_F(AppsMenuTest, ARowOutsideTheItemsIsRefusedAndAnnouncesNothing)
{
    showMenu();
    TableView *table = menu->tableView();
    // One before the first row, the first past the last, and one far beyond.
    for (int row : { -1, 2, 1000 }) {
        EXPECT_EQ(table->delegate()->shouldSelectRow(table, row), std::optional<bool>(false)) << row;
        EXPECT_EQ(table->delegate()->viewFor(table, 0, row), nullptr) << row;
    }
    EXPECT_TRUE(takeChosenApps().empty());
    // The announcement comes from this question itself, with no change of selection, which is how
    // a click on the selected row can announce again.
    EXPECT_EQ(table->delegate()->shouldSelectRow(table, 1), std::optional<bool>(true));
    EXPECT_EQ(takeChosenApps(), std::vector<AppsMenuItem> { AppsMenuItem::teamAnalytics });
}

TEST_F(AppsMenuTest, RowsAreTallOnlyForADelegateThatAsksForFullRows)
{
    showMenu();
    TableView *table = menu->tableView();
    CompactRows compact(true);
    CompactRows full(false);
    struct Case {
        AppsMenuViewControllerDelegate *delegate;
        int height;
    };
    for (const Case &c : { Case { nullptr, 30 }, Case { &compact, 30 }, Case { &full, 50 } }) {
        menu->setDelegate(c.delegate);
        EXPECT_EQ(table->delegate()->heightOfRow(table, 0), std::optional<double>(c.height));
    }
    // The delegates are locals of this case while the menu lives on until TearDown(), so the menu
    // must let go of them here.
    menu->setDelegate(nullptr);
}

} // namespace
} // namespace orvanta::test
