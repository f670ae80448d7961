/*
 * Runs a table over a ListSource in a focused window and checks how rows get selected: by code,
 * keys, clicks and typing. The source is both data source and delegate and records the rows it is
 * asked about, which tells a silent selection from one put to the delegate. Keys that the table
 * does not use end up in the window's keysPassedOn or, as commands, in the HotkeyStore. Tests that
 * change the row count or heights call reloadData() before they go on.
 */
#include "TableFixture.h"

#include "state/HotkeyStore.h"
#include "support/SignIn.h"
#include "support/Wait.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include "Observables/DisposeBag.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QScrollBar>
#include <QTest>

namespace orvanta::test {
namespace {

using Kind = HotkeyStoreAction::Kind;

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        showActive(&window);
        window.table->reloadData();
        window.table->setFocus();
    }
    // The point is in content coordinates and matches the viewport only while the table is not
    // scrolled.
    QPoint centreOfRow(int row) const { return window.table->rectOfRow(row).center(); }

    TableWindow window;
    // Copied from window, which therefore has to be declared first.
    TableView *table = window.table;
};

TEST_F(TableViewTest, NextAndPreviousRow)
{
    // The returned value is the row aimed at, not proof of a selection. Next from row 4 of 5
    // returns 5 and row 4 stays selected; previous with nothing selected returns -2; next in an
    // empty table returns 0 and selects nothing.
    const struct {
        int rows;
        int selected;
        bool next;
        int returned;
        int selectedAfter;
    } cases[] = {
        { 5, 2, true, 3, 3 },
        { 5, 4, true, 5, 4 },
        { 5, 0, false, -1, 0 },
        { 5, 3, false, 2, 2 },
        { 5, -1, true, 0, 0 },
        { 5, -1, false, -2, -1 },
        { 0, -1, true, 0, -1 },
        { 0, -1, false, -2, -1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.selected << (c.next ? " next" : " previous"));
        window.source.rows = c.rows;
        table->reloadData();
        // Cases with -1 need an empty selection, so nothing may carry over from the case before.
        table->deselectAll();
        if (c.selected >= 0)
            table->selectRow(c.selected, false);
        EXPECT_EQ(c.next ? table->selectNextRow() : table->selectPreviousRow(), c.returned);
        EXPECT_EQ(table->selectedRow(), c.selectedAfter);
    }
}

TEST_F(TableViewTest, SelectingByCodeAndTheDelegate)
{
    // With false as the second argument, the delegate is not consulted as long as it does not
    // decide selection.
    table->selectRow(1, false);
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_TRUE(window.source.asked.empty());

    window.source.answer = false; // the answer changes nothing here
    table->selectRow(3, true);
    EXPECT_EQ(table->selectedRow(), 3);
    EXPECT_EQ(window.source.asked, std::vector<int> { 3 });

    // Rows outside the table are not selected.
    table->selectRow(5, true);
    table->selectRow(-1, true);
    EXPECT_EQ(table->selectedRow(), 3);

    // A delegate that decides selection is asked, and its no holds.
    window.source.decides = true;
    window.source.asked.clear();
    // Even with false the delegate is now asked, since decidesSelection() returns true.
    table->selectRow(0, false);
    EXPECT_EQ(window.source.asked, std::vector<int> { 0 });
    EXPECT_EQ(table->selectedRow(), 3);
    window.source.answer = true;
    table->selectRow(0, false);
    EXPECT_EQ(table->selectedRow(), 0);
}

TEST_F(TableViewTest, KeysRouteToSelectionParentBusOrTable)
{
    signIn(R"({"id":"u1","email":"ada@example.com","preferences":{"hotkeys":"default"}})");
    table->setAllowsMultipleSelection(true);
    std::vector<Kind> commands;
    DisposeBag bag;
    // The bag is declared after commands, so it is destroyed before the vector that the callback
    // writes to.
    bag.insert(HotkeyStore::sharedInstance().subscribe(
        [&](const HotkeyStoreAction &action) { commands.push_back(action.kind()); }));

    table->selectRow(2, false);
    pressKey(table, Key::j);
    EXPECT_EQ(table->selectedRow(), 3);
    pressKey(table, Key::k);
    pressKey(table, Key::k);
    EXPECT_EQ(table->selectedRow(), 1);
    // Shift extends the selection from row 1 to row 2; selectedRow() then gives 2, the row reached
    // last.
    pressKey(table, Key::j, { KeyModifier::shift });
    EXPECT_EQ(table->selectedRowIndexes(), (std::set<int> { 1, 2 }));
    // Ctrl+K is no navigation key, and bound to nothing: the table passes it
    // on.
    pressKey(table, Key::k, { KeyModifier::command });
    EXPECT_EQ(table->selectedRow(), 2);
    pressKey(table, Key::up); // bound to nothing: the table's own
    EXPECT_EQ(table->selectedRow(), 1);

    // Backspace goes to the parent, never the bus, though the scheme binds it.
    pressKey(table, Key::delete_);
    // Only these two keys reached the window, so J, K and Up were used up by the table.
    EXPECT_EQ(window.keysPassedOn, (std::vector<int> { Qt::Key_K, Qt::Key_Backspace }));

    pressKey(table, Key::return_);
    pressKey(table, Key::escape);
    EXPECT_TRUE(commands.empty()); // delivered later
    // Return and Escape go to the store, which delivers them later, so the test has to wait for
    // both.
    ASSERT_TRUE(waitFor([&] { return commands.size() == 2; }));
    EXPECT_EQ(commands, (std::vector<Kind> { Kind::archiveThread, Kind::discard }));
    EXPECT_EQ(table->selectedRow(), 1);
}

