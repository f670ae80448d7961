// The location list offscreen: its height for the places found, each place
// as its name over its address, and a chosen row reported, then dismissed,
// with no selection kept.
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "kit/PopoverWindowController.h"
#include "popovers/LocationTableCellView.h"
#include "popovers/LocationsTableViewControllerDataSource.h"
#include "popovers/PopoverTableViewController.h"

#include "support/QtPrinters.h"
#include "support/VirtualClock.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QScrollBar>

#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Writes both callbacks into one list, so a test can check their order as well as their number.
struct PlaceChoices : PopoverTableViewControllerDelegate {
    void popoverTableViewControllerIndexSelected(int index) override
    {
        events << QStringLiteral("picked %1").arg(index);
    }
    void popoverTableViewControllerShouldDismiss() override { events << QStringLiteral("dismiss"); }
    QStringList events;
};

// Names and addresses carry the index, so a row can be recognised by its text: place 7 is "Place
// 7" at "7 Quay Road, Porthaven".
std::vector<Place> placesNamed(int count)
{
    std::vector<Place> places;
    for (int i = 0; i < count; ++i)
        places.push_back(
            { QStringLiteral("Place %1").arg(i), QStringLiteral("%1 Quay Road, Porthaven").arg(i), 50, -5 });
    return places;
}

class PlaceListTest : public ::testing::Test {
protected:
    // The field gets the focus before a list opens, so that a test can tell whether the list took
    // it away.
    void SetUp() override
    {
        window.resize(600, 500);
        anchor = new QLineEdit(&window);
        anchor->setGeometry(30, 20, 320, 28);
        showActive(&window);
        anchor->setFocus(Qt::OtherFocusReason);
    }
    // Thirty frames of 16 ms, 480 ms of virtual time, for the popover to open and lay out.
    void settle()
    {
        for (int frame = 0; frame < 30; ++frame) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
    }
    // Every call uses the fixture's one popover, so a second call in a test replaces the list
    // shown before. The list is returned after settling, ready to be measured and clicked.
    PopoverTableViewController *showPlaces(const std::vector<Place> &places)
    {
        auto *list = new PopoverTableViewController;
        list->showLocations(places, -1, &choices, anchor, &popover, &window);
        settle();
        return list;
    }
    // Gives null if the list works with another kind of data source.
    static LocationsTableViewControllerDataSource *source(PopoverTableViewController *list)
    {
        return dynamic_cast<LocationsTableViewControllerDataSource *>(list->dataSourceDelegate());
    }

    VirtualClock &clock = VirtualClock::install();
    QWidget window;
    QLineEdit *anchor = nullptr;
    PlaceChoices choices;
    // Declared last and so destroyed first, while the window and the delegate it was shown with
    // still exist.
    PopoverWindowController popover;
};

TEST_F(PlaceListTest, ItIsAtMostFiveRowsOf47AndAHalfHigh)
{
    QWidget scratch;
    KitTableView table(&scratch);
    const struct {
        int places;
        // Five rows of 47.5 make 237.5, and eight places give the same height; the rest is reached
        // by scrolling.
        double height;
    } cases[] = { { 0, 0 }, { 1, 47.5 }, { 5, 237.5 }, { 8, 237.5 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.places);
        // Constructing the data source is enough to fill the table: its row count is checked with
        // no reload in between.
        LocationsTableViewControllerDataSource listed(&table, placesNamed(c.places), &choices);
        EXPECT_EQ(listed.height(), c.height);
        EXPECT_EQ(table.numberOfRows(), c.places);
        // The index is 0 even for an empty list, so it must not be taken as proof that a row
        // exists.
        EXPECT_EQ(listed.selectedIndex(), 0);
    }
    // Emptied and reloaded: no rows, no height.
    LocationsTableViewControllerDataSource listed(&table, placesNamed(3), &choices);
    // New items reach the table through the reload that follows, so the two calls belong together
    // in this order.
    listed.setItems({});
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 0);
    EXPECT_EQ(listed.height(), 0);
}

