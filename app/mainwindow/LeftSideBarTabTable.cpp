// The left sidebar's tab table, its selection, drops, layouts and sections.
#include "mainwindow/BaseViewController.h"
#include "mainwindow/LeftSideBarViewController.h"

#include "apps/AppsMenuViewController.h"
#include "contacts/ContactsMenuViewController.h"
#include "controls/ColorPalette.h"
#include "controls/Spinner.h"
#include "controls/TableRowView.h"
#include "controls/TableView.h"
#include "controls/ViewFades.h"
#include "kit/LayoutConstant.h"
#include "kit/TableTransitions.h"
#include "popovers/ThreadActionButton.h"
#include "state/StateStore.h"
#include "threads/ThreadsViewController.h"

#include "Mail/Records/ThreadsDataSourceMode.h"
#include "Tabs/TabsDataSource.h"

#include <QLabel>

#include <limits>

namespace orvanta {

namespace {

// Whether threads dropped on the tab's row are moved there.
bool acceptsDroppedThreads(Tab::Kind kind)
{
    // Kinds not listed, the "Lists" toggle row among them, refuse the drop; validateDrop() relies
    // on this to turn a drag away before it lands.
    switch (kind) {
    case Tab::Kind::allInboxes:
    case Tab::Kind::readLater:
    case Tab::Kind::list:
    case Tab::Kind::trash:
    case Tab::Kind::spam:
    case Tab::Kind::archive:
        return true;
    default:
        return false;
    }
}

} // namespace

// Turns a table row into a tab index. With 5 tabs, rows 0 to 4 pass, while the footer row 5 and
// the table's "no selection" value -1 give nothing. A value also proves that m_dataSource is set,
// so callers may dereference it.
std::optional<qint64> LeftSideBarViewController::validIndex(int row) const
{
    if (!m_dataSource || row < 0 || row >= m_dataSource->count())
        return std::nullopt;
    return row;
}

int LeftSideBarViewController::numberOfRows(KitTableView *)
{
    // One row more than there are tabs, for the footer: 7 tabs make 8 rows, and no tab list still
    // makes 1. The sum is clamped in 64 bits before it is narrowed to int.
    return int(std::min<qint64>((m_dataSource ? m_dataSource->count() : 0) + 1, std::numeric_limits<int>::max()));
}

std::optional<double> LeftSideBarViewController::heightOfRow(KitTableView *, int row)
{
    // The footer sits at the index just past the last tab and keeps its height in both layouts.
    if (row == (m_dataSource ? m_dataSource->count() : 0))
        return footerRowHeight;
    return m_state == LeftSideBarState::collapsed ? collapsedRowHeight : expandedRowHeight;
}

KitRowView *LeftSideBarViewController::rowViewForRow(KitTableView *table, int row)
{
    // The footer is recognised by the table's own row count here, and gets an invalid color where
    // tab rows get the translucent slate.
    const bool footer = row == table->numberOfRows() - 1;
    return new TableRowView(row, table, ColorPalette::slate(), footer ? QColor() : ColorPalette::translucentSlate());
}

QWidget *LeftSideBarViewController::viewFor(KitTableView *table, int, int row)
{
    // The layout is read when the table asks for a cell, so m_state has to be up to date before
    // anything makes the table reload.
    const QString identifier = m_state == LeftSideBarState::collapsed ? LeftSideBarTableCellView::collapsedIdentifier()
                                                                      : LeftSideBarTableCellView::expandedIdentifier();
    if (m_dataSource && row >= 0 && row < m_dataSource->count()) {
        QWidget *made = table->makeView(identifier);
        auto *cell = dynamic_cast<LeftSideBarTableCellView *>(made);
        // A view of another type is handed back unconfigured rather than dropped.
        if (!cell)
            return made;
        if (const std::optional<qint64> index = validIndex(row))
            cell->configure((*m_dataSource)[*index], this);
        return cell;
    }
    return table->makeView(footerCellIdentifier());
}

// More than a question: for an ordinary tab it records the tab and announces it on the bus, and
// for the "Lists" row it toggles the lists and refuses the selection. selectTab() calls it
// directly for these effects and ignores the answer.
std::optional<bool> LeftSideBarViewController::shouldSelectRow(KitTableView *table, int row)
{
    if (!m_dataSource || row >= m_dataSource->count())
        return false;
    const std::optional<qint64> index = validIndex(row);
    if (!index)
        return false;
    // A copy, because subscribers run inside emit() and may change the tab list while the tab is
    // still in use.
    const Tab tab = (*m_dataSource)[*index].tab;
    if (tab.kind() != Tab::Kind::allLists) {
        // Stored before the emit, so that a subscriber that comes back through selectTab() with
        // the same tab finds it already current and doesn't announce it again.
        m_lastSelectedTab = tab;
        StateStore::sharedInstance().emit(StateStoreAction::TabSelected { tab });
        return true;
    }
    if (table)
        kit::addFadeTransition(table, reloadFadeSeconds);
    // From the collapsed layout, the emit runs configureExpanded(), which leaves the lists hidden
    // and the mode expanded. The toggle that follows therefore opens them. Toggling before the
    // emit would have the lists closed again by the layout change.
    if (m_dataSource->mode() == TabsDataSourceMode::collapsed) {
        // The bus applies the expanded layout before emit() returns.
        StateStore::sharedInstance().emit(StateStoreAction::LeftSideBarCollapsed { false });
        m_dataSource->set(TabsDataSourceMode::expanded);
        m_dataSource->toggleAllLists();
    } else {
        m_dataSource->toggleAllLists();
    }
    return false;
}

void LeftSideBarViewController::tableViewSelectionIsChanging()
{
    // Puts the last tab back when the table is left without a selection. This can't loop: once a
    // row is selected the test fails, and if the tab has no row selectTab() changes nothing.
    if (m_tableView && m_tableView->selectedRow() == -1)
        selectTab(m_lastSelectedTab);
}

// Selects the first row whose tab equals the given one and does nothing if there is none. With
// force, a tab is announced again while the threads view shows a search, even if it was the last
// one selected.
void LeftSideBarViewController::selectTab(const Tab &tab, bool force)
{
    if (!m_dataSource || !m_tableView)
        return;
    for (qint64 index = 0; index < m_dataSource->count(); ++index) {
        if (!((*m_dataSource)[index].tab == tab))
            continue;
        // Restoring the current tab skips this announcement. The "Lists" tab is never stored as
        // the last one by shouldSelectRow(), so asking for it toggles the lists.
        if (!(tab == m_lastSelectedTab))
            shouldSelectRow(m_tableView, int(index));
        if (force) {
            const auto *main = dynamic_cast<BaseViewController *>(parentViewController());
            ThreadsViewController *threads = main ? main->threadsViewController() : nullptr;
            // The mode is read after the announcement above, whose subscribers have already run,
            // so a second one goes out only if the search is still showing.
            if (threads && threads->currentMode().kind == ThreadsDataSourceMode::Kind::search)
                shouldSelectRow(m_tableView, int(index));
        }
        // The lists may have been toggled meanwhile: the row is found again.
        const std::optional<qint64> now = m_dataSource->position(tab.identifier());
        if (now)
            m_tableView->selectRowIndexes({ int(*now) }, false);
        // The loop must not go on: the calls above may have changed the list under its index.
        return;
    }
}

// Refreshes cells in place where it can and falls back to one reload for the whole batch. For
// positions 2 and 40, with no cell at 40, row 2 may be configured directly and the table is then
// reloaded once.
void LeftSideBarViewController::dataSourceWithUpdated(const std::vector<qint64> &positions)
{
    if (!m_tableView || !m_dataSource)
        return;
    bool reload = false;
    for (qint64 position : positions) {
        auto *cell = position >= 0 && position < m_dataSource->count()
            ? dynamic_cast<LeftSideBarTableCellView *>(m_tableView->viewAt(0, int(position)))
            : nullptr;
        // Covers a position outside the list as well as a row for which the table has no tab cell
        // at the moment.
        if (!cell) {
            reload = true;
            continue;
        }
        const TabsDataSourceItem &item = (*m_dataSource)[position];
        if (item.tab.count())
            cell->configure(item, this);
    }
    if (reload) {
        kit::addFadeTransition(m_tableView, reloadFadeSeconds);
        m_tableView->reloadData();
        // The selection is put back after the reload. The tab equals m_lastSelectedTab, so
        // selectTab() finds its row without treating it as a new choice.
        selectTab(m_lastSelectedTab);
    }
}

void LeftSideBarViewController::dataSourceWithInserted(const std::vector<qint64> &)
{
    if (!m_tableView)
        return;
    kit::addFadeTransition(m_tableView, reloadFadeSeconds);
    // The positions aren't used: the whole table is read again, which also moves the footer row to
    // its new index.
    m_tableView->reloadData();
    selectTab(m_lastSelectedTab);
}

void LeftSideBarViewController::dataSourceWithRemoved(const std::vector<qint64> &)
{
    if (!m_tableView)
        return;
    // Reloads without the fade that insertions get.
    m_tableView->reloadData();
    selectTab(m_lastSelectedTab);
}

bool LeftSideBarViewController::validateDrop(
    KitTableView *, const DraggingInfo &, int row, TableDropOperation operation)
{
    const std::optional<qint64> index = validIndex(row);
    // Only drops onto a row count, not between rows. The index check rules out the footer and a
    // missing tab list before the list is read below.
    if (!index || operation != TableDropOperation::on)
        return false;
    return acceptsDroppedThreads((*m_dataSource)[*index].tab.kind());
}

void LeftSideBarViewController::configure(bool collapsed)
{
    if (collapsed)
        configureCollapsed();
    else
        configureExpanded();
    // Both layouts may hide the list rows and switch the mode, which can leave the table without a
    // selected row.
    if (m_tableView && m_tableView->selectedRow() == -1)
        selectTab(m_lastSelectedTab);
    // The status line's text depends on the layout: a line shown before the
    // change would otherwise keep the other layout's text.
    if (!m_activityQueue.empty())
        updateActivity();
}

void LeftSideBarViewController::configureCollapsed()
{
    // Called for its loading: the widgets used below are made in viewDidLoad().
    view();
    // Set before the tab list changes, so that cells requested because of that change already have
    // the collapsed layout.
    m_state = LeftSideBarState::collapsed;
    if (!m_tableView)
        return;
    m_newMessageButton->hide();
    fadeIn(m_collapsedNewMessageButton, 0.2);
    m_headerHeight->animateConstant(100);
    m_stopLightLeading->animateConstant(12);
    m_progressCenterX->setConstant(0);
    m_sectionHeaderLabel->hide();
    // Needed because hiding the label moves what lies below it: with a header of 100, the status
    // line starts at 100 instead of 124.
    layoutViews();
    // The lists are closed before the mode changes. The test matters because a bare toggle would
    // open lists that are already hidden.
    if (m_dataSource && !m_dataSource->hideLists())
        m_dataSource->toggleAllLists();
    if (m_dataSource)
        m_dataSource->set(TabsDataSourceMode::collapsed);
}

void LeftSideBarViewController::configureExpanded()
{
    view();
    m_state = LeftSideBarState::expanded;
    if (!m_tableView)
        return;
    m_newMessageButton->show();
    m_collapsedNewMessageButton->hide();
    m_sectionHeaderLabel->show();
    // Moves the spinner left of the middle to make room for the text: in a sidebar 240 wide its
    // center lies at 120 - 72 = 48.
    m_progressCenterX->setConstant(-72);
    m_stopLightLeading->animateConstant(20);
    m_headerHeight->animateConstant(100);
    layoutViews();
    if (m_dataSource && !m_dataSource->hideLists())
        m_dataSource->toggleAllLists();
    if (m_dataSource)
        m_dataSource->set(TabsDataSourceMode::expanded);
}

// Switches what the area under the header shows. The tab table lies over both menus, so a menu
// appears when the table fades out, and the mail section only has to fade the table back in.
void LeftSideBarViewController::showSection(LSBFooterItem item)
{
    view();
    if (!m_tableView)
        return;
    QWidget *apps = m_appsMenu ? m_appsMenu->tableView() : nullptr;
    QWidget *contacts = m_contactsMenu ? m_contactsMenu->tableView() : nullptr;
    StateStore &states = StateStore::sharedInstance();
    switch (item) {
    case LSBFooterItem::mail:
        fadeIn(m_tableView, sectionFadeSeconds);
        m_sectionHeaderLabel->setText(QStringLiteral("MAIL"));
        return;
    case LSBFooterItem::apps:
        fadeOut(m_tableView, sectionFadeSeconds);
        // Both menus fill the same rectangle, so the other one has to go or the two would overlap.
        if (contacts)
            fadeOut(contacts, sectionFadeSeconds);
        if (apps) {
            apps->show();
            m_appsMenu->updateItems();
        }
        m_sectionHeaderLabel->setText(QStringLiteral("VURADADU"));
        // The menu is shown in the expanded layout. The emit comes back through
        // handleStateAction() and has applied that layout when it returns.
        if (m_state == LeftSideBarState::collapsed)
            states.emit(StateStoreAction::LeftSideBarCollapsed { false });
        return;
    case LSBFooterItem::contacts:
        fadeOut(m_tableView, sectionFadeSeconds);
        if (apps)
            fadeOut(apps, sectionFadeSeconds);
        if (contacts) {
            contacts->show();
            m_contactsMenu->updateItems();
        }
        m_sectionHeaderLabel->setText(QStringLiteral("CONTACTS"));
        if (m_state == LeftSideBarState::collapsed)
            states.emit(StateStoreAction::LeftSideBarCollapsed { false });
        return;
    // Leaves the current section, its label and the layout as they are.
    case LSBFooterItem::options:
        return;
    }
}

} // namespace orvanta
