/*
 * Fills the contacts menu with the "all" item, the groups header and the sorted groups, and keeps
 * the highlighted row in step with the state store. A report from the group store leads to
 * rebuild(), which fetches the groups, reloads the table only if something visible changed, and
 * restores the selection. While a row is being renamed the rebuild waits in m_rebuildPending until
 * that row reports its end. m_lastSelectedItem is what reloads restore and what decides whether a
 * selection is news.
 */
#include "contacts/ContactsMenuViewController.h"

#include "contacts/ContactsMenuTableCellView.h"
#include "contacts/ContactsSubscriptions.h"
#include "controls/ColorPalette.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Contacts/ContactGroupStore.h"

#include <QPointer>

#include <algorithm>

namespace orvanta {

// Copies out what a row displays, the team included because the lock depends on it. Being copies,
// these values do not change when a row renames its shared group, so the next comparison still
// sees the difference.
std::vector<ContactsMenuViewController::Shown> ContactsMenuViewController::shownOf(
    const std::vector<ContactsMenuItem> &items)
{
    std::vector<Shown> shown;
    shown.reserve(items.size());
    for (const ContactsMenuItem &item : items)
        shown.push_back(
            { item.identifier(), item.title(), item.contactGroup() ? item.contactGroup()->team : std::nullopt });
    return shown;
}

// Answers the table's questions from the owner's items. Without an owner it reports no rows, gives
// no cells and allows no selection.
class ContactsMenuViewController::Rows : public TableDataSource, public TableDelegate {
public:
    explicit Rows(ContactsMenuViewController *owner)
        : m_owner(owner)
    {
    }
    int numberOfRows(KitTableView *) override { return m_owner ? int(m_owner->m_items.size()) : 0; }
    QWidget *viewFor(KitTableView *table, int, int row) override
    {
        auto *cell = dynamic_cast<ContactsMenuTableCellView *>(table->makeView(cellIdentifier()));
        if (!cell || !m_owner || row < 0 || row >= int(m_owner->m_items.size()))
            return nullptr;
        cell->configure(m_owner->m_items[size_t(row)]);
        QPointer<ContactsMenuViewController> owner = m_owner;
        // Set each time a cell is handed out. The owner is held weakly, as a cell may end its edit
        // after the owner has gone.
        cell->setRenamingEnded([owner] {
            if (owner)
                owner->renamingEnded();
        });
        return cell;
    }
    KitRowView *rowViewForRow(KitTableView *table, int row) override
    {
        return new TableRowView(row, table, ColorPalette::slate(), ColorPalette::translucentSlate(), Qt::transparent);
    }
    std::optional<double> heightOfRow(KitTableView *, int) override { return rowHeight; }
    std::optional<bool> shouldSelectRow(KitTableView *, int row) override
    {
        // More than a question: a yes for a new item also records it and sends it to the state
        // store.
        return m_owner && m_owner->shouldSelectRow(row);
    }

