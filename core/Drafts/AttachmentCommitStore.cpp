/*
 * Carries attachments to the service and records how far each one came. A file's bytes go up
 * first, then the name the service gave them is posted to the draft or template, and then the
 * returned attachment is stored locally and announced. resolveAttachmentCommits() loads a draft's
 * Ready commits into a queue, and single() takes them one by one: template copies are made by the
 * service, while forwarded files are read or downloaded and then join the upload path. Failures
 * meet in handleError(), which decides between a later retry and a final error. Callbacks hold the
 * store weakly and do their store work only while it exists.
 */
#include "Drafts/AttachmentCommitStore.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "Base/Runtime/WorkerQueueProtocol.h"
#include "Base/Store/Cache.h"
#include "Base/Store/Predicate.h"
#include "Drafts/DraftStore.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Stores/MessageStore.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/Scheduler.h"
#include "Observables/SingleEmitObservable.h"
#include "SupportingFiles/SafeFileNames.h"
#include "SupportingFiles/SystemLog.h"
#include "User/Preferences.h"

#include <QFile>

namespace orvanta {

namespace {

// The same Sync queue on which resolveAttachmentCommits() replaces the list of waiting commits, so
// requests' callbacks and the queue's own steps do not run side by side.
Scheduler syncScheduler()
{
    return Scheduler::serial(Queue::Sync);
}

Query commitsQuery(const Predicate &predicate)
{
    return Query { .entity = AttachmentCommit::entityName(),
        .predicate = predicate,
        .sort = QuerySort::descending(QStringLiteral("createdDate")) };
}

std::optional<QByteArray> readFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // An empty file gives an empty array, which is still a value, so it is uploaded like any
    // other.
    return file.readAll();
}

// The whole file the user attached; nothing (logged) when it cannot be read.
std::optional<QByteArray> readUserFile(const QUrl &url, const QString &name)
{
    std::optional<QByteArray> data = readFile(url);
    if (!data)
        qCWarning(systemLog).noquote() << "An attachment's file could not be read; nothing was uploaded:" << name;
    return data;
}

// A 404 from a DELETE: the service has it no longer, which is what was asked.
Observable<Empty> notFoundAsDone(const Observable<Empty> &request)
{
    // Turning the 404 into one ordinary value lets the flatMap() behind it run, so the attachment
    // also leaves the local draft or template. Other errors pass through and the local copy stays
    // as it was.
    return request.catch_([](const Error &error) {
        const APIError *cause = error.as<APIError>();
        if (cause && cause->kind() == APIError::Case::notFound)
            return Observable<Empty>(SingleEmitObservable(Empty()));
        return Observable<Empty>(ImmediateErrorObservable<Empty>(error));
    });
}

bool cloudPreferred()
{
    // The user is checked first, so the preferences are not read while nobody is signed in.
    return Session::instance().currentUser() && Preferences::sharedPreferences()->settings().cloudAttachments;
}

} // namespace

// The state of one upload, shared by the callbacks of its two requests: the first request fills
// cloudFile, the second fills changed, and each completion handler reads what was left there.
struct AttachmentCommitStore::Upload {
    AttachmentCommit commit;
    // One of the two: the draft or the template the file goes to, as the
    // caller had it.
    std::optional<Draft> draft;
    std::optional<MessageTemplate> messageTemplate;
    // Kept after the upload has ended, because attachmentPosted() writes the local copy from these
    // bytes.
    QByteArray data;
    QString name;
    bool inline_ = false;
    // The file comes from another message; postAttachment() then does not mark it as a cloud
    // attachment.
    bool forward = false;
    std::optional<QString> cloudFile;
    // The draft with the service's attachment, once it came back.
    std::optional<Draft> changed;
};

