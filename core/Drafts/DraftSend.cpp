// The draft store's sends: now or later, a schedule taken back, and the
// files whose marker the user deleted from the body dropped before a send.
#include "Drafts/DraftStore.h"

#include "Base/Network/APIError.h"
#include "Base/Network/NetworkStore.h"
#include "Base/Network/Session.h"
#include "Drafts/AttachmentCommitStore.h"
#include "Drafts/AttachmentError.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/MailDispatcher.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"
#include "Observables/Zip.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/SystemLog.h"
#include "User/Preferences.h"
#include "User/User.h"

namespace orvanta {

namespace {

const QString cloudMarkerPrefix = QStringLiteral("data-ov-attachment-id-");
const QString inlineMarkerPrefix = QStringLiteral("ov-inline-id-");

// Whether an element of the document has exactly this id. Ids come from the
// service, so they are compared as text, never put into a selector.
bool hasElementWithId(const HtmlDocument &document, const QString &id)
{
    for (const HtmlNode &element : document.select(QStringLiteral("[id]"))) {
        if (element.attribute(QStringLiteral("id")) == id)
            return true;
    }
    return false;
}

// Where an unschedule waits for its answer: apart from the draft's own tag,
// which the resolve worker's save of the same draft clears, and cleared by a
// send of the draft.
QString unscheduleTag(const QString &draftId)
{
    return draftId + QStringLiteral("/unschedule");
}

bool sendAndArchivePreference()
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr;
    if (preferences)
        return preferences->settings().sendAndArchive;
    return Preferences(QJsonObject()).settings().sendAndArchive;
}

} // namespace

AttachmentCommitStore *DraftStore::attachmentQueue() const
{
    return m_dependencies.attachments ? m_dependencies.attachments() : nullptr;
}

void DraftStore::send(Draft &draft, std::optional<QDateTime> later, bool toggleSendArchive, bool immediate)
{
    emit(StoreAction::completed(DraftStoreAction::sending(draft)));
    {
        // A second chain would send the message twice.
        std::lock_guard lock(m_sendingMutex);
        if (m_sending.contains(draft.id))
            return;
        m_sending.insert(draft.id);
    }
    draft.scheduledDate = later;
    draft.status = later ? DraftStatus::Scheduled : DraftStatus::Draft;
    // Created at the service by the worker since this instance was made:
    // sent as a change, since a second creation would be refused.
    if (draft.isNew) {
        if (const std::optional<Draft> stored = fetch(draft.id); stored && !stored->isNew)
            draft.isNew = false;
    }
    m_dependencies.sync->saveCancelable().cancel(draft.id);
    m_dependencies.sync->saveCancelable().cancel(unscheduleTag(draft.id));
    std::optional<QJsonObject> parameters;
    if (immediate)
        parameters = QJsonObject { { QStringLiteral("delay"), 0 } };

    const Draft given = draft;
    const auto copy = std::make_shared<Draft>(draft);
    const std::weak_ptr<DraftStore> weak = weakSelf();
    Scheduler::concurrent(Scheduler::Priority::userInitiated)
        .schedule([weak, copy, given, later, toggleSendArchive, parameters] {
            if (const std::shared_ptr<DraftStore> self = weak.lock())
                self->runSend(copy, given, later, toggleSendArchive, parameters);
        });
}

