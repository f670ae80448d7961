// Members of ThreadStore, defined here because the drafts sit above the
// threads: a sent message shown in the threads at once, and taken back when
// its send fails or is undone.
#include "Mail/Stores/ThreadStore.h"

#include "Base/Network/API.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Mail/Records/MailDomain.h"
#include "Mail/Records/Message.h"
#include "Mail/Stores/ThreadStoreSubscriptions.h"
#include "Reporting/Analytics.h"
#include "User/Account.h"

#include <algorithm>

namespace orvanta {

namespace {

// Reminders are told apart by their date alone; none equals none.
bool sameWaitingDate(const std::optional<ThreadWaiting> &a, const std::optional<ThreadWaiting> &b)
{
    // Handled before the dates are read, as either side may be empty: none against none is true,
    // none against a date is false.
    if (!a || !b)
        return !a && !b;
    return a->when == b->when;
}

} // namespace

void ThreadStore::subscribeDraftStore()
{
    if (!m_dependencies.drafts)
        return;
    // The subscription holds the store weakly, so it does not keep it alive; an event that arrives
    // after the store is gone does nothing.
    const std::weak_ptr<ThreadStore> weak = weakSelf();
    forever().add(m_dependencies.drafts->subscribe([weak](const DraftStore::StoreAction &event) {
        const std::shared_ptr<ThreadStore> store = weak.lock();
        if (!store)
            return;
        // A draft can also fail through a plain store update, with no sendingError event, so a
        // stored status of Failed takes the message back as well. Other updates end here.
        if (event.kind() == DraftStore::StoreAction::Case::updated) {
            if (const std::optional<Draft> draft = event.model(); draft && draft->status == DraftStatus::Failed)
                store->deleteOptimisticDraft(*draft);
            return;
        }
        const DraftStoreAction *action = event.action();
        if (!action || !action->draft())
            return;
        if (action->kind() == DraftStoreAction::Case::sent && action->message()) {
            // The event is read-only and createOptimistic takes a mutable reference, hence the
            // copy.
            Draft draft = *action->draft();
            store->createOptimistic(draft, *action->message());
        } else if (action->kind() == DraftStoreAction::Case::sendingError) {
            store->deleteOptimisticDraft(*action->draft());
        }
    }));
}

// Shows a sent message before its delivered copy arrives. When the draft's thread is stored, the
// message's summary is added there or replaced; a draft without a thread id, or whose thread is
// not stored, gets a new thread made from the message. The write lock covers the read and both
// saves, so no other writer under that lock can slip in between, and it is released before the
// event goes out.
void ThreadStore::createOptimistic(Draft &draft, Message message)
{
    // An alias's messages belong to the account that owns it.
    if (const std::shared_ptr<Account> account = draft.account()) {
        // Set before any summary or thread is built, as those are made from this copy of the
        // message and are stored with its account.
        if (const std::optional<QString> owner = account->aliasAccountId())
            message.accountId = *owner;
    }
    std::unique_lock lock(m_writeLock);
    if (draft.threadId) {
        if (const std::optional<Thread> stored = fetchThread(*draft.threadId)) {
            // The draft store may tell of one send more than once: the
            // message keeps one summary, and once its delivered copy is
            // listed it gets none of its own again.
            const std::optional<QString> smtpId
                = message.smtpId && !message.smtpId->isEmpty() ? message.smtpId : std::nullopt;
            // Delivered means listed under the same SMTP id and not optimistic. Without a usable
            // SMTP id the check is skipped, an empty one counting as none; with a match nothing is
            // stored or published.
            const auto isDelivered
                = [&smtpId](const Thread::Message &summary) { return !summary.optimistic && summary.rfcId == smtpId; };
            if (smtpId && std::any_of(stored->messages.begin(), stored->messages.end(), isDelivered))
                return;
            Thread extended = *stored;
            const auto isOwn = [&message](const Thread::Message &summary) { return summary.id == message.id; };
            const auto own = std::find_if(extended.messages.begin(), extended.messages.end(), isOwn);
            if (own == extended.messages.end()) {
                extended.messages.append(Thread::Message(message, true));
            } else {
                *own = Thread::Message(message, true);
                // Later repeats of the id are dropped after the first is refreshed in place: ids
                // A, M, M become A, M, with M keeping its position.
                extended.messages.erase(
                    std::remove_if(std::next(own), extended.messages.end(), isOwn), extended.messages.end());
            }
            extended.when.reset();
            extended.waiting = draft.waiting;
            extended.lastSent = message.date;
            cache().save(message);
            cache().save(extended);
            lock.unlock();
            emit(StoreAction::updated(*stored, extended));
            return;
        }
    }
    Thread thread(message);
    thread.waiting = draft.waiting;
    cache().save(message);
    cache().save(thread);
    lock.unlock();
    emit(StoreAction::single(thread));
}

// Takes back what createOptimistic showed, in two steps: the thread and message stored under the
// sent message's id go first, then the draft's own thread, if stored, loses the summary and has
// its reminder and last sent date worked out again. Finally the service's thread is fetched to
// correct those values. It may run for a draft that never had an optimistic message; the removals
// then match nothing.
void ThreadStore::deleteOptimisticDraft(const Draft &draft)
{
    const QString messageId = sentDraftMessageId(draft.id);
    const QueryParameters byId { { QStringLiteral("id"), messageId } };
    {
        std::lock_guard lock(m_writeLock);
        cache().delete_(Query { .entity = Thread::entityName(), .parameters = byId });
        cache().delete_(Query { .entity = Message::entityName(), .parameters = byId });
    }
    // Only the id matters to the lists: a reply's thread is not this one.
    emit(StoreAction::deleted(Thread(QJsonObject { { QStringLiteral("id"), messageId } })));
    if (!draft.threadId)
        return;

    std::unique_lock lock(m_writeLock);
    const std::optional<Thread> stored = fetchThread(*draft.threadId);
    if (!stored)
        return;
    Thread restored = *stored;
    // Only a reminder with the draft's date is cleared, as that is the one the send put there; a
    // reminder set since to another date stays.
    if (sameWaitingDate(restored.waiting, draft.waiting))
        restored.waiting.reset();
    restored.messages.removeIf([&messageId](const Thread::Message &summary) { return summary.id == messageId; });
    // Computed after the summary is removed, otherwise the withdrawn message could still count as
    // the last one sent. With no sent message left the date is empty.
    const std::optional<Thread::Message> lastSent = restored.lastSentMessage();
    restored.lastSent = lastSent ? std::optional<QDateTime>(lastSent->internalDate) : std::nullopt;
    cache().save(restored);
    lock.unlock();
    emit(StoreAction::updated(*stored, restored));

    // The reminder and the dates as the service now has them.
    const std::weak_ptr<ThreadStore> weak = weakSelf();
    // The failure handler is empty, so when the fetch fails the locally restored thread stands.
    m_subscriptions->hold<Thread>(
        get(*draft.threadId),
        [weak, id = *draft.threadId](const Thread &service) {
            const std::shared_ptr<ThreadStore> store = weak.lock();
            if (!store)
                return;
            std::optional<Thread> refreshed;
            {
                // Read again after the wait: what was written to the thread
                // meanwhile stays.
                std::lock_guard lock(store->m_writeLock);
                const std::optional<Thread> current = store->fetchThread(id);
                // Ends quietly when the thread has been deleted during the wait or already agrees
                // in all three values, so no needless write or event follows.
                if (!current
                    || (sameWaitingDate(service.waiting, current->waiting) && service.lastSent == current->lastSent
                        && service.when == current->when))
                    return;
                refreshed = *current;
                refreshed->waiting = service.waiting;
                refreshed->lastSent = service.lastSent;
                refreshed->when = service.when;
                store->cache().save(*refreshed);
            }
            store->emit(StoreAction::updated(service, *refreshed));
        },
        {}, m_subscriptions);
}

// Asks the service to cancel the send and changes nothing locally until it answers. On success the
// reply is stored as the draft, its optimistic message is taken back, and undoSend is published
// last, so subscribers find the cache already restored. On failure the optimistic message stays.
void ThreadStore::undoSend(const Message &message)
{
    Analytics::sharedInstance().track(AnalyticsEvent::UndoSend);
    // The draft's id is recovered from the message's by stripping the brackets and the mail
    // domain: with D for the domain, <abc@D> gives abc. An id without those parts passes through
    // unchanged.
    QString draftId = message.id;
    draftId.remove(QLatin1Char('<'));
    draftId.remove(QLatin1Char('@') + mailDomain() + QLatin1Char('>'));
    const std::weak_ptr<ThreadStore> weak = weakSelf();
    m_subscriptions->hold<Draft>(
        api()->requestObject<Draft>(HTTPMethod::post,
            QStringLiteral("v1/drafts/") + API::pathSegment(draftId) + QStringLiteral("/cancelSend"), std::nullopt,
            Scheduler::main()),
        [weak, message](const Draft &reply) {
            const std::shared_ptr<ThreadStore> store = weak.lock();
            if (!store)
                return;
            store->cache().save(reply);
            store->deleteOptimisticDraft(reply);
            if (DraftStore *drafts = store->m_dependencies.drafts)
                drafts->emit(DraftStore::StoreAction::completed(DraftStoreAction::undoSend(reply, message)));
        },
        // The message went out after all: the application says so.
        [weak, message](const Error &error) {
            const std::shared_ptr<ThreadStore> store = weak.lock();
            if (store && store->m_dependencies.drafts)
                store->m_dependencies.drafts->emit(
                    DraftStore::StoreAction::completed(DraftStoreAction::undoSendFailed(message, error)));
        },
        m_subscriptions);
}

} // namespace orvanta
