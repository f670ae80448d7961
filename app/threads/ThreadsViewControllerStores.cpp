// The thread list's answers to the draft and thread stores, and the read
// state of the selected threads.
#include "threads/ThreadsViewController.h"

#include "Base/Sync/APIStoreAction.h"
#include "Base/Sync/LazyStoreAction.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "ThreadList/ThreadsDataSource.h"
#include "controls/Spinner.h"
#include "controls/ViewFades.h"
#include "rows/ThreadTableCellView.h"
#include "state/AppGlobals.h"
#include "threads/ThreadsTableView.h"

#include <QLabel>

namespace orvanta {

// Keeps the list in step with the draft and thread stores and changes the read state of selected
// threads. Store actions arrive on the main scheduler: draft actions move the selection and focus,
// thread actions release entries of m_leaving or drive the activity indicator. Read changes go out
// through the mail dispatcher, either a while after a thread is selected or at once on a toggle.
// Subscriptions and delayed calls hold a QPointer, since either may fire after the controller is
// gone.
void ThreadsViewController::subscribeDraftStore()
{
    QPointer<ThreadsViewController> self(this);
    m_forever.add(m_stores.draftStore().observeOn(Scheduler::main()).subscribe([self](const auto &action) {
        if (self)
            self->handleDraftStoreAction(action);
    }));
}

void ThreadsViewController::subscribeThreadStore()
{
    QPointer<ThreadsViewController> self(this);
    m_forever.add(m_stores.threadStore().observeOn(Scheduler::main()).subscribe([self](const auto &action) {
        if (self)
            self->handleThreadStoreAction(action);
    }));
}

void ThreadsViewController::handleDraftStoreAction(const APIStoreAction<Draft, DraftStoreAction> &action)
{
    using Case = APIStoreAction<Draft, DraftStoreAction>::Case;
    view();
    switch (action.kind()) {
    case Case::created:
    case Case::deleted:
        if (const std::optional<Draft> draft = action.model())
            restoreListFocus(*draft);
        return;
    case Case::completed: {
        const DraftStoreAction *done = action.action();
        // Only a completed send moves the focus; other completions, and those without an action,
        // leave the list as it is.
        if (!done || done->kind() != DraftStoreAction::Case::sent)
            return;
        if (done->archived()) {
            // The sent reply's thread leaves: the next one opens.
            m_tableView->selectNextRow();
            restoreListFocus();
        } else if (done->draft()) {
            restoreListFocus(*done->draft());
        }
        return;
    }
    case Case::updated:
    case Case::cleared:
        return;
    }
}

void ThreadsViewController::handleThreadStoreAction(const LazyStoreAction<Thread, ThreadStoreAction> &action)
{
    using Case = LazyStoreAction<Thread, ThreadStoreAction>::Case;
    // Handled before view() is called, because this touches only m_leaving and needs no widgets.
    // The erase does nothing for a thread that was not in the set.
    if (action.kind() == Case::updated || action.kind() == Case::deleted) {
        // The move reached the stored thread: gone from the list, or, where
        // it stays listed, open to the next command.
        if (const std::optional<Thread> thread = action.model())
            m_leaving.erase(thread->id);
        return;
    }
    // The check for a missing action also guards the dereference in the switch below.
    if (action.kind() != Case::completed || !action.action())
        return;
    view();
    switch (*action.action()) {
    case ThreadStoreAction::searchBegan:
        if (m_activityIndicator) {
            fadeIn(m_activityIndicator, 0);
            m_activityIndicator->startAnimation();
        }
        return;
    case ThreadStoreAction::syncFinished:
    case ThreadStoreAction::searchFinished: {
        // Never cancelled: a search begun meanwhile is hidden by it too.
        QPointer<ThreadsViewController> self(this);
        app::delay(indicatorHideSeconds, [self] {
            if (self)
                self->hideActivityIndicator();
        });
        return;
    }
    case ThreadStoreAction::syncBegan:
    case ThreadStoreAction::cleared:
        return;
    }
}

// Marks the thread read only if it is still the one selected once the delay is over. If the user
// goes from thread A to B before then, A's call finds B's cell, the ids differ and A stays unread;
// B has its own call. The captured thread is a copy, so thread.read() tells its state at selection
// time, not at the end of the delay.
void ThreadsViewController::scheduleReadMarking(const Thread &thread)
{
    QPointer<ThreadsViewController> self(this);
    app::delay(readMarkingSeconds, [self, thread] {
        if (!self || thread.read())
            return;
        ThreadsTableView *table = self->tableView();
        const std::set<int> &selected = table->selectedRowIndexes();
        if (selected.empty() || *selected.begin() >= table->numberOfRows())
            return;
        const auto *cell = dynamic_cast<ThreadTableCellView *>(table->viewAt(0, *selected.begin()));
        if (cell && cell->thread() && cell->thread()->id == thread.id)
            self->m_stores.mailDispatcher().handleReadStatus(thread, true);
    });
}

void ThreadsViewController::toggleReadStatusForThreads()
{
    view();
    // A copy, not a reference: the commits in the loop below may change the table's selection
    // while it is being walked.
    const std::set<int> selected = m_tableView->selectedRowIndexes();
    // Read before the per-row pass: its commits may reach the list at once.
    const std::vector<Thread> threads = selectedThreads();
    const ThreadsDataSourceMode mode = currentMode();
    // Under the unread filter, the row's icon decides first: a visible unread icon passes true and
    // marks the thread read, a hidden one passes false.
    if (mode.kind == ThreadsDataSourceMode::Kind::mail && mode.filters.contains(ThreadsDataSourceModeFilter::unread)) {
        for (const int row : selected) {
            const auto *cell = dynamic_cast<ThreadTableCellView *>(m_tableView->viewAt(0, row));
            if (cell && cell->thread())
                m_stores.mailDispatcher().handleReadStatus(*cell->thread(), !cell->unreadIcon()->isHidden());
        }
    }
    // The topmost selected thread sets the direction for all. If it is read and the next is
    // unread, reference is true and both are marked unread. With no threads the value does not
    // matter, as the loop does not run.
    const bool reference = !threads.empty() && threads.front().read();
    for (const Thread &thread : threads)
        m_stores.mailDispatcher().handleReadStatus(thread, !reference);
}

// Gives the threads in ascending row order, so front() is the topmost one, which the toggles rely
// on. Rows past count() and items that are not threads are skipped, so the result can be shorter
// than the selection, or empty.
std::vector<Thread> ThreadsViewController::selectedThreads() const
{
    std::vector<Thread> threads;
    if (!m_tableView)
        return threads;
    for (const int row : m_tableView->selectedRowIndexes()) {
        if (row >= count())
            continue;
        const ThreadsDataSourceItem found = item(row);
        if (found.kind() == ThreadsDataSourceItem::Kind::thread && found.threadValue())
            threads.push_back(*found.threadValue());
    }
    return threads;
}

} // namespace orvanta
