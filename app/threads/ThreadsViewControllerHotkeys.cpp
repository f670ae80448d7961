// The thread list's answers to the keyboard bus.
#include "threads/ThreadsViewController.h"

#include "Base/Commits/CommitStore.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Observables/Scheduler.h"
#include "ThreadList/ThreadsDataSource.h"
#include "rows/ThreadTableCellView.h"
#include "state/HotkeyStore.h"
#include "threads/ThreadsTableView.h"

#include <QLineEdit>

namespace orvanta {

// Turns actions from the keyboard bus, delivered on the main scheduler, into work on the selected
// rows, the search field or the commit store. handleHotkeyAction picks the work. Delete, quick
// swipe and star go through methods of their own, since what they do depends on the list's mode or
// on the state of the selected rows. The subscription is kept in m_forever and holds a QPointer,
// so an action that arrives after the controller is destroyed does nothing.
void ThreadsViewController::subscribeHotkeyStore()
{
    QPointer<ThreadsViewController> self(this);
    m_forever.add(
        HotkeyStore::sharedInstance().observeOn(Scheduler::main()).subscribe([self](const HotkeyStoreAction &action) {
            if (self)
                self->handleHotkeyAction(action);
        }));
}

void ThreadsViewController::handleHotkeyAction(const HotkeyStoreAction &action)
{
    using K = HotkeyStoreAction::Kind;
    // Called for its effect alone: a key may arrive before the view was asked for, and the cases
    // below reach into its widgets.
    view();
    switch (action.kind()) {
    case K::listSelected:
        performActionOnSelectedThreads(ThreadAction::list, std::nullopt, action.list());
        return;
    case K::readLaterDateSelected:
        performActionOnSelectedThreads(ThreadAction::readLater, action.date(), nullptr);
        return;
    case K::archiveThread:
        performActionOnSelectedThreads(ThreadAction::archive);
        return;
    case K::inboxThread:
        performActionOnSelectedThreads(ThreadAction::inbox);
        return;
    case K::deleteThread:
        deleteForMode();
        return;
    case K::toggleReadStatus:
        toggleReadStatusForThreads();
        return;
    case K::search:
        if (isInWindow())
            m_searchField->setFocus(Qt::ShortcutFocusReason);
        return;
    case K::undo:
        m_stores.commitStore().tryUndo(std::optional<Tab>(m_tab));
        return;
    case K::toggleUnread:
        if (m_dataSource && m_filterButton)
            filterButtonPressed();
        return;
    case K::rightQuickSwipe:
        quickSwipeSelectedRow(true);
        return;
    case K::leftQuickSwipe:
        quickSwipeSelectedRow(false);
        return;
    case K::toggleStar:
        toggleStarOfSelectedThreads();
        return;
    default:
        return;
    }
}

// What delete means depends on the list shown. In the trash box the threads are already there, so
// they take deleteSelectedThreads instead of the usual delete action; a mail mode without a
// mailbox takes the usual action.
void ThreadsViewController::deleteForMode()
{
    if (!m_dataSource)
        return;
    const ThreadsDataSourceMode mode = currentMode();
    switch (mode.kind) {
    case ThreadsDataSourceMode::Kind::mail:
        if (mode.mailbox && mode.mailbox->box().box == Box::trash)
            deleteSelectedThreads();
        else
            performActionOnSelectedThreads(ThreadAction::delete_);
        return;
    case ThreadsDataSourceMode::Kind::drafts:
    case ThreadsDataSourceMode::Kind::sendLater:
        performDiscardOperationOnSelectedDrafts();
        return;
    case ThreadsDataSourceMode::Kind::interactions:
    case ThreadsDataSourceMode::Kind::search:
    case ThreadsDataSourceMode::Kind::none:
        performActionOnSelectedThreads(ThreadAction::delete_);
        return;
    }
}

void ThreadsViewController::quickSwipeSelectedRow(bool right)
{
    const ThreadsDataSourceMode::Kind mode = currentMode().kind;
    if (mode == ThreadsDataSourceMode::Kind::drafts || mode == ThreadsDataSourceMode::Kind::sendLater)
        return;
    // The set is ordered, so its first element is the topmost selected row: with rows 2 and 5
    // selected, only row 2 swipes. The range check covers a selection that outlives its rows.
    const std::set<int> &selected = m_tableView->selectedRowIndexes();
    if (selected.empty() || *selected.begin() >= m_tableView->numberOfRows())
        return;
    if (auto *cell = dynamic_cast<ThreadTableCellView *>(m_tableView->viewAt(0, *selected.begin())))
        cell->quickSwipe(right);
}

void ThreadsViewController::toggleStarOfSelectedThreads()
{
    const std::vector<Thread> threads = selectedThreads();
    if (threads.empty())
        return;
    // The first selected thread decides for the whole selection. If it is starred and the second
    // is not, star is false and both end up unstarred, rather than each flipping on its own.
    const bool star = !threads.front().starred();
    for (const Thread &thread : threads)
        m_stores.mailDispatcher().handleStar(thread, star);
}

} // namespace orvanta
