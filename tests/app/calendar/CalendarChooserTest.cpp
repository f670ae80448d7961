// The calendar chooser over a real popover list in a key window and the
// calendar store's switches in a real key-value store: the panel's height,
// the boxes, and a click that reports its row before the box flips, leaving
// the panel open and no row selected.
#include "CalendarPopoverFixture.h"

#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "popovers/CalendarAccountTableCellView.h"
#include "popovers/CalendarAccountsTableViewControllerDataSource.h"
#include "popovers/PopoverTableViewController.h"

#include <QCheckBox>
#include <QScrollBar>

using namespace std::chrono_literals;

namespace orvanta::test {
namespace {

// Keeps the reported rows in click order in picked, with a matching entry for each in
// checkedWhenReported, so the two vectors can be compared index by index.
struct ChooserRecorder final : PopoverTableViewControllerDelegate {
    void popoverTableViewControllerIndexSelected(int index) override
    {
        picked.push_back(index);
        // What the box showed when the row was reported.
        auto *cell = table ? dynamic_cast<CalendarAccountTableCellView *>(table->viewAt(0, index)) : nullptr;
        // A missing table or a row without a cell is recorded as false, just like an unticked box,
        // so only a true entry proves that the cell was found.
        checkedWhenReported.push_back(cell && cell->calendarAccountButton()->isChecked());
    }
    void popoverTableViewControllerShouldDismiss() override { ++dismissals; }
    // Not owned; showList points it at the new list's table before the list is shown, so that a
    // report can find its row.
    KitTableView *table = nullptr;
    std::vector<int> picked;
    std::vector<bool> checkedWhenReported;
    int dismissals = 0;
};

class CalendarChooserTest : public CalendarPopoverFixture {
protected:
    // Calendar i gets the id chooser-i and the title "Calendar i"; even ones are #2e8b57 and odd
    // ones darkorange, which the swatch checks rely on.
    std::vector<LocalCalendar> calendars(int count) const
    {
        std::vector<LocalCalendar> made;
        for (int i = 0; i < count; ++i)
            made.push_back({ QStringLiteral("chooser-%1").arg(i), QStringLiteral("Calendar %1").arg(i),
                QStringLiteral("Work"), i % 2 ? QStringLiteral("darkorange") : QStringLiteral("#2e8b57") });
        return made;
    }
    // The 300 ms of virtual time let the pop-over finish showing before the caller looks at it.
    PopoverTableViewController *showList(const std::vector<LocalCalendar> &items)
    {
        auto *list = new PopoverTableViewController;
        recorder.table = list->tableView();
        list->showCalendars(items, 0, &recorder, &anchor, &popover, &window, store);
        run(300ms);
        return list;
    }
    // Null when the row has no view or one of another type, so assert on it before using the
    // result.
    static CalendarAccountTableCellView *cell(PopoverTableViewController *list, int row)
    {
        return dynamic_cast<CalendarAccountTableCellView *>(list->tableView()->viewAt(0, row));
    }

    QWidget anchorHost { &window };
    QWidget &anchor = anchorHost;
    PopoverWindowController popover;
    // Hides the fixture's own recorder of the same name, which listens to a different delegate
    // interface.
    ChooserRecorder recorder;
};

// Three rows give 67.5, so a row is 22.5 high; fifteen make 337.5, the height that both 20 and 30
// rows stop at, although 20 rows would need 450.
TEST_F(CalendarChooserTest, ThePanelIsAsHighAsFifteenRowsAtMostAndScrollsBeyond)
{
    anchor.setGeometry(20, 20, 80, 24);
    const struct {
        int count;
        double height;
        bool scrolls;
    } cases[] = { { 3, 67.5, false }, { 20, 337.5, true }, { 30, 337.5, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        PopoverTableViewController *list = showList(calendars(c.count));
        auto *source = dynamic_cast<CalendarAccountsTableViewControllerDataSource *>(list->dataSourceDelegate());
        ASSERT_TRUE(source);
        EXPECT_DOUBLE_EQ(source->height(), c.height);
        ASSERT_TRUE(popover.isShown());
        // The frame has whole pixels, so a half is rounded up: 67.5 becomes 68 and 337.5 becomes
        // 338.
        EXPECT_EQ(popover.frame().height(), int(std::ceil(c.height)));
        EXPECT_EQ(list->tableView()->numberOfRows(), c.count);
        // A scroll bar's maximum stays 0 while all its content fits.
        EXPECT_EQ(list->tableView()->verticalScrollBar()->maximum() > 0, c.scrolls);
        EXPECT_TRUE(window.rect().contains(popover.frame()));
        // The same pop-over serves each case, so it must be closed before the next list is shown
        // in it.
        popover.closeNow();
    }
    // Built directly, because an empty list never gets a shown panel to ask; the test deletes it
    // itself.
    auto *empty = new CalendarAccountsTableViewControllerDataSource(nullptr, {}, &recorder, store);
    EXPECT_EQ(empty->height(), 0);
    delete empty;
    showList({});
    EXPECT_FALSE(popover.isShown());
}

TEST_F(CalendarChooserTest, RowsShowTheSwatchTitleAndSwitchAndAClickFlipsItAfterReporting)
{
    anchor.setGeometry(20, 20, 80, 24);
    std::vector<LocalCalendar> items = calendars(3);
    // The second one seen and hidden before; the others never switched.
    ASSERT_TRUE(store.displayStatus(items[1]));
    // The call takes no value: it turns the status just checked as true to false.
    store.setDisplayStatus(items[1]);
    PopoverTableViewController *list = showList(items);
    ASSERT_TRUE(cell(list, 2));
    EXPECT_EQ(cell(list, 0)->textField()->fullText(), "Calendar 0");
    EXPECT_EQ(cell(list, 0)->colorView()->backgroundColor(), QColor("#2e8b57"));
    EXPECT_EQ(cell(list, 1)->colorView()->backgroundColor(), QColor("darkorange"));
    const bool shown[] = { true, false, true };
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(cell(list, row)->calendarAccountButton()->isChecked(), shown[row]) << row;

    KitTableView *table = list->tableView();
    click(table->viewport(), table->rectOfRow(0).center());
    click(table->viewport(), table->rectOfRow(1).center());
    EXPECT_EQ(recorder.picked, (std::vector<int> { 0, 1 }));
    // These are the states from before each click, and the two checks below expect their
    // opposites; a flip ahead of the report would give false, true here.
    EXPECT_EQ(recorder.checkedWhenReported, (std::vector<bool> { true, false }));
    EXPECT_FALSE(cell(list, 0)->calendarAccountButton()->isChecked());
    EXPECT_TRUE(cell(list, 1)->calendarAccountButton()->isChecked());
    EXPECT_TRUE(table->selectedRowIndexes().empty());
    EXPECT_EQ(recorder.dismissals, 0);
    // Gives a delayed close time to happen, so the last check covers more than the moment of the
    // click.
    run(400ms);
    EXPECT_TRUE(popover.isShown());
}

} // namespace
} // namespace orvanta::test
