// The thread list's commands on its selected rows: moves, deletes for good,
// draft discards, and which row is selected after a move.
#include "threads/ThreadsViewController.h"

#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/MailDispatcher.h"
#include "ThreadList/ThreadsDataSource.h"
#include "controls/Alert.h"
#include "controls/ThreadActionPresentation.h"
#include "rows/ThreadTableCellView.h"
#include "state/AppGlobals.h"
#include "threads/ThreadsDataSourceDelegate.h"
#include "threads/ThreadsTableView.h"

namespace orvanta {

namespace {

// The three moves that would leave a thread where it is.
bool threadsCommandLeavesInPlace(MailBox::Kind in, ThreadAction action)
{
    // The mailbox is the thread's own, not the tab's: archiving a thread already in the archive
    // gives true, archiving one from the inbox gives false.
    return (in == MailBox::Kind::inbox && action == ThreadAction::inbox)
        || (in == MailBox::Kind::trash && action == ThreadAction::delete_)
        || (in == MailBox::Kind::archive && action == ThreadAction::archive);
}

// Spam is a toggle: a thread already in spam goes back to the inbox.
ThreadAction threadsCommandRowAction(ThreadAction action, const Thread &thread)
{
    // Decided for each thread: marking an inbox thread and a spam thread together sends the first
    // to spam and the second to the inbox.
    if (action == ThreadAction::markAsSpam && thread.mailbox().kind() == MailBox::Kind::spam)
        return ThreadAction::inbox;
    return action;
}

} // namespace

// True means that there was a selection to act on, not that a thread moved: rows that
// performAction skips still count, and the selection still goes on to the next row.
bool ThreadsViewController::performActionOnSelectedThreads(
    ThreadAction action, const std::optional<QDateTime> &date, const std::shared_ptr<List> &list)
{
    view();
    const std::optional<MailBox> mailbox = m_tab.mailbox();
    if (!mailbox)
        return false;
    // Checked as well as the tab, because the mode decides what the rows hold and a search can
    // change it while the tab stays the same.
    const ThreadsDataSourceMode::Kind mode = currentMode().kind;
    if (mode == ThreadsDataSourceMode::Kind::drafts || mode == ThreadsDataSourceMode::Kind::sendLater)
        return false;
    // A copy: a row step may change the selection through the rows.
    const std::set<int> selected = m_tableView->selectedRowIndexes();
    if (selected.empty())
        return false;
    // Drops the ids the list no longer holds. Those still listed remain, and performAction passes
    // over their rows.
    forgetLeftThreads();
    for (const int row : selected)
        performAction(action, row, *mailbox, date, list);
    selectAfterMove(selected);
    return true;
}

// Takes one of two ways: a row with a thread cell goes through the cell, which can slide it out,
// and a row without one goes straight to the dispatcher. Either way the id enters m_leaving before
// the move starts, so whatever the move sets off at once already finds the thread marked.
void ThreadsViewController::performAction(ThreadAction action, int row, const MailBox &mailbox,
    const std::optional<QDateTime> &date, const std::shared_ptr<List> &list)
{
    auto *cell = dynamic_cast<ThreadTableCellView *>(m_tableView->viewAt(0, row));
    if (!cell) {
        // Past the end, item() would only hand back its placeholder draft.
        if (row >= count())
            return;
        const ThreadsDataSourceItem found = item(row);
        if (found.kind() == ThreadsDataSourceItem::Kind::thread && found.threadValue()
            && !m_leaving.contains(found.threadValue()->id)) {
            const Thread &thread = *found.threadValue();
            m_leaving.insert(thread.id);
            ThreadActionPresentation::perform(
                m_stores.mailDispatcher(), threadsCommandRowAction(action, thread), thread, date, list);
        }
        return;
    }
    if (!cell->thread() || m_leaving.contains(cell->thread()->id))
        return;
    const Thread &thread = *cell->thread();
    const ThreadAction rowAction = threadsCommandRowAction(action, thread);
    // This is the tab's mailbox. Under the sent tab the row does not slide, and the in-place test
    // further down is not applied.
    if (mailbox.kind() == MailBox::Kind::sent) {
        m_leaving.insert(thread.id);
        cell->performWithoutSwipe(rowAction, date, list);
        return;
    }
    // Returns before the id is noted: a thread that stays put must not be marked as leaving, or
    // later commands would skip it.
    if (threadsCommandLeavesInPlace(thread.mailbox().kind(), rowAction))
        return;
    m_leaving.insert(thread.id);
    if (currentMode().kind == ThreadsDataSourceMode::Kind::search)
        cell->performWithoutSwipe(rowAction, date, list);
    else
        cell->performWithSwipe(rowAction, date, list);
}

// With ten rows, acting on 2 and 3 selects row 4. Acting on 8 and 9 leaves nothing below, so the
// search goes upwards past 8 and selects 7.
void ThreadsViewController::selectAfterMove(const std::set<int> &acted)
{
    if (acted.empty() || (m_dataSource && m_dataSource->count() == 0))
        return;
    // The set is ordered, so its last element is the lowest row on screen that was acted on.
    const int last = *acted.rbegin();
    const int rows = m_tableView->numberOfRows();
    if (last + 1 >= rows) {
        // Below the last row there is nothing: the nearest row above that
        // stays in the list, which the acted-on rows do not shift.
        int above = last - 1;
        // Rows still leaving from an earlier command are passed over too, since a selection there
        // would soon lose its row.
        while (above >= 0 && (acted.contains(above) || isLeaving(above)))
            --above;
        if (above < 0) {
            m_tableView->deselectAll();
            return;
        }
        m_tableView->selectRowIndexes({ above }, false);
        // Can be announced at once, because the removal of rows further down does not change this
        // index.
        if (m_dataSourceDelegate)
            m_dataSourceDelegate->shouldSelectRow(m_tableView, above);
        return;
    }
    m_tableView->selectRowIndexes({ last + 1 }, false);
    // Once the acted-on rows have left, the selected row is the one that
    // was below them.
    QPointer<ThreadsViewController> self(this);
    // The wait outlasts the slide by 0.1 s. The row is read when the step runs, not captured here,
    // so a selection changed in the meantime is the one announced.
    app::delay(ThreadTableCellView::SwipeAnimationDuration + 0.1, [self] {
        app::main([self] {
            if (self)
                self->announceSelectedRow();
        });
    });
}

// The range test comes before item(), which answers an invalid row with a placeholder instead of
// failing.
bool ThreadsViewController::isLeaving(int row) const
{
    if (m_leaving.empty() || row < 0 || row >= count())
        return false;
    const ThreadsDataSourceItem found = item(row);
    return found.kind() == ThreadsDataSourceItem::Kind::thread && found.threadValue()
        && m_leaving.contains(found.threadValue()->id);
}

void ThreadsViewController::forgetLeftThreads()
{
    if (!m_dataSource) {
        m_leaving.clear();
        return;
    }
    // The model is asked by its own row key, the thread id behind "thread-", while m_leaving holds
    // the bare id.
    std::erase_if(m_leaving, [this](const QString &id) { return !m_dataSource->position("thread-" + id); });
}

void ThreadsViewController::announceSelectedRow()
{
    const int row = m_tableView->selectedRow();
    if (row >= 0 && m_dataSourceDelegate)
        m_dataSourceDelegate->shouldSelectRow(m_tableView, row);
}

void ThreadsViewController::deleteSelectedThreads()
{
    view();
    const std::set<int> selected = m_tableView->selectedRowIndexes();
    if (selected.empty())
        return;
    // Taken now: while the alert runs the list may change under the rows.
    std::vector<Thread> threads;
    for (const int row : selected) {
        const ThreadsDataSourceItem found = item(row);
        // The row is compared with count() because the list may be shorter than the selection
        // suggests.
        if (row < count() && found.kind() == ThreadsDataSourceItem::Kind::thread && found.threadValue())
            threads.push_back(*found.threadValue());
    }
    const qsizetype n = qsizetype(selected.size());
    const QString message = n == 1 ? QStringLiteral("Permanently delete this thread?")
                                   : QStringLiteral("Permanently delete %1 threads?").arg(n);
    // The threads are captured by reference, which holds only because confirm returns after the
    // alert has closed. The dispatcher is captured instead of this, since the screen may be gone
    // by the time "OK" is pressed.
    confirm(message, QStringLiteral("Are you sure? This cannot be undone."),
        [&threads, &dispatcher = m_stores.mailDispatcher()] {
            for (const Thread &thread : threads)
                dispatcher.delete_(thread);
        });
}

void ThreadsViewController::performDiscardOperationOnSelectedDrafts()
{
    view();
    if (!m_dataSource)
        return;
    const std::set<int> selected = m_tableView->selectedRowIndexes();
    if (selected.empty())
        return;
    const ThreadsDataSourceMode::Kind mode = m_dataSource->mode().kind;
    // Only these two lists hold drafts to discard; in any other mode the command ends without
    // asking.
    if (mode != ThreadsDataSourceMode::Kind::drafts && mode != ThreadsDataSourceMode::Kind::sendLater)
        return;
    std::vector<Draft> drafts;
    for (const int row : selected) {
        const ThreadsDataSourceItem found = item(row);
        // The range test matters most here: the placeholder for a missing row is itself a draft
        // and would pass the test of its kind.
        if (row < count() && found.kind() == ThreadsDataSourceItem::Kind::draft && found.draftValue())
            drafts.push_back(*found.draftValue());
    }
    const qsizetype n = qsizetype(selected.size());
    const QString message = n == 1 ? QStringLiteral("Delete This Draft") : QStringLiteral("Delete %1 Drafts").arg(n);
    const QString informative = n == 1
        ? QStringLiteral("This will remove the selected draft. This action is not reversible. Is this ok with you?")
        : QStringLiteral("This will remove all selected drafts. This action is not reversible. Is this ok with you?");
    confirm(message, informative, [&drafts, &draftStore = m_stores.draftStore()] {
        for (const Draft &draft : drafts)
            draftStore.delete_(draft);
    });
}

void ThreadsViewController::confirm(
    const QString &message, const QString &informative, const std::function<void()> &confirmed)
{
    // A repeated delete key reaches this point from inside the alert's event loop and would
    // otherwise stack a second alert on the first.
    if (m_confirming)
        return;
    m_confirming = true;
    // The window, and the screen with it, may go while the alert is up.
    QPointer<ThreadsViewController> self(this);
    Alert::show(message, informative, QStringLiteral("OK"), QStringLiteral("Cancel"), confirmed);
    // Writing the flag after the screen has been destroyed would touch freed memory, so the weak
    // pointer is tested first.
    if (self)
        m_confirming = false;
}

void ThreadsViewController::restoreListFocus()
{
    view();
    focusTable();
}

void ThreadsViewController::restoreListFocus(const Draft &draft)
{
    view();
    const int row = m_tableView->selectedRow();
    // A draft that names no thread matches no row, so the focus stays where it is.
    if (row < 0 || row >= count() || !draft.threadId)
        return;
    const ThreadsDataSourceItem found = item(row);
    if (found.kind() == ThreadsDataSourceItem::Kind::thread && found.threadValue()
        && found.threadValue()->id == *draft.threadId)
        focusTable();
}

} // namespace orvanta