void DraftStore::runSend(const std::shared_ptr<Draft> &copy, const Draft &given, std::optional<QDateTime> later,
    bool toggleSendArchive, std::optional<QJsonObject> parameters)
{
    const Scheduler pool = Scheduler::concurrent(Scheduler::Priority::userInitiated);
    const std::weak_ptr<DraftStore> weak = weakSelf();
    const auto failed = [weak, copy](const Error &error) {
        if (const std::shared_ptr<DraftStore> self = weak.lock()) {
            self->sendFailed(*copy, error);
            self->sendEnded(copy->id);
        }
    };

    if (AttachmentCommitStore *attachments = attachmentQueue();
        attachments && !attachments->fetchUnresolvedCommits(copy->id).empty()) {
        emit(StoreAction::completed(DraftStoreAction::stillAttaching()));
        failed(AttachmentError::stillAttaching());
        return;
    }
    if (m_dependencies.networkStore && !m_dependencies.networkStore->networkReachable()) {
        failed(APIError::offline());
        return;
    }

    Observable<Draft> cleaned = SingleEmitObservable(*copy);
    if (std::optional<HtmlDocument> document = HtmlDocument::parse(copy->body)) {
        copy->removeLinkPreviewAccessory(*document);
        copy->checkForCalendarInvite(*document);
        copy->updateInlineImages(*document);
        cleaned = resolveDeletedAttachments(*copy, *document);
    }
    const std::shared_ptr<APISync<Draft>> sync = m_dependencies.sync;
    // The requests run on the engine's queue, whose thread has the event
    // loop they need (a pool thread has none); their outcome is taken back
    // to the pool as one action, so that its events keep their order.
    const Scheduler network = Scheduler::serial(sync->syncQueue());
    const Observable<std::optional<QJsonObject>> chain
        = cleaned.flatMap([sync, network](const Draft &ready) { return sync->save(ready, network); })
              .flatMap([sync, network, parameters](const Draft &saved) {
                  return sync->action(HTTPMethod::post, saved.id, QStringLiteral("send"), 2, parameters, network);
              });
    // One answer settles the send; a stream that ends without one is a
    // failure of ours, not the service's.
    const auto settled = std::make_shared<std::atomic<bool>>(false);
    forever().add(chain.subscribe(
        [weak, copy, given, later, toggleSendArchive, settled, pool](const std::optional<QJsonObject> &reply) {
            if (settled->exchange(true))
                return;
            pool.schedule([weak, copy, given, later, toggleSendArchive, reply] {
                if (const std::shared_ptr<DraftStore> self = weak.lock()) {
                    self->sendAnswered(given, *copy, reply, later, toggleSendArchive);
                    self->sendEnded(copy->id);
                }
            });
        },
        [failed, settled, pool](const Error &error) {
            if (!settled->exchange(true))
                pool.schedule([failed, error] { failed(error); });
        },
        [failed, settled, pool] {
            if (!settled->exchange(true))
                pool.schedule([failed] {
                    failed(Error(ErrorCategory::Permanent, QStringLiteral("the send ended without an answer")));
                });
        }));
}

void DraftStore::sendFailed(const Draft &copy, const Error &error)
{
    // The upload queue's refusal was told as stillAttaching already.
    if (error.is<AttachmentError>())
        return;
    if (error.is<APIError>()) {
        qCWarning(systemLog).noquote() << "Sending draft" << copy.id << "failed:" << error.description();
        emit(StoreAction::completed(DraftStoreAction::sendingError(copy, error)));
        return;
    }
    // None is expected; the composer must still hear of it.
    qCWarning(systemLog).noquote() << "Sending draft" << copy.id << "failed in the client:" << error.description();
    emit(StoreAction::completed(DraftStoreAction::sendingError(copy, APIError::clientError())));
}

void DraftStore::sendEnded(const QString &id)
{
    std::lock_guard lock(m_sendingMutex);
    m_sending.remove(id);
}

void DraftStore::sendAnswered(const Draft &given, const Draft &copy, const std::optional<QJsonObject> &reply,
    const std::optional<QDateTime> &later, bool toggleSendArchive)
{
    if (!reply) {
        qCWarning(systemLog).noquote() << "Sending draft" << copy.id << "got no draft back";
        emit(StoreAction::completed(DraftStoreAction::sendingError(copy, APIError::serverError())));
        return;
    }
    Draft answered(*reply);
    // A reply without an id of its own is still this draft's: stored under
    // an empty id it would stand for no draft at all.
    if (answered.id.isEmpty())
        answered.id = copy.id;
    const QVariantMap properties = sentProperties(given, answered, later.has_value());
    if (!later) {
        Analytics::sharedInstance().track(AnalyticsEvent::MessageSent, properties);
        const Message message = answered.toMessage();
        storeSendReply(answered);
        const bool archived = toggleSendArchive != sendAndArchivePreference();
        emit(StoreAction::completed(DraftStoreAction::sent(answered, message, archived)));
        if (archived)
            handleSendAndArchive(given);
        return;
    }
    storeSendReply(answered);
    emit(StoreAction::completed(DraftStoreAction::scheduled(answered)));
    Analytics::sharedInstance().track(AnalyticsEvent::MessageSent, properties);
}

