#pragma once

#include "popovers/PopoverTableViewController.h"

#include "Base/Network/PlaceSearch.h"

#include <vector>

namespace orvanta {

// Fills the location list's table with the places of the latest search, a
// LocationTableCellView each, in the search's order, and reports a chosen
// row. It serves a table it does not own, becoming its data source and
// delegate (and reloading it) when made. A row is chosen by a click or by
// shouldSelectRow() from the location field: the delegate hears the row,
// then is asked to dismiss; the table keeps no selection. Main thread only.
class LocationsTableViewControllerDataSource final : public PopoverTableViewControllerDataSourceProtocol {
public:
    static constexpr double rowHeight = 45.0;
    static constexpr int maxRows = 5;

    LocationsTableViewControllerDataSource(
        KitTableView *tableView, std::vector<Place> items, PopoverTableViewControllerDelegate *delegate);
    ~LocationsTableViewControllerDataSource() override;

    // The row whose name shows in the accent colour; 0 when made.
    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index) { m_selectedIndex = index; }
    const std::vector<Place> &items() const { return m_items; }
    // Takes the places; the table shows them at its next reload.
    void setItems(std::vector<Place> items) { m_items = std::move(items); }
    PopoverTableViewControllerDelegate *delegate() const { return m_delegate; }
    KitTableView *tableView() const { return m_table; }

    // min(items, 5) × (45 + 2.5), no margin.
    double height() const override;

    int numberOfRows(KitTableView *table) override;
    QWidget *viewFor(KitTableView *table, int column, int row) override;
    KitRowView *rowViewForRow(KitTableView *table, int row) override;
    std::optional<double> heightOfRow(KitTableView *table, int row) override;
    // Reports a row of 0 or more and asks to dismiss; always false.
    std::optional<bool> shouldSelectRow(KitTableView *table, int row) override;

private:
    int m_selectedIndex = 0;
    std::vector<Place> m_items;
    PopoverTableViewControllerDelegate *m_delegate = nullptr;
    QPointer<KitTableView> m_table;
};

} // namespace orvanta
