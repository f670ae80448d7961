/*
 * Feeds a list of calendars to a table and turns row clicks into reports to a delegate. The
 * constructor takes on both table roles and the destructor gives them up, with a guarded pointer
 * covering a table that dies first. The calendars are held here, but whether a box is on is asked
 * of the store each time its cell is filled, so the store must outlive this object.
 */
#include "popovers/CalendarAccountsTableViewControllerDataSource.h"

#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/TableRowView.h"
#include "popovers/CalendarAccountTableCellView.h"

#include "Calendar/CalendarStore.h"

#include <QCheckBox>
#include <QPointer>

#include <algorithm>

namespace orvanta {

CalendarAccountsTableViewControllerDataSource::CalendarAccountsTableViewControllerDataSource(KitTableView *tableView,
    std::vector<LocalCalendar> items, PopoverTableViewControllerDelegate *delegate, CalendarStore &store)
    : m_items(std::move(items))
    , m_delegate(delegate)
    , m_store(store)
    , m_table(tableView)
{
    if (!m_table)
        return;
    m_table->setDelegate(this);
    m_table->setDataSource(this);
    // Comes after both roles are set, since the reload may ask for rows and cells at once.
    m_table->reloadData();
}

CalendarAccountsTableViewControllerDataSource::~CalendarAccountsTableViewControllerDataSource()
{
    if (!m_table)
        return;
    // Another object may have taken the table over since, so each role is cleared only while it is
    // still held by this one.
    if (m_table->delegate() == static_cast<TableDelegate *>(this))
        m_table->setDelegate(nullptr);
    if (m_table->dataSource() == static_cast<TableDataSource *>(this))
        m_table->setDataSource(nullptr);
}

double CalendarAccountsTableViewControllerDataSource::height() const
{
    // Three calendars give 3 × 22.5 = 67.5; twenty are capped at 15 rows, giving 337.5.
    return double(std::min<std::size_t>(m_items.size(), maxRows)) * (rowHeight + 2.5);
}

int CalendarAccountsTableViewControllerDataSource::numberOfRows(KitTableView *)
{
    return int(m_items.size());
}

QWidget *CalendarAccountsTableViewControllerDataSource::viewFor(KitTableView *table, int, int row)
{
    if (row < 0 || row >= int(m_items.size()))
        return nullptr;
    auto *cell
        = dynamic_cast<CalendarAccountTableCellView *>(table->makeView(CalendarAccountTableCellView::identifier()));
    // A cell made here gets the identifier asked for above from its own constructor.
    if (!cell)
        cell = new CalendarAccountTableCellView;
    const LocalCalendar &calendar = m_items[std::size_t(row)];
    // Full strength: the grid draws the same colour pale.
    QColor colour(calendar.color);
    if (!colour.isValid())
        colour = ColorPalette::gray();
    colour.setAlphaF(1.0);
    cell->colorView()->setBackgroundColor(colour);
    cell->textField()->setFullText(calendar.title);
    cell->calendarAccountButton()->setChecked(m_store.displayStatus(calendar));
    return cell;
}

KitRowView *CalendarAccountsTableViewControllerDataSource::rowViewForRow(KitTableView *table, int row)
{
    return new TableRowView(row, table, ColorPalette::mist(), ColorPalette::translucentMist());
}

std::optional<double> CalendarAccountsTableViewControllerDataSource::heightOfRow(KitTableView *, int)
{
    return rowHeight;
}

std::optional<bool> CalendarAccountsTableViewControllerDataSource::shouldSelectRow(KitTableView *, int row)
{
    if (row < 0)
        return false;
    // The delegate may reload or close the list, and so this, while it hears.
    QPointer<KitTableView> table = m_table;
    if (m_delegate)
        m_delegate->popoverTableViewControllerIndexSelected(row);
    // From here on only the local pointer is used, as the members may have gone with this object.
    // A row that has no cell at the moment is skipped.
    if (table) {
        if (auto *cell = dynamic_cast<CalendarAccountTableCellView *>(table->viewAt(0, row)))
            cell->calendarAccountButton()->setChecked(!cell->calendarAccountButton()->isChecked());
    }
    return false;
}

} // namespace orvanta
