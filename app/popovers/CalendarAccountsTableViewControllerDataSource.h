#pragma once

#include "popovers/PopoverTableViewController.h"

#include "Calendar/CalendarBackend.h"

#include <vector>

namespace orvanta {

class CalendarStore;

// Fills the calendar chooser's table with the user's calendars, one
// CalendarAccountTableCellView each in the order given, its box on while the
// store shows the calendar's events. A click on a row reports the row to the
// delegate first, then flips that row's box at once; the list stays open and
// the table keeps no selection. It serves a table it does not own, becoming
// its data source and delegate (and reloading it) when made. Main thread only.
class CalendarAccountsTableViewControllerDataSource final : public PopoverTableViewControllerDataSourceProtocol {
public:
    static constexpr double rowHeight = 20.0;
    static constexpr int maxRows = 15;

    CalendarAccountsTableViewControllerDataSource(KitTableView *tableView, std::vector<LocalCalendar> items,
        PopoverTableViewControllerDelegate *delegate, CalendarStore &store);
    ~CalendarAccountsTableViewControllerDataSource() override;

    const std::vector<LocalCalendar> &items() const { return m_items; }
    void setItems(std::vector<LocalCalendar> items) { m_items = std::move(items); }
    PopoverTableViewControllerDelegate *delegate() const { return m_delegate; }
    KitTableView *tableView() const { return m_table; }

    // min(items, 15) × (20 + 2.5), no margin.
    double height() const override;

    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    // Reports a row of 0 or more, then flips its box; always false.
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

private:
    std::vector<LocalCalendar> m_items;
    PopoverTableViewControllerDelegate *m_delegate = nullptr;
    CalendarStore &m_store;
    QPointer<KitTableView> m_table;
};

} // namespace orvanta
