// The reading pane following the library's stores: a newer copy of the shown
// thread, its star set elsewhere, the real thread of a message just sent in a
// new conversation, a late unsubscribe link, and the life of the inline draft.
#include "reading/ThreadDetailViewController.h"

#include "controls/ElidedLabel.h"
#include "controls/ViewFades.h"
#include "kit/SegmentedControl.h"
#include "kit/TableTransitions.h"
#include "popovers/ThreadActionButton.h"
#include "reading/ComposeDraftTableCellView.h"
#include "state/LibraryStores.h"
#include "state/StateStore.h"

#include "Base/Network/APIError.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Mail/Stores/MessageStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"

#include <QLabel>

#include <algorithm>

namespace orvanta {

namespace {

// A new inline row fades in faster than a whole new content.
constexpr double newDraftRowFadeSeconds = 0.2;
constexpr double inboxZeroSendFadeSeconds = 0.2;

} // namespace

void ThreadDetailViewController::subscribeThreadStore()
{
    forever.add(m_stores.threadStore.observeOn(Scheduler::main())
                    .filter([this](const ThreadStoreEvent &action) { return shouldHandleThreadStoreAction(action); })
                    .subscribe([this](const ThreadStoreEvent &action) { handleThreadStoreAction(action); }));
}

bool ThreadDetailViewController::shouldHandleThreadStoreAction(const ThreadStoreEvent &action)
{
    switch (action.kind()) {
    case ThreadStoreEvent::Case::single: {
        const std::optional<Thread> thread = action.model();
        if (!thread)
            return false;
        // A message sent in a new conversation carries its own SMTP id as
        // its thread id until the store knows the thread it went into.
        if (messages.size() == 1) {
            const Message &first = *messages.front();
            if (first.sent && first.smtpId && *first.smtpId == first.threadId) {
                const bool holdsIt = std::any_of(thread->messages.begin(), thread->messages.end(),
                    [&first](const ThreadMessage &summary) { return summary.rfcId == first.threadId; });
                if (holdsIt) {
                    messages.clear();
                    m_thread = *thread;
                    configure(*thread);
                    return false;
                }
            }
        }
        // The thread asked for before its messages were stored (a selection
        // during the first sync): announced once they are, it loads again.
        if (m_awaitedThreadId == thread->id && m_stores.messageStore.hasStoredMessages(thread->id)) {
            awaitedThreadStored(*thread);
            return false;
        }
        return m_thread && m_thread->id == thread->id;
    }
    case ThreadStoreEvent::Case::updated: {
        const std::optional<Thread> changed = action.model();
        return changed && m_thread && m_thread->id == changed->id;
    }
    case ThreadStoreEvent::Case::batch:
    case ThreadStoreEvent::Case::deleted:
    case ThreadStoreEvent::Case::completed:
        break;
    }
    return false;
}

void ThreadDetailViewController::handleThreadStoreAction(const ThreadStoreEvent &action)
{
    const std::optional<Thread> thread = action.model();
    if (!thread)
        return;
    if (action.kind() == ThreadStoreEvent::Case::single) {
        // A copy without a valid date is never the newer one.
        if (m_thread && thread->internalDate.isValid() && thread->internalDate > m_thread->internalDate)
            configureThreadStream.onNext(*thread);
    } else if (action.kind() == ThreadStoreEvent::Case::updated) {
        starButton()->setSelected(thread->starred());
    }
}

void ThreadDetailViewController::subscribeMessageStore()
{
    forever.add(m_stores.messageStore.observeOn(Scheduler::main()).subscribe([this](const MessageStoreEvent &action) {
        handleMessageStoreAction(action);
    }));
}

void ThreadDetailViewController::handleMessageStoreAction(const MessageStoreEvent &action)
{
    if (action.kind() != MessageStoreEvent::Case::completed)
        return;
    const MessageStoreAction *event = action.action();
    if (!event || event->kind() != MessageStoreAction::Case::messageUpdated)
        return;
    const Message &message = event->message();
    if (m_thread && message.threadId == m_thread->id && message.unsubscribeUrl)
        unsubscribeButton()->show();
}

void ThreadDetailViewController::subscribeDraftStore()
{
    forever.add(m_stores.draftStore.observeOn(Scheduler::main()).subscribe([this](const DraftStoreEvent &action) {
        handleDraftStoreAction(action);
    }));
}

void ThreadDetailViewController::handleDraftStoreAction(const DraftStoreEvent &action)
{
    const std::optional<QString> shownId = m_thread ? std::optional(m_thread->id) : std::nullopt;
    // A draft without an id is nobody's inline draft.
    const auto isInline
        = [this](const Draft &draft) { return draftMessage && !draft.id.isEmpty() && draftMessage->id == draft.id; };
    switch (action.kind()) {
    case DraftStoreEvent::Case::created: {
        const std::optional<Draft> draft = action.model();
        if (!draft || !draft->threadId || !shownId || *draft->threadId != *shownId)
            return;
        // The reply set draftMessage before saving: the reload shows its row.
        m_replyControl->hide();
        kit::addFadeTransition(m_tableView, newDraftRowFadeSeconds);
        m_tableView->reloadData();
        m_tableView->scrollToEnd();
        return;
    }
    case DraftStoreEvent::Case::updated: {
        const std::optional<Draft> draft = action.model();
        if (draft && isInline(*draft))
            draftMessage = std::make_shared<Draft>(*draft);
        return;
    }
    case DraftStoreEvent::Case::deleted: {
        const std::optional<Draft> draft = action.model();
        if (!draft || !isInline(*draft))
            return;
        if (selectedTab && selectedTab->kind() == Tab::Kind::drafts) {
            m_thread.reset();
            messages.clear();
        }
        draftMessage.reset();
        clearInlineDraft(true);
        if (messages.empty()) {
            m_subject->setFullText(QString());
            if (view()->window())
                view()->setFocus();
        }
        if (m_thread) {
            const int rows = m_tableView->numberOfRows();
            if (rows == int(messages.size()) + 1 && rows != 1) {
                m_replyControl->show();
                m_tableView->removeRows(std::set<int> { rows - 1 }, TableAnimation::effectFade);
            } else {
                configure(*m_thread);
            }
        } else {
            kit::addFadeTransition(m_tableView, reloadFadeSeconds);
            m_tableView->reloadData();
        }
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
    case DraftStoreAction::Case::sent: {
        if ((!ofShownThread && !isInline(draft)) || !event->message())
            return;
        const Message &message = *event->message();
        messages.push_back(std::make_shared<Message>(message));
        draftMessage.reset();
        clearInlineDraft(true);
        setHeaderVisible(true);
        m_replyControl->show();
        if (messages.size() == 1) {
            m_subject->setFullText(message.subject.isEmpty() ? QStringLiteral("(No Subject)") : message.subject);
            if (const std::optional<Thread> stored = m_stores.threadStore.fetchThread(message.threadId))
                m_participants->setFullText(stored->participantNamesString());
        }
        identifyMessagePreviewRows();
        m_noSelection->hide();
        if (m_inboxZeroContainer)
            fadeOut(m_inboxZeroContainer, inboxZeroSendFadeSeconds);
        m_tableView->reloadData();
        StateStore::sharedInstance().focusThreadsTable();
        kit::addFadeTransition(m_tableView, reloadFadeSeconds);
        m_tableView->reloadData();
        return;
    }
    case DraftStoreAction::Case::sendingError: {
        // Only a failure on the service gives the draft back; the typed
        // cause decides, never its text.
        const APIError *cause = event->error() ? event->error()->as<APIError>() : nullptr;
        if (!cause || cause->kind() != APIError::Case::serverError || !ofShownThread)
            return;
        messages.clear();
        configure(std::make_shared<Draft>(draft));
        return;
    }
    case DraftStoreAction::Case::undoSend: {
        if (const std::optional<Message> &message = event->message()) {
            const QString id = message->id;
            std::erase_if(messages, [&id](const std::shared_ptr<Message> &shown) { return shown->id == id; });
        }
        configure(std::make_shared<Draft>(draft));
        kit::addFadeTransition(m_tableView, reloadFadeSeconds);
        m_tableView->reloadData();
        return;
    }
    default:
        return;
    }
}

} // namespace orvanta