TEST_F(TableViewTest, ClicksOnTheSelectedRowAreReportedAgain)
{
    click(table->viewport(), centreOfRow(1));
    EXPECT_EQ(table->selectedRow(), 1);
    EXPECT_EQ(window.source.asked, std::vector<int> { 1 });
    click(table->viewport(), centreOfRow(1));
    // The second click adds two entries, not one, so a delegate must cope with repeated calls for
    // the same row.
    EXPECT_EQ(window.source.asked, (std::vector<int> { 1, 1, 1 }));

    // Below the last row, nothing selected: no row is reported.
    table->deselectAll();
    window.source.asked.clear();
    // Two pixels above the bottom edge lies below the five rows.
    click(table->viewport(), QPoint(10, table->viewport()->height() - 2));
    EXPECT_TRUE(window.source.asked.empty());
    EXPECT_EQ(table->selectedRow(), -1);
}

// The delegate hears of rows about to be selected: a Ctrl+click that takes a
// row out of the selection asks nothing (a list that reports each row asked
// for would report the row just deselected).
TEST_F(TableViewTest, ACtrlClickOnASelectedRowDeselectsItWithoutAskingTheDelegate)
{
    table->setAllowsMultipleSelection(true);
    click(table->viewport(), centreOfRow(1));
    // Adding a row asks about the new row only, not about row 1, which is already selected.
    click(table->viewport(), centreOfRow(3), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(table->selectedRowIndexes(), (std::set<int> { 1, 3 }));
    EXPECT_EQ(window.source.asked, (std::vector<int> { 1, 3 }));

    window.source.asked.clear();
    click(table->viewport(), centreOfRow(3), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 1 });
    click(table->viewport(), centreOfRow(1), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(table->selectedRowIndexes().empty());
    EXPECT_TRUE(window.source.asked.empty());

    // Without empty selections the last row stays.
    table->setAllowsEmptySelection(false);
    // A plain click first makes row 2 the only selected row, the one that the Ctrl+click below may
    // not remove.
    click(table->viewport(), centreOfRow(2));
    window.source.asked.clear();
    click(table->viewport(), centreOfRow(2), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(table->selectedRowIndexes(), std::set<int> { 2 });
    EXPECT_TRUE(window.source.asked.empty());
}

TEST_F(TableViewTest, TypeSelectFindsTheRow)
{
    // Thirty rows make "Row 2" a prefix of rows 20 to 29 too, yet typing it must pick row 2. Case
    // is ignored.
    window.source.rows = 30;
    table->reloadData();
    QTest::keyClicks(table, QStringLiteral("row 2"));
    EXPECT_EQ(table->selectedRow(), 2);
    // Typed right after, the 5 joins the pending text to make "row 25" instead of starting a new
    // search.
    QTest::keyClicks(table, QStringLiteral("5"));
    EXPECT_EQ(table->selectedRow(), 25);
}

TEST_F(TableViewTest, HundredThousandRowsNavigate)
{
    window.source.rows = 100000;
    // Heights run from 18 to 24, so a row's position cannot be found by multiplying its number by
    // one height.
    window.source.height = [](int row) { return 18.0 + row % 7; };
    table->reloadData();
    table->selectRow(99998, false);
    EXPECT_EQ(table->selectNextRow(), 99999);
    // One past the last row is returned, while row 99999 stays selected.
    EXPECT_EQ(table->selectNextRow(), 100000);
    EXPECT_EQ(table->selectedRow(), 99999);
    table->scrollRowToVisible(99999);
    EXPECT_NE(table->rowViewAt(99999), nullptr);
    // About 14 rows of the smallest height fill the 240 pixels, so a limit of 40 new cells shows
    // that cells are made for rows near the view and reused, not made for every row.
    EXPECT_LT(window.source.cellsMade, 40);
    const QRect last = table->rectOfRow(99999);
    // rectOfRow() gives content coordinates and rowAt() takes viewport ones, so the scroll offset
    // has to be subtracted.
    EXPECT_EQ(table->rowAt(QPoint(5, last.top() - table->verticalScrollBar()->value())), 99999);
}

} // namespace
} // namespace orvanta::test
