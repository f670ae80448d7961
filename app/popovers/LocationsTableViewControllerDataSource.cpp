/*
 * Serves a list of places to a table and turns a chosen row into delegate calls. The constructor
 * hooks the object into the table, whose questions about rows, cells and heights are then answered
 * from m_items and two constants. The table is held through a QPointer, so the destructor can tell
 * whether there is still a table to unhook from.
 */
#include "popovers/LocationsTableViewControllerDataSource.h"

#include "controls/ColorPalette.h"
#include "controls/TableRowView.h"
#include "popovers/LocationTableCellView.h"

#include <algorithm>

namespace orvanta {

LocationsTableViewControllerDataSource::LocationsTableViewControllerDataSource(
    KitTableView *tableView, std::vector<Place> items, PopoverTableViewControllerDelegate *delegate)
    : m_items(std::move(items))
    , m_delegate(delegate)
    , m_table(tableView)
{
    if (!m_table)
        return;
    m_table->setDelegate(this);
    m_table->setDataSource(this);
    m_table->reloadData();
}

LocationsTableViewControllerDataSource::~LocationsTableViewControllerDataSource()
{
    if (!m_table)
        return;
    // Removes only its own registration. When showLocations() replaces a source, the new one
    // registers before the old one is destroyed, so clearing without this test would cut off the
    // successor.
    if (m_table->delegate() == static_cast<TableDelegate *>(this))
        m_table->setDelegate(nullptr);
    if (m_table->dataSource() == static_cast<TableDataSource *>(this))
        m_table->setDataSource(nullptr);
}

double LocationsTableViewControllerDataSource::height() const
{
    // Rows past maxRows add no height: 3 places give 3 × 47.5 = 142.5, 8 places give 5 × 47.5 =
    // 237.5.
    return double(std::min<std::size_t>(m_items.size(), maxRows)) * (rowHeight + 2.5);
}

int LocationsTableViewControllerDataSource::numberOfRows(KitTableView *)
{
    return int(m_items.size());
}

QWidget *LocationsTableViewControllerDataSource::viewFor(KitTableView *table, int, int row)
{
    if (row < 0 || row >= int(m_items.size()))
        return nullptr;
    auto *cell = dynamic_cast<LocationTableCellView *>(table->makeView(LocationTableCellView::identifier()));
    if (!cell)
        cell = new LocationTableCellView;
    const Place &place = m_items[std::size_t(row)];
    cell->configure(place.name, place.displayName, row == m_selectedIndex);
    return cell;
}

KitRowView *LocationsTableViewControllerDataSource::rowViewForRow(KitTableView *table, int row)
{
    return new TableRowView(row, table, ColorPalette::mist(), ColorPalette::translucentMist());
}

std::optional<double> LocationsTableViewControllerDataSource::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

std::optional<bool> LocationsTableViewControllerDataSource::shouldSelectRow(KitTableView *, int row)
{
    if (row >= 0 && m_delegate) {
        // The delegate may close the list (and so this) in either call.
        PopoverTableViewControllerDelegate *delegate = m_delegate;
        delegate->popoverTableViewControllerIndexSelected(row);
        delegate->popoverTableViewControllerShouldDismiss();
    }
    // Refuses the table's own selection. No member is read here, because the calls above may have
    // destroyed this object.
    return false;
}

} // namespace orvanta