AttachmentCommitStore::AttachmentCommitStore(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

std::weak_ptr<AttachmentCommitStore> AttachmentCommitStore::weakSelf()
{
    // Empty unless a shared_ptr owns the store, in which case the callbacks find nothing to lock
    // and return.
    return weak_from_this();
}

// ---- Commits in the local store.

void AttachmentCommitStore::saveCommit(const AttachmentCommit &commit)
{
    m_dependencies.cache->write(commit);
}

std::vector<AttachmentCommit> AttachmentCommitStore::fetchReadyCommits(const QString &draftId) const
{
    // Commits in Processing are left out, so an upload under way is not taken up a second time.
    return m_dependencies.cache->fetchAll<AttachmentCommit>(commitsQuery(Predicate::andPredicate({
        Predicate::keyEquals(QStringLiteral("draftId"), draftId),
        Predicate::keyEquals(QStringLiteral("status"), rawValue(CommitStatus::Ready)),
    })));
}

std::vector<AttachmentCommit> AttachmentCommitStore::fetchUnresolvedCommits(const QString &draftId) const
{
    // Ready and Processing both mean the draft still waits for a file; Complete and Error do not
    // count.
    return m_dependencies.cache->fetchAll<AttachmentCommit>(commitsQuery(Predicate::andPredicate({
        Predicate::keyEquals(QStringLiteral("draftId"), draftId),
        Predicate::orPredicate({
            Predicate::keyEquals(QStringLiteral("status"), rawValue(CommitStatus::Ready)),
            Predicate::keyEquals(QStringLiteral("status"), rawValue(CommitStatus::Processing)),
        }),
    })));
}

std::optional<Draft> AttachmentCommitStore::storedDraft(const QString &id) const
{
    // singleQuery() is asked of a blank draft that carries just the id, which saves building the
    // query by hand.
    Draft key;
    key.id = id;
    return m_dependencies.cache->fetchSingle<Draft>(key.singleQuery());
}

void AttachmentCommitStore::emitDraftEvent(
    const Draft &draft, bool updated, const std::optional<DraftStoreAction> &action)
{
    if (!m_dependencies.drafts)
        return;
    // When both are asked for, the specific action goes out before the general update.
    if (action)
        m_dependencies.drafts->emit(DraftStore::StoreAction::completed(*action));
    if (updated)
        m_dependencies.drafts->emit(DraftStore::StoreAction::updated(draft));
}

// ---- Uploads.

std::shared_ptr<AttachmentCommitStore::Upload> AttachmentCommitStore::processingUpload(
    AttachmentCommit commit, const QByteArray &data, const QString &name, bool inline_, bool forward)
{
    // Saved before the request starts: from here on fetchReadyCommits() passes the commit over,
    // while fetchUnresolvedCommits() still reports it for the draft.
    commit.status = CommitStatus::Processing;
    saveCommit(commit);
    auto upload = std::make_shared<Upload>();
    upload->commit = std::move(commit);
    upload->data = data;
    upload->name = name;
    upload->inline_ = inline_;
    upload->forward = forward;
    return upload;
}

void AttachmentCommitStore::addAttachment(AttachmentCommit commit, const Draft &draft, const QByteArray &data,
    const QString &name, bool inline_, bool forward)
{
    const std::shared_ptr<Upload> upload = processingUpload(std::move(commit), data, name, inline_, forward);
    upload->draft = draft;
    startUpload(upload);
}

void AttachmentCommitStore::addAttachment(
    AttachmentCommit commit, const Draft &draft, const QUrl &url, const QString &name, bool inline_, bool forward)
{
    // The file is read before processingUpload() saves anything, so an unreadable one leaves no
    // Processing row from this call.
    const std::optional<QByteArray> data = readUserFile(url, name);
    if (!data)
        return;
    addAttachment(std::move(commit), draft, *data, name, inline_, forward);
}

void AttachmentCommitStore::addAttachment(AttachmentCommit commit, const MessageTemplate &messageTemplate,
    const QByteArray &data, const QString &name, bool inline_, bool forward)
{
    const std::shared_ptr<Upload> upload = processingUpload(std::move(commit), data, name, inline_, forward);
    upload->messageTemplate = messageTemplate;
    startUpload(upload);
}

void AttachmentCommitStore::addAttachment(AttachmentCommit commit, const MessageTemplate &messageTemplate,
    const QUrl &url, const QString &name, bool inline_, bool forward)
{
    // As with a draft's file, reading comes first and a failure ends the call before the commit is
    // touched.
    const std::optional<QByteArray> data = readUserFile(url, name);
    if (!data)
        return;
    addAttachment(std::move(commit), messageTemplate, *data, name, inline_, forward);
}

void AttachmentCommitStore::startUpload(const std::shared_ptr<Upload> &upload)
{
    // The subscription may outlive the store, so the callbacks hold it weakly; the upload itself
    // is held strongly and lives as long as they do.
    const std::weak_ptr<AttachmentCommitStore> weak = weakSelf();
    m_dependencies.api->upload(upload->data, syncScheduler())
        .subscribe(
            [weak, upload](const APIUpload &event) {
                const std::shared_ptr<AttachmentCommitStore> self = weak.lock();
                if (!self)
                    return;
                // The result event brings the service's name for the file; the others are
                // progress. A template's progress goes to this store's own subscribers, a draft's
                // to the draft store.
                if (event.kind() == APIUpload::Kind::result) {
                    upload->cloudFile = event.cloudFile();
                } else if (upload->messageTemplate) {
                    self->emit(AttachmentCommitAction::templateAttachmentProgress(
                        upload->messageTemplate->id, event.fraction()));
                } else if (self->m_dependencies.drafts) {
                    self->m_dependencies.drafts->emit(
                        DraftStore::StoreAction::completed(DraftStoreAction::attachmentProgress(event.fraction())));
                }
            },
            [weak, upload](const Error &error) {
                if (const std::shared_ptr<AttachmentCommitStore> self = weak.lock())
                    self->handleError(upload->commit, error);
            },
            [weak, upload] {
                const std::shared_ptr<AttachmentCommitStore> self = weak.lock();
                if (!self)
                    return;
                // Without the service's name of the file there is nothing to
                // attach, and the commit would keep the draft from sending.
                if (!upload->cloudFile || upload->cloudFile->isEmpty()) {
                    qCWarning(systemLog).noquote()
                        << "The upload of attachment commit" << upload->commit.id << "ended without a file name";
                    self->handleError(upload->commit, APIError::clientError());
                    return;
                }
                // Posted on completion and not on the result event, so the name is checked once,
                // after the upload has ended.
                self->postAttachment(upload, *upload->cloudFile);
            })
        .addTo(forever());
}

void AttachmentCommitStore::postAttachment(const std::shared_ptr<Upload> &upload, const QString &cloudFile)
{
    // Exactly one owner must be set: without a template the draft is read unchecked here and in
    // attachmentPosted().
    const bool toTemplate = upload->messageTemplate.has_value();
    const QString ownerId = toTemplate ? upload->messageTemplate->id : upload->draft->id;
    Attachment attachment = toTemplate ? Attachment::uploadedToTemplate(upload->name, cloudFile, false, ownerId)
                                       : Attachment::uploadedToDraft(upload->name, cloudFile, false, ownerId);
    // The commit's id is used for template, inline and cloud attachments; a plain file for a draft
    // keeps the id that uploadedToDraft() gave it.
    if (toTemplate)
        attachment.id = upload->commit.id;
    // Either flag is enough: the caller's argument or the one stored with the commit.
    if (upload->inline_ || upload->commit.inline_) {
        attachment.id = upload->commit.id;
        attachment.inline_ = true;
    }
    // With the preference on, a plain report.pdf becomes a cloud attachment, while the same file
    // inside a forward or an image in the body does not. The inline test relies on the block above
    // having run.
    if (cloudPreferred() && !attachment.inline_ && !upload->forward) {
        attachment.id = upload->commit.id;
        attachment.cloud = true;
    }
    const QString path = (toTemplate ? QStringLiteral("v1/templates/") : QStringLiteral("v1/drafts/"))
        + API::pathSegment(ownerId) + QStringLiteral("/attachments");
    const std::weak_ptr<AttachmentCommitStore> weak = weakSelf();
    // The value arrives before the completion, so attachmentPosted() has stored the attachment by
    // the time uploadCompleted() marks the commit.
    m_dependencies.api->requestObject<Attachment>(HTTPMethod::post, path, attachment.json(), syncScheduler())
        .subscribe(
            [weak, upload](const Attachment &returned) {
                if (const std::shared_ptr<AttachmentCommitStore> self = weak.lock())
                    self->attachmentPosted(upload, returned);
            },
            [weak, upload](const Error &error) {
                if (const std::shared_ptr<AttachmentCommitStore> self = weak.lock())
                    self->handleError(upload->commit, error);
            },
            [weak, upload] {
                if (const std::shared_ptr<AttachmentCommitStore> self = weak.lock())
                    self->uploadCompleted(upload);
            })
        .addTo(forever());
}

void AttachmentCommitStore::attachmentPosted(const std::shared_ptr<Upload> &upload, Attachment attachment)
{
    const bool toTemplate = upload->messageTemplate.has_value();
    // Done before the folder is asked for, because draftId decides which folder that is. An
    // attachment ends up belonging to a template or to a draft, not to both.
    if (toTemplate) {
        attachment.template_ = upload->messageTemplate->id;
        attachment.draftId.reset();
    } else {
        attachment.draftId = upload->draft->id;
    }
    // The local copy, beside the draft's other files (a template's in the
    // messages folder itself); the name from the service is made safe.
    const QString folder = m_dependencies.messages->attachmentsDirectory(std::nullopt, attachment.draftId);
    // Inline files are named by id, so two pasted images that share a name but not an id do not
    // overwrite each other.
    const QString file = safeFileName(attachment.inline_ ? attachment.id : attachment.name);
    m_dependencies.messages->saveAttachment(upload->data, QUrl::fromLocalFile(folder + file), attachment.name);

    if (toTemplate) {
        // The template may have changed during the upload, so the attachment is added to the
        // stored version; the caller's copy serves only when none is stored.
        MessageTemplate key;
        key.id = upload->messageTemplate->id;
        MessageTemplate changed
            = m_dependencies.cache->fetchSingle<MessageTemplate>(key.singleQuery()).value_or(*upload->messageTemplate);
        changed.attachments.append(attachment);
        emit(AttachmentCommitAction::templateAttachment(attachment, changed));
        m_dependencies.cache->write(changed);
        return;
    }
    // The draft and the event below share this one object.
    auto shared = std::make_shared<Attachment>(attachment);
    Draft changed;
    if (m_dependencies.drafts) {
        // Under the draft store's lock, and kept through the copies that
        // come before the service's shows it.
        changed = m_dependencies.drafts->addPostedAttachment(*upload->draft, shared);
    } else {
        // Without a draft store the stored draft is changed directly, again in preference to the
        // caller's older copy.
        changed = storedDraft(upload->draft->id).value_or(*upload->draft);
        changed.attachments.append(shared);
        m_dependencies.cache->write(changed);
    }
    // Only the attachmentAdded action goes out here; the general update follows from
    // uploadCompleted(), once the commit is marked.
    emitDraftEvent(changed, false, DraftStoreAction::attachmentAdded(changed, shared));
    // Kept for uploadCompleted(), which announces this version and falls back to the caller's
    // draft if no attachment came back.
    upload->changed = std::move(changed);
}

void AttachmentCommitStore::uploadCompleted(const std::shared_ptr<Upload> &upload)
{
    // A success ends the series of growing waits, so the next failure starts again from the first
    // one.
    m_timeToRetry = initialTimeToRetry;
    // The commit is marked Complete before the draft's update is announced, for listeners that
    // then ask which commits are unresolved. The queue is not moved on here: a forward did that
    // when it handed its file over.
    AttachmentCommit done = upload->commit;
    done.status = CommitStatus::Complete;
    saveCommit(done);
    if (upload->draft)
        emitDraftEvent(upload->changed.value_or(*upload->draft), true, std::nullopt);
}

// ---- Removals.

Observable<Draft> AttachmentCommitStore::removeAttachment(const Attachment &attachment, const Draft &fromDraft)
{
    // Both ids go through pathSegment(), so a character with a meaning in a URL cannot change the
    // path.
    const QString url = QStringLiteral("v1/drafts/") + API::pathSegment(fromDraft.id) + QStringLiteral("/attachments/")
        + API::pathSegment(attachment.id);
    // A file on its way out is no longer kept through the draft's writes.
    if (m_dependencies.drafts)
        m_dependencies.drafts->forgetPostedAttachment(fromDraft.id, attachment.id);
    const std::weak_ptr<AttachmentCommitStore> weak = weakSelf();
    // Runs after the service has confirmed the removal or answered 404. It captures the attachment
    // and draft by value because the caller's references may be gone by then.
    const auto removed = [weak, attachment, fromDraft](const Empty &) {
        const std::shared_ptr<AttachmentCommitStore> store = weak.lock();
        const auto without = [&](Draft draft) {
            // Matches by id and skips null entries, which stay in the list.
            draft.attachments.removeIf(
                [&](const std::shared_ptr<Attachment> &kept) { return kept && kept->id == attachment.id; });
            return draft;
        };
        // The starting value is what the caller gets if the store is gone by now; otherwise one of
        // the branches below replaces it with the stored draft without the attachment.
        Draft changed = without(fromDraft);
        if (store && store->m_dependencies.drafts) {
            changed = store->m_dependencies.drafts->removeStoredAttachment(fromDraft, attachment.id);
        } else if (store) {
            changed = without(store->storedDraft(fromDraft.id).value_or(fromDraft));
            store->m_dependencies.cache->write(changed);
        }
        if (store) {
            // Listeners first hear which attachment went, then that the draft changed, and both
            // events carry the same draft.
            store->emitDraftEvent(
                changed, false, DraftStoreAction::attachmentRemoved(changed, std::make_shared<Attachment>(attachment)));
            store->emitDraftEvent(changed, true, std::nullopt);
        }
        return Observable<Draft>(SingleEmitObservable(changed));
    };
    return notFoundAsDone(m_dependencies.api->requestEmpty(HTTPMethod::delete_, url, std::nullopt, syncScheduler()))
        .flatMap(removed);
}

Observable<MessageTemplate> AttachmentCommitStore::removeAttachment(
    const Attachment &attachment, const MessageTemplate &fromTemplate)
{
    const QString url = QStringLiteral("v1/templates/") + API::pathSegment(fromTemplate.id)
        + QStringLiteral("/attachments/") + API::pathSegment(attachment.id);
    const std::weak_ptr<AttachmentCommitStore> weak = weakSelf();
    const auto removed = [weak, attachment, fromTemplate](const Empty &) {
        // Works on the template as the caller passed it, so that copy has to be current: it is
        // what gets saved, less the attachment.
        MessageTemplate changed = fromTemplate;
        changed.attachments.removeIf([&](const Attachment &kept) { return kept.id == attachment.id; });
        const std::shared_ptr<AttachmentCommitStore> store = weak.lock();
        // With the store gone nothing is saved or announced, but the subscriber still receives the
        // changed template.
        if (!store)
            return Observable<MessageTemplate>(SingleEmitObservable(changed));
        store->m_dependencies.cache->save(changed);
        store->emit(AttachmentCommitAction::templateAttachmentRemoved(attachment, changed));
        return Observable<MessageTemplate>(SingleEmitObservable(changed));
    };
    return notFoundAsDone(m_dependencies.api->requestEmpty(HTTPMethod::delete_, url, std::nullopt, syncScheduler()))
        .flatMap(removed);
}

// ---- The queue.

void AttachmentCommitStore::resolveAttachmentCommits(const Draft &draft)
{
    // Only forwards' downloads are held here; uploads under way go on.
    cancelable().dispose();
    const std::weak_ptr<AttachmentCommitStore> weak = weakSelf();
    const QString draftId = draft.id;
    // The waiting list is changed on the Sync queue alone, so the reload is sent there; the
    // draft's id is copied because the block runs later.
    Queue(Queue::Sync).queue().async([weak, draftId] {
        const std::shared_ptr<AttachmentCommitStore> self = weak.lock();
        if (!self)
            return;
        self->m_isRunning = false;
        const std::vector<AttachmentCommit> ready = self->fetchReadyCommits(draftId);
        // Replaces the whole list. Commits of another draft that were still waiting leave memory
        // but stay Ready in the local store, where a later call for that draft finds them.
        self->m_queue.assign(ready.begin(), ready.end());
        self->run();
    });
}

void AttachmentCommitStore::run()
{
    if (m_queue.empty() || m_isRunning)
        return;
    single();
}

void AttachmentCommitStore::single()
{
    if (m_queue.empty()) {
        m_isRunning = false;
        return;
    }
    // Taken off the list before it is resolved. The next one is started by this one's outcome, so
    // a resolver has to reach single() or handleError() on each way out or the rest of the list
    // waits.
    const AttachmentCommit commit = m_queue.front();
    m_queue.pop_front();
    resolveAttachmentCommit(commit);
}

void AttachmentCommitStore::tryResume()
{
    m_isRunning = false;
    // Gives the wait for this time and the value to start from next time; the second is kept in
    // m_timeToRetry until a success resets it.
    const WorkerQueueProtocol::RetryStep step = WorkerQueueProtocol::nextRetry(m_timeToRetry);
    m_timeToRetry = step.timeToRetry;
    const std::weak_ptr<AttachmentCommitStore> weak = weakSelf();
    Queue(Queue::Sync).queue().asyncAfter(std::chrono::seconds(step.wait), [weak] {
        const std::shared_ptr<AttachmentCommitStore> self = weak.lock();
        // Tested again after the wait, since resolveAttachmentCommits() may have replaced or
        // emptied the list in the meantime.
        if (!self || self->m_queue.empty() || self->m_isRunning)
            return;
        self->single();
    });
}

void AttachmentCommitStore::resolveAttachmentCommit(const AttachmentCommit &commit)
{
    if (commit.status == CommitStatus::Complete)
        return;
    // Comes before the account type, because a template's file is copied by the service and needs
    // no mail provider.
    if (commit.template_) {
        resolveTemplateAttachment(commit);
        return;
    }
    // Both groups currently end in resolveForwardedAttachment(). The switch has no default, so a
    // compiler can point out an account type that is added later.
    switch (commit.accountType) {
    case AccountType::icloud:
    case AccountType::imap:
    case AccountType::unknown:
        resolveImapAttachment(commit);
        return;
    case AccountType::google:
    case AccountType::alias:
    case AccountType::office365:
        resolveApiProviderAttachment(commit);
        return;
    }
}

void AttachmentCommitStore::handleError(const AttachmentCommit &commit, const Error &error)
{
    const APIError *cause = error.as<APIError>();
    // Anything but a service error (a file that could not be written, a
    // reply of another shape) would otherwise leave the commit open for ever.
    const APIError final = cause ? *cause : APIError::clientError();
    bool retryable = false;
    // The first group may pass by itself or after a new sign-in; the second would fail the same
    // way again.
    switch (final.kind()) {
    case APIError::Case::serverError:
    case APIError::Case::unauthorized:
    case APIError::Case::reauthenticate:
    case APIError::Case::offline:
        retryable = true;
        break;
    case APIError::Case::badRequest:
    case APIError::Case::edgeCase:
    case APIError::Case::clientError:
    case APIError::Case::notFound:
        break;
    }
    // A user's file is not kept: a retry could not upload it again.
    const bool canRetry = commit.messageId || commit.template_;
    // Offline during a forward puts the commit back to Ready and waits. Offline during the upload
    // of a user's own file, which has neither a messageId nor a template, falls through to the
    // final error.
    if (retryable && canRetry) {
        qCWarning(systemLog).noquote() << "Attachment commit" << commit.id
                                       << "failed; it is tried again later:" << error.description();
        AttachmentCommit again = commit;
        again.status = CommitStatus::Ready;
        saveCommit(again);
        tryResume();
        return;
    }
    // A retryable kind that gets this far will not be retried, so it is reported as a client
    // error; a badRequest, for example, is reported as it is.
    const APIError reported = retryable ? APIError::clientError() : final;
    qCWarning(systemLog).noquote() << "Attachment commit" << commit.id << "failed for good:" << error.description();
    // An upload to a template may have no draft id, and a draft may be gone from the store; then
    // no event is sent. The attachment in the event is built from an empty object, so it does not
    // tell which file failed.
    if (const std::optional<Draft> draft = storedDraft(commit.draftId); draft && !commit.draftId.isEmpty())
        emitDraftEvent(*draft, false,
            DraftStoreAction::attachmentError(std::make_shared<Attachment>(QJsonObject {}), Error(reported)));
    AttachmentCommit failed = commit;
    failed.status = CommitStatus::Error;
    saveCommit(failed);
    // One final failure does not hold up the other commits of the draft.
    single();
}

// ---- The resolvers.

void AttachmentCommitStore::resolveTemplateAttachment(const AttachmentCommit &commit)
{
    // The draft must be in the local store before the service is asked to add to it. A client
    // error is not retryable, so the commit ends as Error and the queue moves on.
    if (!storedDraft(commit.draftId)) {
        handleError(commit, APIError::clientError());
        return;
    }
    const QString path
        = QStringLiteral("v1/drafts/") + API::pathSegment(commit.draftId) + QStringLiteral("/attachments");
    const std::weak_ptr<AttachmentCommitStore> weak = weakSelf();
    // The reply has no content to use, so the work is done on completion.
    m_dependencies.api->requestEmpty(HTTPMethod::post, path, commit.templateAttachment().json(), syncScheduler())
        .subscribe([](const Empty &) {},
            [weak, commit](const Error &error) {
                if (const std::shared_ptr<AttachmentCommitStore> self = weak.lock())
                    self->handleError(commit, error);
            },
            [weak, commit] {
                const std::shared_ptr<AttachmentCommitStore> self = weak.lock();
                if (!self)
                    return;
                // The service copied the file; the draft as now stored is
                // announced for whoever shows it.
                if (const std::optional<Draft> draft = self->storedDraft(commit.draftId)) {
                    self->m_dependencies.cache->write(*draft);
                    self->emitDraftEvent(*draft, true, std::nullopt);
                }
                // The commit is closed and the queue moved on even when the draft has left the
                // local store during the request.
                self->m_timeToRetry = initialTimeToRetry;
                AttachmentCommit done = commit;
                done.status = CommitStatus::Complete;
                self->saveCommit(done);
                self->single();
            })
        .addTo(forever());
}

// IMAP accounts take the same road as the others: their forwarded file is
// downloaded when it is not on disk yet, so a forward never waits for ever.
void AttachmentCommitStore::resolveImapAttachment(const AttachmentCommit &commit)
{
    resolveForwardedAttachment(commit);
}

void AttachmentCommitStore::resolveApiProviderAttachment(const AttachmentCommit &commit)
{
    resolveForwardedAttachment(commit);
}

void AttachmentCommitStore::resolveForwardedAttachment(const AttachmentCommit &commit)
{
    // The commit stays Ready while its file is fetched and turns to Processing in addAttachment().
    // A download that is disposed of is therefore found again by the next fetchReadyCommits().
    const std::optional<Draft> draft = storedDraft(commit.draftId);
    if (!commit.messageId || !commit.attachmentId || !draft) {
        handleError(commit, APIError::clientError());
        return;
    }
    // A box shared by the two stages: the lookup puts the attachment in, and the subscriber takes
    // it out, because a download event carries only progress or bytes.
    auto found = std::make_shared<std::shared_ptr<Attachment>>();
    // Captured as a plain pointer, so the message store has to outlive the subscription.
    MessageStore *messages = m_dependencies.messages;
    const QString attachmentId = *commit.attachmentId;
    const Observable<APIDownload> download
        = messages->fetch<Message>(*commit.messageId)
              .flatMap([messages, attachmentId, found](const std::optional<Message> &message) {
                  // A message that is not found, or one that no longer has the attachment, becomes
                  // a client error and so ends the commit for good.
                  if (!message)
                      return Observable<APIDownload>(ImmediateErrorObservable<APIDownload>(APIError::clientError()));
                  std::shared_ptr<Attachment> attachment;
                  for (const std::shared_ptr<Attachment> &candidate : message->attachments) {
                      if (candidate && candidate->id == attachmentId) {
                          attachment = candidate;
                          break;
                      }
                  }
                  if (!attachment)
                      return Observable<APIDownload>(ImmediateErrorObservable<APIDownload>(APIError::clientError()));
                  *found = attachment;
                  // A link at the file or a folder on the way is refused
                  // (logged): the attachment is downloaded again.
                  if (const std::optional<QByteArray> bytes = readOwnAttachmentFile(attachment->expectedFilePath()))
                      return Observable<APIDownload>(SingleEmitObservable(APIDownload::result(*bytes)));
                  // Reached when the file is not on disk. The copy on disk is wrapped as a
                  // finished download above, so the subscriber handles both cases alike.
                  return messages->fetchWithProgress(attachment);
              })
              .observeOn(syncScheduler());
    const std::weak_ptr<AttachmentCommitStore> weak = weakSelf();
    // Shared by the events of this download, so a second result cannot upload the same file again.
    auto handedOver = std::make_shared<bool>(false);
    // Held in cancelable() and not in forever(), so a new resolveAttachmentCommits() stops it; the
    // upload that follows is out of that reach.
    cancelable().add(download.subscribe(
        [weak, commit, draft, found, handedOver](const APIDownload &event) {
            const std::shared_ptr<AttachmentCommitStore> self = weak.lock();
            if (!self || event.kind() != APIDownload::Kind::result || !*found || *handedOver)
                return;
            *handedOver = true;
            const std::shared_ptr<Attachment> &attachment = *found;
            // An attachment without a name goes up under its id. The last two arguments below mark
            // it as not inline and as a forward, which keeps it from becoming a cloud attachment.
            const QString name = attachment->name.isEmpty() ? attachment->id : attachment->name;
            // The file is read again from where the message keeps it.
            self->addAttachment(commit, *draft, QUrl::fromLocalFile(attachment->expectedFilePath()), name, false, true);
            // The queue moves on as soon as the upload has started, so the next file may be
            // fetched while this one is still going up.
            self->single();
        },
        [weak, commit](const Error &error) {
            if (const std::shared_ptr<AttachmentCommitStore> self = weak.lock())
                self->handleError(commit, error);
        }));
}

} // namespace orvanta
