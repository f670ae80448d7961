/*
 * Fills the apps menu table from a small vector of items and announces a click as an action on the
 * state store. The table talks to a nested adaptor that forwards its questions to the controller
 * while there is one. Loading the view registers the cell, connects the adaptor, sets the items
 * and marks the first row, in that order.
 */
#include "apps/AppsMenuViewController.h"

#include "controls/ColorPalette.h"
#include "controls/ImageView.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "rows/LeftSideBarTableCellView.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include <QLabel>
#include <QPointer>

namespace orvanta {

// Stands between the table and the controller. Without an owner it reports no rows, gives no cells
// and refuses selection, so a late question from the table stays harmless.
class AppsMenuViewController::Rows : public TableDataSource, public TableDelegate {
public:
    explicit Rows(AppsMenuViewController *owner)
        : m_owner(owner)
    {
    }
    int numberOfRows(KitTableView *) override { return m_owner ? int(m_owner->m_items.size()) : 0; }
    QWidget *viewFor(KitTableView *, int, int row) override { return m_owner ? m_owner->cellFor(row) : nullptr; }
    KitRowView *rowViewForRow(KitTableView *table, int row) override
    {
        return new TableRowView(row, table, ColorPalette::slate(), ColorPalette::translucentSlate(), Qt::transparent);
    }
    std::optional<double> heightOfRow(KitTableView *, int) override
    {
        return m_owner ? m_owner->heightOfRow() : compactRowHeight;
    }
    std::optional<bool> shouldSelectRow(KitTableView *, int row) override
    {
        return m_owner && m_owner->shouldSelectRow(row);
    }

    QPointer<AppsMenuViewController> m_owner;
};

AppsMenuViewController::AppsMenuViewController(const LibraryStores &stores)
    : m_stores(stores)
    , m_rows(std::make_shared<Rows>(this))
{
}

AppsMenuViewController::~AppsMenuViewController()
{
    // Cleared by hand because a QPointer turns null only in the QObject base destructor, which
    // runs after this class's members are gone. A question asked in between would read a destroyed
    // m_items.
    m_rows->m_owner = nullptr;
}

void AppsMenuViewController::viewDidLoad()
{
    TableView *table = tableView();
    const LibraryStores &stores = m_stores;
    // The factory keeps a reference to the stores, which therefore have to live as long as the
    // table can make cells.
    table->registerCell(cellIdentifier(), [&stores] {
        return new LeftSideBarTableCellView(stores.listStore(), LeftSideBarTableCellView::Layout::expanded);
    });
    table->setRowHeight(compactRowHeight);
    // Every ask announces: a click is asked once, on the selected row too.
    table->setReportsSelectedRowClicks(false);
    table->setDataSource(m_rows.get());
    table->setDelegate(m_rows.get());
    // Needs the view, because setItems() reloads the table when the count changes, here from 0 to
    // 2.
    updateItems();
    table->reloadData();
    // Marks the app the panel opens with; a selection by the program
    // announces nothing.
    table->selectRowIndexes({ 0 }, false);
}

void AppsMenuViewController::updateItems()
{
    setItems({ AppsMenuItem::campaigns, AppsMenuItem::teamAnalytics });
}

void AppsMenuViewController::setItems(std::vector<AppsMenuItem> items)
{
    // Compared before the move below replaces the old items. A new list of the same length is
    // stored without a reload, and its cells show it when the table next asks for them.
    const bool reload = items.size() != m_items.size();
    m_items = std::move(items);
    if (reload)
        tableView()->reloadData();
}

double AppsMenuViewController::heightOfRow() const
{
    // Compact is the default without a delegate; the taller height needs a delegate that declines
    // compact rows.
    return m_delegate && !m_delegate->usesCompactRows() ? rowHeight : compactRowHeight;
}

QWidget *AppsMenuViewController::cellFor(int row)
{
    if (row < 0 || row >= int(m_items.size()))
        return nullptr;
    QWidget *made = tableView()->makeView(cellIdentifier());
    auto *cell = dynamic_cast<LeftSideBarTableCellView *>(made);
    if (!cell) {
        // A cell of another class goes back to the table instead of being dropped.
        if (made)
            tableView()->recycleView(made);
        return nullptr;
    }
    const AppsMenuItem item = m_items[size_t(row)];
    // Title, icon and count label are set every time, since a reused cell still carries the state
    // of its former row.
    cell->setTitleColor(Qt::white);
    cell->setTitle(title(item));
    cell->mailboxIcon()->setImage(icon(item));
    cell->mailboxIcon()->show();
    cell->setMailboxTitleLeadingConstraint(titleInset);
    cell->countLabel()->hide();
    return cell;
}

bool AppsMenuViewController::shouldSelectRow(int row)
{
    if (row < 0 || row >= int(m_items.size()))
        return false;
    // Sent while the table is still asking, so listeners hear of the item before the row is
    // marked. The bounds check above keeps a stale row from announcing anything.
    m_stores.stateStore().emit(StateStoreAction::AppsMenuItemSelected { m_items[size_t(row)] });
    return true;
}

} // namespace orvanta
