#pragma once

#include "Base/Sync/APIStoreAction.h"
#include "Base/Sync/LazyStoreAction.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"
#include "Observables/CompositeDisposable.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class DraftStore;
class DraftStoreAction;
class MessageStore;
class MessageStoreAction;
class ThreadStore;
enum class ThreadStoreAction;
struct Draft;

// What the store updates read of the reading pane and ask of it.
class ThreadDetailStoreUpdatesDelegate {
public:
    virtual ~ThreadDetailStoreUpdatesDelegate() = default;

    virtual const std::optional<Thread> &shownThread() const = 0;
    virtual const std::vector<std::shared_ptr<Message>> &shownMessages() const = 0;
    virtual const std::shared_ptr<Draft> &inlineDraft() const = 0;
    // The thread configured whose messages have not shown yet.
    virtual const std::optional<QString> &awaitedThread() const = 0;

    // The message sent in a new conversation went into thread.
    virtual void adoptThreadOfSentMessage(const Thread &thread) = 0;
    // The awaited thread was announced with its messages stored.
    virtual void awaitedThreadStored(const Thread &thread) = 0;
    virtual void showNewerCopy(const Thread &thread) = 0;
    virtual void showStarred(bool starred) = 0;
    virtual void showUnsubscribeButton() = 0;
    // The inline draft of the shown thread was saved for the first time.
    virtual void showInlineDraftRow() = 0;
    virtual void keepInlineDraft(const Draft &draft) = 0;
    virtual void removeDeletedInlineDraft() = 0;
    // The inline draft (or a draft of the shown thread) went out as message;
    // a copy of it already shown (the same message id or Message-ID, or an
    // id made from the draft's) gives way to it.
    virtual void showSentMessage(const Draft &draft, const Message &message) = 0;
    // The service refused to send a draft of the shown thread.
    virtual void giveBackRefusedDraft(const Draft &draft) = 0;
    // The send of draft was undone; unsent, the message it had become.
    virtual void giveBackUndoneDraft(const Draft &draft, const std::optional<Message> &unsent) = 0;
};

// The reading pane following the library's stores: a newer copy of the shown
// thread, its star set elsewhere, the real thread of a message just sent in a
// new conversation, the awaited thread stored, a late unsubscribe link, and
// the life of the inline draft (shown once saved, kept current, taken away
// when deleted, replaced by its message when sent, back when its send failed
// on the service or was undone).
//
// It owns the pane's subscriptions to the thread, message and draft stores,
// all observed on the main thread, from subscribe() until it goes; it decides
// what an event means for what the pane shows (read through the delegate at
// the event, never kept) and tells the pane once, in the delegate's words.
// Main thread only.
class ThreadDetailStoreUpdates {
public:
    using ThreadStoreEvent = LazyStoreAction<Thread, ThreadStoreAction>;
    using MessageStoreEvent = LazyStoreAction<Message, MessageStoreAction>;
    using DraftStoreEvent = APIStoreAction<Draft, DraftStoreAction>;

    ThreadDetailStoreUpdates(ThreadStore &threadStore, MessageStore &messageStore, DraftStore &draftStore,
        ThreadDetailStoreUpdatesDelegate &pane);
    ~ThreadDetailStoreUpdates();
    ThreadDetailStoreUpdates(const ThreadDetailStoreUpdates &) = delete;
    ThreadDetailStoreUpdates &operator=(const ThreadDetailStoreUpdates &) = delete;

    // Once.
    void subscribe();

private:
    // A copy of the shown thread, or (adopting the thread of a message just
    // sent in a new conversation, or loading the awaited thread, which it
    // asks itself) false.
    bool shouldHandleThreadStoreAction(const ThreadStoreEvent &action);
    // A newer copy of the shown thread is shown again; a local change shows
    // its star.
    void handleThreadStoreAction(const ThreadStoreEvent &action);
    // A message of the shown thread updated with an unsubscribe link shows
    // the unsubscribe button.
    void handleMessageStoreAction(const MessageStoreEvent &action);
    void handleDraftStoreAction(const DraftStoreEvent &action);

    ThreadStore &m_threadStore;
    MessageStore &m_messageStore;
    DraftStore &m_draftStore;
    ThreadDetailStoreUpdatesDelegate &m_pane;
    CompositeDisposable m_subscriptions;
};

} // namespace orvanta