TEST_F(PlaceListTest, EightPlacesShowUnderTheFieldAsWideAsItAndScrollThroughAll)
{
    PopoverTableViewController *list = showPlaces(placesNamed(8));
    ASSERT_TRUE(popover.isShown());
    // The frame has whole pixels, so 237.5 is rounded up to 238, as 47.5 becomes 48 for the single
    // place below.
    EXPECT_EQ(popover.frame().height(), 238);
    EXPECT_EQ(popover.frame().width(), anchor->width());
    EXPECT_EQ(popover.frame().left(), anchor->x());
    EXPECT_GT(popover.frame().top(), anchor->geometry().bottom());
    // The field keeps the keys.
    EXPECT_TRUE(anchor->hasFocus());
    KitTableView *table = list->tableView();
    EXPECT_GT(table->verticalScrollBar()->maximum(), 0);
    // Only five rows fit, so the last one is scrolled into view before its cell is asked for.
    table->scrollRowToVisible(7);
    auto *last = dynamic_cast<LocationTableCellView *>(table->viewAt(0, 7));
    ASSERT_TRUE(last);
    // Reads the whole text, which does not depend on how much of it the label has room to draw.
    EXPECT_EQ(last->nameTextField()->fullText(), "Place 7");
    saveScreenshot(&window, QStringLiteral("calendar-place-list"));

    PopoverTableViewController *one = showPlaces(placesNamed(1));
    EXPECT_EQ(popover.frame().height(), 48);
    EXPECT_EQ(one->tableView()->numberOfRows(), 1);
}

TEST_F(PlaceListTest, EachRowIsTheNameOverTheAddressAMissingOneAnEmptyLine)
{
    // The second place has no name and the third no address. Each cell must still have both
    // labels, an empty text in the one that is missing, and the address below the name.
    std::vector<Place> places { { "Quay Hall", "Quay Hall, 2 Quay Road", 50, -5 }, { "", "3 Quay Road", 50, -5 },
        { "Quay Steps", "", 50, -5 } };
    PopoverTableViewController *list = showPlaces(places);
    KitTableView *table = list->tableView();
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        auto *cell = dynamic_cast<LocationTableCellView *>(table->viewAt(0, row));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->nameTextField()->fullText(), places[size_t(row)].name);
        EXPECT_EQ(cell->addressTextField()->fullText(), places[size_t(row)].displayName);
        EXPECT_GT(cell->addressTextField()->geometry().top(), cell->nameTextField()->geometry().top());
        // The first row's name in the accent colour, the others' #4a4a4a.
        EXPECT_EQ(cell->nameTextField()->palette().color(QPalette::WindowText),
            row == 0 ? ColorPalette::blue() : colorWithRgba(u"#4a4a4a"));
        EXPECT_EQ(cell->addressTextField()->palette().color(QPalette::WindowText), ColorPalette::gray());
    }
}

TEST_F(PlaceListTest, AClickOnTheThirdRowReportsTwoThenAsksToDismissAndKeepsNoSelection)
{
    PopoverTableViewController *list = showPlaces(placesNamed(4));
    KitTableView *table = list->tableView();
    click(table->viewport(), table->rectOfRow(2).center());
    // The pick must come before the request to dismiss. Rows count from zero, so the third one is
    // reported as 2.
    EXPECT_EQ(choices.events, QStringList({ "picked 2", "dismiss" }));
    // With no selection left behind, the table does not go on marking the row that was picked.
    EXPECT_TRUE(table->selectedRowIndexes().empty());

    // Row −1, the table's "no row", reports nothing and selects nothing.
    choices.events.clear();
    // Asks the data source directly, since a click cannot name row -1; the refusal must come
    // before any callback to the delegate.
    EXPECT_EQ(source(list)->shouldSelectRow(table, -1), false);
    EXPECT_TRUE(choices.events.isEmpty());
}

} // namespace
} // namespace orvanta::test
