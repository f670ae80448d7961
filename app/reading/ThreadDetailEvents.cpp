// What the rest of the program tells the reading pane on the state bus, and
// the stream through which every request to show a thread passes.
#include "reading/ThreadDetailViewController.h"

#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "kit/TableTransitions.h"
#include "state/StateStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Drafts/Draft.h"
#include "Mail/Records/MailBox.h"
#include "Observables/Scheduler.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace orvanta {

// Turns messages from the state bus into changes of the pane. Selected threads go through a
// debounced stream, so a quick run through the list loads just the thread it stops at, while tabs,
// drafts and logout act at once. These subscriptions sit in forever, apart from the ones a new
// thread disposes. Paths that empty the pane first reset m_awaitedThreadId, or a late announcement
// could bring the thread back. They also need draftMessage to be empty, since
// configureWithIsInboxZero() returns early while a draft is held.
void ThreadDetailViewController::subscribeConfigureThreadStream()
{
    forever.add(configureThreadStream.asObservable()
                    .debounce(durationFromSeconds(threadSelectionDebounce), Scheduler::main())
                    .observeOn(Scheduler::main())
                    .subscribe([this](const Thread &thread) { configure(thread); }));
}

void ThreadDetailViewController::composeNewMessageToRecipients(const QStringList &recipients)
{
    // This draft has no account and is only a carrier: configure() builds the real one with the
    // selected account and gives it the recipients.
    configure(std::make_shared<Draft>(MessageNewDraftOptions::newThread(), std::nullopt, nullptr), nullptr, recipients);
}

// Goes past the debounce. The completion runs as soon as configure() returns, when the messages
// may still be loading.
void ThreadDetailViewController::showThread(const Thread &thread, std::function<void()> completion)
{
    configure(thread);
    if (completion)
        completion();
}

void ThreadDetailViewController::subscribeStateStore()
{
    forever.add(
        StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([this](const StateStoreAction &action) {
            handleStateStoreAction(action);
        }));
}

void ThreadDetailViewController::handleStateStoreAction(const StateStoreAction &action)
{
    using Action = StateStoreAction;
    if (const auto *tab = action.payload<Action::TabSelected>()) {
        selectedTab = tab->tab;
        draftMessage.reset();
        clearInlineDraft(false);
        const std::optional<MailBox> listed = tab->tab.mailbox();
        // A thread from the mailbox the tab lists stays on show. A tab without a mailbox equals no
        // thread's mailbox, so it empties the pane.
        if (!m_thread || listed != std::optional(m_thread->mailbox())) {
            m_awaitedThreadId.reset();
            configureWithIsInboxZero(false);
        }
    } else if (const auto *compose = action.payload<Action::ComposeNewDraft>()) {
        configure(compose->draft, nullptr, {});
    } else if (const auto *selected = action.payload<Action::DraftSelected>()) {
        // Selecting the draft already held does nothing, which spares its cell from being cleared.
        if (selected->draft && (!draftMessage || draftMessage->id != selected->draft->id)) {
            clearInlineDraft(false);
            configure(selected->draft);
        }
    } else if (const auto *poppedOut = action.payload<Action::DraftPoppedOut>()) {
        draftPoppedOut(poppedOut->draft);
    } else if (const auto *closed = action.payload<Action::DraftWindowClosed>()) {
        // A reply comes back only under its own thread. With no thread shown, both sides are empty
        // for a new message, so that one returns as well.
        if (closed->draft
            && closed->draft->threadId == (m_thread ? std::optional(m_thread->id) : std::optional<QString>())) {
            draftMessage = closed->draft;
            kit::addFadeTransition(tableView(), reloadFadeSeconds);
            tableView()->reloadData();
        }
        if (isViewLoaded())
            m_noSelection->hide();
    } else if (const auto *thread = action.payload<Action::ThreadSelected>()) {
        configureThreadStream.onNext(thread->thread);
    } else if (const auto *interaction = action.payload<Action::InteractionSelected>()) {
        configureThreadStream.onNext(interaction->thread);
    } else if (const auto *threads = action.payload<Action::ThreadsSelected>()) {
        // An inline draft outlives an empty selection, and a selection of several threads changes
        // nothing here.
        if (threads->threads.empty() && !draftMessage) {
            m_awaitedThreadId.reset();
            configureWithIsInboxZero(false);
        }
    } else if (const auto *sidebar = action.payload<Action::RightSideBarCollapsed>()) {
        contactButton()->setVisible(sidebar->collapsed);
    } else if (const auto *height = action.payload<Action::DraftHeightChanged>()) {
        draftHeightChanged(height->draft, height->height);
    } else if (action.kind() == Action::Kind::logout) {
        // The pane outlives the session: the signed-out user's draft is let
        // go unsaved, so it never reaches the next user's store.
        draftMessage.reset();
        clearInlineDraft(true);
        m_awaitedThreadId.reset();
        configureWithIsInboxZero(false);
    }
}

void ThreadDetailViewController::draftPoppedOut(const std::shared_ptr<Draft> &draft)
{
    if (!draft || !draftMessage || draftMessage->id != draft->id)
        return;
    // In the drafts tab the thread was there for the draft's sake, so its messages leave with it;
    // elsewhere they stay and only the draft row goes.
    if (selectedTab && selectedTab->kind() == Tab::Kind::drafts) {
        m_thread.reset();
        messages.clear();
    }
    draftMessage.reset();
    if (messages.empty()) {
        subjectLabel()->setFullText(QString());
        // No view keeps the keyboard.
        if (QWidget *window = view()->window()) {
            if (QWidget *focused = window->focusWidget())
                focused->clearFocus();
        }
    }
    kit::addFadeTransition(tableView(), reloadFadeSeconds);
    tableView()->reloadData();
}

void ThreadDetailViewController::draftHeightChanged(const std::shared_ptr<Draft> &draft, double height)
{
    // A height counts only when finite, clamped like a message's.
    if (!std::isfinite(height))
        return;
    // A report of -20 becomes 0, so h is draftChrome alone, and the kept height is then raised to
    // minimumDraftHeight if that is larger.
    const double reported = std::clamp(height, 0.0, maxContentHeight);
    const double h = reported + draftChrome;
    if (draft && draftMessage && draft->id == draftMessage->id) {
        double kept = std::max(h, minimumDraftHeight);
        // A new message is no taller than its window allows; a reply may be
        // (its row shows no more than the table, draftRowHeight).
        QWidget *window = isViewLoaded() ? view()->window() : nullptr;
        // A view outside any window is its own window(), whose frame sets no useful limit. In a
        // window 700 high with a margin of 100, a kept height of 900 becomes 600; a window smaller
        // than the margin gives 0 and not a negative height.
        if (!draft->threadId && kept > defaultDraftHeight && window && window != view())
            kept = std::max(0.0, std::min(double(window->frameGeometry().height()) - draftWindowMargin, kept));
        draftHeight = kept;
    } else {
        // A report from a draft other than the one held drops the kept height.
        draftHeight.reset();
    }
    // The draft's row follows the messages: with 3 of them it is row 3.
    if (h != defaultDraftHeight)
        noteRowHeightsChanged({ int(messages.size()) });
}

} // namespace orvanta