void DraftStore::storeSendReply(const Draft &reply)
{
    bool stored = false;
    {
        std::lock_guard lock(m_writeMutex);
        stored = cache().write(reply) != Cache::SaveResult::failed;
        ++m_saves[reply.id];
    }
    // The lists of drafts and scheduled sends follow the stored copy.
    if (stored)
        emit(StoreAction::updated(reply));
}

QVariantMap DraftStore::sentProperties(const Draft &given, const Draft &reply, bool later) const
{
    QVariantMap properties {
        { QStringLiteral("later"), later },
        { QStringLiteral("followUp"), given.waiting.has_value() },
        { QStringLiteral("track"), reply.track },
        { QStringLiteral("orvantaSignature"), given.orvantaSignature() },
        { QStringLiteral("calendarInvite"), given.calendarInvite.has_value() },
        { QStringLiteral("linkPreviews"), given.linkPreviews() },
        { QStringLiteral("availabilities"), given.availabilities() },
        { QStringLiteral("autoBcc"), given.hasAutoBcc() },
    };
    if (given.template_ && m_dependencies.storedTemplate) {
        if (const std::optional<MessageTemplate> found = m_dependencies.storedTemplate(*given.template_)) {
            properties.insert(QStringLiteral("template"), found->id);
            if (found->teamId)
                properties.insert(QStringLiteral("team"), *found->teamId);
        }
    }
    return properties;
}

bool DraftStore::handleSendAndArchive(const Draft &draft)
{
    if (!draft.threadId || !m_dependencies.storedThread)
        return false;
    const std::optional<Thread> thread = m_dependencies.storedThread(*draft.threadId);
    if (!thread)
        return false;
    MailDispatcher::sharedInstance().handleMove(*thread, MailBox(MailBox::Kind::archive, thread->accountId));
    return true;
}

void DraftStore::undoSendLater(Draft &draft)
{
    if (!draft.scheduledDate || draft.status != DraftStatus::Scheduled)
        return;
    draft.scheduledDate.reset();
    draft.status = DraftStatus::Draft;
    // Stored first and marked for the resolve worker: when the request below
    // fails, the worker still takes the schedule back at the service.
    save(draft);
    const std::weak_ptr<DraftStore> weak = weakSelf();
    const QString id = draft.id;
    const Disposable subscription = m_dependencies.sync->save(draft).subscribe(
        [weak](const Draft &copy) {
            if (const std::shared_ptr<DraftStore> self = weak.lock())
                self->emit(StoreAction::completed(DraftStoreAction::unscheduled(copy)));
        },
        [id](const Error &error) {
            qCWarning(systemLog).noquote()
                << "Unscheduling draft" << id << "at the service failed:" << error.description();
        });
    if (id.isEmpty())
        forever().add(subscription);
    else
        m_dependencies.sync->saveCancelable().add(unscheduleTag(id), subscription);
}

Observable<Draft> DraftStore::resolveDeletedAttachments(Draft &draft, HtmlDocument &document)
{
    std::vector<Observable<Draft>> removals;
    AttachmentCommitStore *attachments = attachmentQueue();
    const auto dropMissing = [&](bool cloud) {
        const QList<std::shared_ptr<Attachment>> current = draft.attachments;
        for (const std::shared_ptr<Attachment> &attachment : current) {
            if (!attachment || (cloud ? !attachment->cloud : !attachment->inline_))
                continue;
            // Taken off already, by an earlier one of the same id.
            if (!draft.attachments.contains(attachment))
                continue;
            const QString marker = (cloud ? cloudMarkerPrefix : inlineMarkerPrefix) + attachment->id;
            if (hasElementWithId(document, marker))
                continue;
            const QString id = attachment->id;
            draft.attachments.removeIf(
                [&id](const std::shared_ptr<Attachment> &kept) { return kept && kept->id == id; });
            if (attachments)
                removals.push_back(attachments->removeAttachment(*attachment, draft));
        }
    };
    dropMissing(true);
    dropMissing(false);
    const Draft result = draft;
    if (removals.empty())
        return SingleEmitObservable(result);
    return zip(std::move(removals)).map([result](const std::vector<Draft> &) { return result; });
}

} // namespace orvanta
