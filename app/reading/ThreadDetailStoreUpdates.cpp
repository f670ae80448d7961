/*
 * Turns events of the thread, message and draft stores into calls on the reading pane. The
 * handlers read the pane's thread, messages or inline draft as an event arrives and use them to
 * decide whether to call the delegate. Thread events pass through a filter first, which itself
 * answers two cases and stops them there. Draft events come in two shapes: changes to a draft,
 * handled by the event's kind, and completed actions such as a send, handled by the action they
 * carry.
 */
#include "reading/ThreadDetailStoreUpdates.h"

#include "Base/Network/APIError.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"

#include <algorithm>

namespace orvanta {

// Only keeps references, so the stores and the pane must outlive this object. Nothing arrives
// before subscribe.
ThreadDetailStoreUpdates::ThreadDetailStoreUpdates(ThreadStore &threadStore, MessageStore &messageStore,
    DraftStore &draftStore, ThreadDetailStoreUpdatesDelegate &pane)
    : m_threadStore(threadStore)
    , m_messageStore(messageStore)
    , m_draftStore(draftStore)
    , m_pane(pane)
{
}

ThreadDetailStoreUpdates::~ThreadDetailStoreUpdates()
{
    m_subscriptions.dispose();
}

// A second call would add a second set of subscriptions, and the pane would hear of each event
// twice.
void ThreadDetailStoreUpdates::subscribe()
{
    // observeOn comes before filter because the filter reads and calls the pane, which belongs to
    // the main thread.
    m_subscriptions.add(
        m_threadStore.observeOn(Scheduler::main())
            .filter([this](const ThreadStoreEvent &action) { return shouldHandleThreadStoreAction(action); })
            .subscribe([this](const ThreadStoreEvent &action) { handleThreadStoreAction(action); }));
    m_subscriptions.add(m_messageStore.observeOn(Scheduler::main()).subscribe([this](const MessageStoreEvent &action) {
        handleMessageStoreAction(action);
    }));
    m_subscriptions.add(m_draftStore.observeOn(Scheduler::main()).subscribe([this](const DraftStoreEvent &action) {
        handleDraftStoreAction(action);
    }));
}

bool ThreadDetailStoreUpdates::shouldHandleThreadStoreAction(const ThreadStoreEvent &action)
{
    const std::optional<Thread> &shown = m_pane.shownThread();
    switch (action.kind()) {
    case ThreadStoreEvent::Case::single: {
        const std::optional<Thread> thread = action.model();
        if (!thread)
            return false;
        // A message sent in a new conversation carries its own SMTP id as
        // its thread id until the store knows the thread it went into.
        const std::vector<std::shared_ptr<Message>> &messages = m_pane.shownMessages();
        // Example: the one message has smtpId and threadId both "a", and a thread "t9" arrives
        // with a summary whose rfcId is "a", so the pane adopts "t9". Returning false then keeps
        // the event from handleThreadStoreAction, as the pane has already been told.
        if (messages.size() == 1) {
            const Message &first = *messages.front();
            if (first.sent && first.smtpId && *first.smtpId == first.threadId) {
                const bool holdsIt = std::any_of(thread->messages.begin(), thread->messages.end(),
                    [&first](const ThreadMessage &summary) { return summary.rfcId == first.threadId; });
                if (holdsIt) {
                    m_pane.adoptThreadOfSentMessage(*thread);
                    return false;
                }
            }
        }
        // The thread asked for before its messages were stored (a selection
        // during the first sync): announced once they are, it loads again.
        if (m_pane.awaitedThread() == thread->id && m_messageStore.hasStoredMessages(thread->id)) {
            m_pane.awaitedThreadStored(*thread);
            return false;
        }
        // Also reached by the awaited thread while its messages are not stored, which then passes
        // only if it is already the shown one.
        return shown && shown->id == thread->id;
    }
    case ThreadStoreEvent::Case::updated: {
        const std::optional<Thread> changed = action.model();
        return changed && shown && shown->id == changed->id;
    }
    case ThreadStoreEvent::Case::batch:
    case ThreadStoreEvent::Case::deleted:
    case ThreadStoreEvent::Case::completed:
        break;
    }
    return false;
}

void ThreadDetailStoreUpdates::handleThreadStoreAction(const ThreadStoreEvent &action)
{
    const std::optional<Thread> thread = action.model();
    if (!thread)
        return;
    if (action.kind() == ThreadStoreEvent::Case::single) {
        // A copy without a valid date is never the newer one.
        const std::optional<Thread> &shown = m_pane.shownThread();
        // Strictly later: a copy with the same date, such as the shown one announced again,
        // changes nothing.
        if (shown && thread->internalDate.isValid() && thread->internalDate > shown->internalDate)
            m_pane.showNewerCopy(*thread);
    } else if (action.kind() == ThreadStoreEvent::Case::updated) {
        // Only the star is taken from a local update; the rows are not configured again.
        m_pane.showStarred(thread->starred());
    }
}

void ThreadDetailStoreUpdates::handleMessageStoreAction(const MessageStoreEvent &action)
{
    if (action.kind() != MessageStoreEvent::Case::completed)
        return;
    const MessageStoreAction *event = action.action();
    if (!event || event->kind() != MessageStoreAction::Case::messageUpdated)
        return;
    const Message &message = event->message();
    const std::optional<Thread> &shown = m_pane.shownThread();
    // The button is only turned on here; an update without a link leaves it as it was.
    if (shown && message.threadId == shown->id && message.unsubscribeUrl)
        m_pane.showUnsubscribeButton();
}

void ThreadDetailStoreUpdates::handleDraftStoreAction(const DraftStoreEvent &action)
{
    const std::optional<Thread> &shown = m_pane.shownThread();
    const std::optional<QString> shownId = shown ? std::optional(shown->id) : std::nullopt;
    // A draft without an id is nobody's inline draft.
    const auto isInline = [this](const Draft &draft) {
        const std::shared_ptr<Draft> &kept = m_pane.inlineDraft();
        return kept && !draft.id.isEmpty() && kept->id == draft.id;
    };
    switch (action.kind()) {
    case DraftStoreEvent::Case::created: {
        const std::optional<Draft> draft = action.model();
        // Matched by thread, not by draft id. A draft without a thread, or a pane without one,
        // shows no row.
        if (!draft || !draft->threadId || !shownId || *draft->threadId != *shownId)
            return;
        // The reply set the inline draft before saving: its row shows now.
        m_pane.showInlineDraftRow();
        return;
    }
    case DraftStoreEvent::Case::updated: {
        const std::optional<Draft> draft = action.model();
        if (draft && isInline(*draft))
            m_pane.keepInlineDraft(*draft);
        return;
    }
    case DraftStoreEvent::Case::deleted: {
        const std::optional<Draft> draft = action.model();
        if (draft && isInline(*draft))
            m_pane.removeDeletedInlineDraft();
        return;
    }
    case DraftStoreEvent::Case::completed:
        break;
    case DraftStoreEvent::Case::cleared:
        return;
    }

    const DraftStoreAction *event = action.action();
    if (!event || !event->draft())
        return;
    const Draft &draft = *event->draft();
    // Both absent count as equal here: a new conversation while no thread is
    // shown.
    const bool ofShownThread = draft.threadId == shownId;
    switch (event->kind()) {
    case DraftStoreAction::Case::sent:
        // The inline draft counts even if its thread is not the shown one. A send that brings no
        // message changes nothing.
        if ((ofShownThread || isInline(draft)) && event->message())
            m_pane.showSentMessage(draft, *event->message());
        return;
    case DraftStoreAction::Case::sendingError: {
        // Only a failure on the service gives the draft back; the typed
        // cause decides, never its text.
        const APIError *cause = event->error() ? event->error()->as<APIError>() : nullptr;
        // Without an APIError of this kind the pane stays as it is, and a refused draft of another
        // thread does not disturb it either.
        if (cause && cause->kind() == APIError::Case::serverError && ofShownThread)
            m_pane.giveBackRefusedDraft(draft);
        return;
    }
    case DraftStoreAction::Case::undoSend:
        // Unlike a send or its failure, this is not compared with the shown thread: the pane is
        // handed the draft whatever it shows. The message may be absent.
        m_pane.giveBackUndoneDraft(draft, event->message());
        return;
    default:
        return;
    }
}

} // namespace orvanta