    QPointer<ContactsMenuViewController> m_owner;
};

ContactsMenuViewController::ContactsMenuViewController(const LibraryStores &stores)
    : m_stores(stores)
    , m_rows(std::make_shared<Rows>(this))
{
    subscribeContactGroupStore();
    subscribeStateStore();
}

ContactsMenuViewController::~ContactsMenuViewController()
{
    // Ends the store subscriptions first, so no report starts a rebuild on an object being torn
    // down.
    m_forever.dispose();
    // Cleared by hand because a QPointer empties itself only in the base class's destructor, when
    // m_items is already gone.
    m_rows->m_owner = nullptr;
}

void ContactsMenuViewController::viewDidLoad()
{
    TableView *table = tableView();
    TeamStore &teams = m_stores.teamStore();
    ContactGroupStore &groups = m_stores.contactGroupStore();
    // The stores are captured by reference and used for cells made later, so they must outlive the
    // table.
    table->registerCell(cellIdentifier(), [&teams, &groups] { return new ContactsMenuTableCellView(teams, groups); });
    table->setRowHeight(rowHeight);
    table->setDataSource(m_rows.get());
    table->setDelegate(m_rows.get());
    // No type-select: the rows give no text for it.
    table->reloadData();
    table->selectRowIndexes({ 0 }, false);
}

void ContactsMenuViewController::updateItems()
{
    std::vector<ContactGroup> groups = m_stores.contactGroupStore().fetchAll();
    // Ignores case, so "alpha" comes before "Beta". Names equal but for case, such as "work" and
    // "Work", go by id; without that their order could differ between rebuilds and cause needless
    // reloads.
    std::sort(groups.begin(), groups.end(), [](const ContactGroup &a, const ContactGroup &b) {
        const QString left = a.name.toLower();
        const QString right = b.name.toLower();
        return left != right ? left < right : a.id < b.id;
    });
    std::vector<ContactsMenuItem> items { ContactsMenuItem::all(), ContactsMenuItem::groups() };
    // Each item gets its own copy of the group, which a row may rename before the store has
    // accepted the name.
    for (const ContactGroup &group : groups)
        items.push_back(ContactsMenuItem::group(std::make_shared<ContactGroup>(group)));
    setItems(std::move(items));
}

void ContactsMenuViewController::setItems(std::vector<ContactsMenuItem> items)
{
    // Taken before the move, which leaves items without its contents.
    std::vector<Shown> shown = shownOf(items);
    m_items = std::move(items);
    // The new items are kept even when nothing visible changed; only the reload is skipped, which
    // spares the rows on screen.
    if (shown == m_shown)
        return;
    m_shown = std::move(shown);
    TableView *table = tableView();
    // A reload drops the highlight; it goes back where its item now is (row
    // 0 at the first load).
    table->reloadData();
    const auto found = std::find(m_items.begin(), m_items.end(), m_lastSelectedItem);
    if (found != m_items.end())
        table->selectRowIndexes({ int(found - m_items.begin()) }, false);
}

bool ContactsMenuViewController::shouldSelectRow(int row)
{
    if (row < 0 || row >= int(m_items.size()))
        return false;
    const ContactsMenuItem &item = m_items[size_t(row)];
    if (item.kind() == ContactsMenuItem::Kind::groups)
        return false;
    if (!(item == m_lastSelectedItem)) {
        // Recorded before the action goes out, so that the handler in subscribeStateStore() can
        // tell it from a selection made elsewhere. Selecting the same item again is allowed but
        // sends nothing.
        m_lastSelectedItem = item;
        m_stores.stateStore().emit(item.selection());
    }
    return true;
}

void ContactsMenuViewController::restoreSelection()
{
    TableView *table = tableView();
    const auto found = std::find(m_items.begin(), m_items.end(), m_lastSelectedItem);
    if (found != m_items.end()) {
        table->selectRowIndexes({ int(found - m_items.begin()) }, false);
        return;
    }
    // The selected group is gone, for example deleted: the first row takes over, and the direct
    // call makes sure that the change is recorded and sent.
    table->selectRowIndexes({ 0 }, false);
    shouldSelectRow(0);
}

void ContactsMenuViewController::subscribeContactGroupStore()
{
    onContactGroupsChanged(m_stores.contactGroupStore(), this, [this] {
        // A reload would take the typed name away: it waits till the
        // editing ends.
        if (isRenaming())
            m_rebuildPending = true;
        else
            rebuild();
    }).addTo(m_forever);
}

void ContactsMenuViewController::rebuild()
{
    m_rebuildPending = false;
    TableView *table = tableView();
    // A reload leaves the table without a selection for a moment, so an empty one is allowed until
    // restoreSelection() has chosen a row.
    table->setAllowsEmptySelection(true);
    updateItems();
    restoreSelection();
    table->setAllowsEmptySelection(false);
}

bool ContactsMenuViewController::isRenaming() const
{
    TableView *table = const_cast<ContactsMenuViewController *>(this)->tableView();
    for (int row = 0; row < table->numberOfRows(); ++row) {
        // A row may have no cell at the moment; the cast then gives null and the row counts as not
        // being renamed.
        const auto *cell = dynamic_cast<const ContactsMenuTableCellView *>(table->viewAt(0, row));
        if (cell && cell->isRenaming())
            return true;
    }
    return false;
}

void ContactsMenuViewController::renamingEnded()
{
    // The row lowers its own flag before calling, so isRenaming() finds only another row still in
    // edit. With no report waiting, nothing is rebuilt.
    if (m_rebuildPending && !isRenaming())
        rebuild();
}

void ContactsMenuViewController::subscribeStateStore()
{
    onContactMenuItemSelected(m_stores.stateStore(), this,
        [this](const StateStoreAction::ContactMenuItemSelected &selected) {
            const ContactsMenuItem item = ContactsMenuItem::fromSelection(selected);
            // Only group selections from elsewhere move the highlight. One already recorded here
            // is skipped, and a group the menu does not hold leaves the selection as it is.
            if (item.kind() != ContactsMenuItem::Kind::group || item == m_lastSelectedItem)
                return;
            const auto found = std::find(m_items.begin(), m_items.end(), item);
            if (found != m_items.end())
                tableView()->selectRowIndexes({ int(found - m_items.begin()) }, false);
        })
        .addTo(m_forever);
}

} // namespace orvanta
