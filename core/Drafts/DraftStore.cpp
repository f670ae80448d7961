/*
 * Keeps drafts in the local cache and brings the marked ones to the service, one at a time. A
 * user's save writes the draft with needsResolve set and wakes run(), which starts single() on the
 * sync queue; each pass ends in resolved() or failed(), and these plan the next pass or a retry.
 * Copies that the engine brings never replace a draft that is still marked. m_writeMutex joins
 * each check of the stored copy with the write that follows, and also guards m_posted and m_saves.
 * The session number makes answers from before endSession() count for nothing.
 */
#include "Drafts/DraftStore.h"

#include "Base/Network/APIError.h"
#include "Base/Network/NetworkStore.h"
#include "Base/Runtime/WorkerQueueProtocol.h"
#include "Base/Store/Predicate.h"
#include "Base/Store/Query.h"
#include "Base/Store/QuerySort.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/SingleEmitObservable.h"
#include "SupportingFiles/SystemLog.h"

#include <QVariantList>

#include <algorithm>

namespace orvanta {

namespace {

// An empty list of statuses is an empty OR, which matches nothing.
Predicate withStatus(const QList<DraftStatus> &statuses)
{
    std::vector<Predicate> any;
    for (DraftStatus status : statuses)
        any.push_back(Predicate::format(QStringLiteral("status == %@"), { rawValue(status) }));
    return Predicate::orPredicate(any);
}

// With no statuses given this matches nothing, even for a thread that has drafts, because the
// empty OR sits inside the AND.
Query threadDrafts(const QString &threadId, const QList<DraftStatus> &statuses)
{
    return Query { .entity = Draft::entityName(),
        .predicate = Predicate::andPredicate(
            { Predicate::format(QStringLiteral("threadId == %@"), { threadId }), withStatus(statuses) }) };
}

// What a save compares with the stored copy, read without the rest of its
// row (a body may be large).
struct StoredStamp {
    QDateTime updatedDate;
    bool isNew = false;
};

std::optional<StoredStamp> storedStamp(const Cache &cache, const Draft &draft)
{
    // The answer comes per column, not per row: the first list holds the dates, the second the
    // isNew flags. An empty first list means that the draft is not stored.
    const std::vector<QVariantList> columns
        = cache.fetchColumns(draft.singleQuery(), { QStringLiteral("updatedDate"), QStringLiteral("isNew") });
    if (columns.size() != 2 || columns.front().isEmpty())
        return std::nullopt;
    return StoredStamp { .updatedDate = columns[0].front().toDateTime(), .isNew = columns[1].front().toBool() };
}

// The drafts awaiting resolution, the one saved longest ago first.
Query awaitingResolution()
{
    return Query { .entity = Draft::entityName(),
        .predicate = Predicate::format(QStringLiteral("needsResolve == 1")),
        .sort = QuerySort::ascending(QStringLiteral("resolveDate")) };
}

} // namespace

std::shared_ptr<DraftStore> DraftStore::make(Dependencies dependencies)
{
    std::shared_ptr<DraftStore> store = create<DraftStore>(std::move(dependencies));
    // start() takes a weak pointer to the store, which works only once a shared pointer owns it,
    // so this cannot move into the constructor.
    store->start();
    return store;
}

// The base is initialised before the members, so it reads sync, api and cache from the parameter
// before the move into m_dependencies empties it.
DraftStore::DraftStore(Dependencies dependencies)
    : APIStore(dependencies.sync,
        ModelStoreDependencies { .api = dependencies.api, .cache = dependencies.cache, .currentTeam = {} })
    , m_dependencies(std::move(dependencies))
{
}

std::weak_ptr<DraftStore> DraftStore::weakSelf()
{
    return std::static_pointer_cast<DraftStore>(weak_from_this().lock());
}

void DraftStore::start()
{
    // Without a network store nothing here wakes the worker: neither the reachability event nor
    // the first timed run is set up.
    NetworkStore *network = m_dependencies.networkStore;
    if (!network)
        return;
    const std::weak_ptr<DraftStore> weak = weakSelf();
    network
        ->subscribeNext([weak](const NetworkStoreAction &action) {
            if (action.kind != NetworkStoreAction::Kind::networkReachable || !action.value)
                return;
            if (const std::shared_ptr<DraftStore> self = weak.lock())
                self->run();
        })
        .addTo(forever());
    // This timer is not held for cancelling. It does no harm when it fires during a pass, because
    // run() starts nothing while the worker is running.
    syncQueue().queue().asyncAfter(durationFromSeconds(firstRun), [weak] {
        if (const std::shared_ptr<DraftStore> self = weak.lock())
            self->run();
    });
}

// Works on a copy, so the caller does not see the cleaned body, the new dates or the mark that the
// other overload writes into its argument.
void DraftStore::save(const Draft &draft)
{
    Draft copy = draft;
    save(copy);
}

// With sending set, the dates and the mark stay as the caller gave them, and a draft older than
// the stored copy is not written. Otherwise the draft is stamped and marked for the worker.
void DraftStore::save(Draft &draft, bool sending)
{
    draft.cleanUpBody();
    if (!sending) {
        emit(StoreAction::completed(DraftStoreAction::saveStatus(draft, DraftSaveStatus::saved)));
        draft.needsResolve = true;
        draft.updatedDate = TimeSource::instance().currentDateTime();
        // Taken before the date may be moved past the stored copy below, so a service clock that
        // runs ahead does not push the draft back in the worker's queue, which is sorted by
        // resolveDate.
        draft.resolveDate = draft.updatedDate;
    }
    std::optional<bool> created;
    {
        std::lock_guard lock(m_writeMutex);
        const std::optional<StoredStamp> stored = storedStamp(cache(), draft);
        // What the user saves replaces what is stored, also a copy stamped by
        // a service clock ahead of this one; it is then stamped just after
        // that copy, so that the worker still finds it the newer one.
        if (!sending && stored && stored->updatedDate >= draft.updatedDate)
            draft.updatedDate = stored->updatedDate.addMSecs(1);
        // A user's save passes this test after the step above: with a stored stamp of 12:00:05.000
        // and a local clock at 12:00:03.000, the draft gets 12:00:05.001.
        if (!stored || stored->updatedDate <= draft.updatedDate) {
            // Once the service has the draft, a change is sent as a change:
            // a second creation would be refused.
            if (stored && !stored->isNew)
                draft.isNew = false;
            // The caller's copy may not show a file that went up meanwhile.
            keepPosted(draft, false);
            const Cache::SaveResult result = cache().write(draft);
            if (result != Cache::SaveResult::failed)
                created = result == Cache::SaveResult::created;
            // Counted under the same lock as the write, so that a pass which took the draft
            // earlier learns from ownedByPass() that its copy is outdated.
            ++m_saves[draft.id];
        }
    }
    // Still empty when the write failed or was skipped; then no change is announced.
    if (created)
        emit(*created ? StoreAction::created(draft) : StoreAction::updated(draft));
    // When offline the draft just stays marked; the reachability event set up in start() wakes the
    // worker later.
    if (m_dependencies.networkStore && m_dependencies.networkStore->networkReachable())
        run();
}

Observable<std::optional<Draft>> DraftStore::fetch(const QString &threadId, const QList<DraftStatus> &statuses) const
{
    // The cache is read at the call, not at the subscription, so changes made in between do not
    // show in the answer.
    return SingleEmitObservable(cache().fetchSingle<Draft>(threadDrafts(threadId, statuses)));
}

Observable<std::vector<Draft>> DraftStore::fetchDrafts(
    const QString &threadId, const QList<DraftStatus> &statuses) const
{
    return SingleEmitObservable(cache().fetchAll<Draft>(threadDrafts(threadId, statuses)));
}

Observable<std::vector<Draft>> DraftStore::fetch(const QList<DraftStatus> &statuses) const
{
    // Only a list of exactly Scheduled is sorted by the scheduled column, lowest first. A mixed
    // list such as Draft and Scheduled comes with the latest updatedDate first.
    const bool scheduledOnly = statuses == QList { DraftStatus::Scheduled };
    return SingleEmitObservable(cache().fetchAll<Draft>(Query { .entity = Draft::entityName(),
        .predicate = withStatus(statuses),
        .sort = scheduledOnly ? QuerySort::ascending(QStringLiteral("scheduled"))
                              : QuerySort::descending(QStringLiteral("updatedDate")) }));
}

qint64 DraftStore::count(const QList<DraftStatus> &statuses) const
{
    return cache().count(Query { .entity = Draft::entityName(), .predicate = withStatus(statuses) });
}

void DraftStore::delete_(const Draft &draft)
{
    // The engine publishes deleted(id) once the service confirms, which
    // removes the stored draft and announces it.
    const QString id = draft.id;
    syncInstance()->delete_(id).subscribe([](const Empty &) {},
        [id](const Error &error) {
            // Nothing was removed from the cache yet, so a failure has nothing to roll back.
            qCWarning(systemLog).noquote() << "Deleting draft" << id << "at the service failed:" << error.description();
        });
}

// Takes in a copy from the engine unless the stored one is marked or newer. With a stored date of
// 10:05 a copy from 10:00 is dropped, while one from 10:05 is written if the draft is unmarked.
void DraftStore::handleSave(const Draft &given)
{
    std::optional<bool> created;
    Draft model = given;
    {
        std::lock_guard lock(m_writeMutex);
        const std::optional<Draft> stored = cache().fetchSingle<Draft>(model.singleQuery());
        if (stored && (stored->needsResolve || stored->updatedDate > model.updatedDate))
            return;
        keepPosted(model, true);
        const Cache::SaveResult result = cache().write(model);
        if (result == Cache::SaveResult::failed)
            return;
        created = result == Cache::SaveResult::created;
    }
    emit(*created ? StoreAction::created(model) : StoreAction::updated(model));
}

void DraftStore::handleSaveBatchNew(const QList<Draft> &models, bool skipDelete)
{
    // Held from the query to the end of the base's work; otherwise a user's save could mark a
    // draft after the query and then be overwritten by the batch.
    std::lock_guard lock(m_writeMutex);
    QVariantList ids;
    for (const Draft &model : models)
        ids.append(model.id);
    const Query awaiting { .entity = Draft::entityName(),
        .predicate = Predicate::andPredicate({ Predicate::format(QStringLiteral("id IN %@"), { QVariant(ids) }),
            Predicate::format(QStringLiteral("needsResolve == 1")) }) };
    const std::vector<QVariantList> columns = cache().fetchColumns(awaiting, { QStringLiteral("id") });
    QSet<QString> kept;
    for (const QVariant &id : columns.front())
        kept.insert(id.toString());
    QList<Draft> replacing = models;
    replacing.removeIf([&](const Draft &model) { return kept.contains(model.id); });
    for (Draft &model : replacing)
        keepPosted(model, true);
    APIStore::handleSaveBatchNew(replacing, skipDelete);
}

void DraftStore::handleCompletedFull(const std::optional<QString> &team, const QSet<QString> &brought)
{
    // The lock is all that is added to the base: it keeps the base's work from interleaving with
    // save() and with the worker's writes.
    std::lock_guard lock(m_writeMutex);
    APIStore::handleCompletedFull(team, brought);
}

void DraftStore::handleDelete(const QString &id)
{
    std::lock_guard lock(m_writeMutex);
    // Without this, keepPosted() would put the old files back if a draft with this id were stored
    // again.
    m_posted.remove(id);
    APIStore::handleDelete(id);
}

// Adds an uploaded file to the stored draft, or to the fallback when none is stored, and remembers
// it in m_posted so that later writes of older copies do not lose it. A null attachment changes
// nothing.
Draft DraftStore::addPostedAttachment(const Draft &fallback, const std::shared_ptr<Attachment> &attachment)
{
    std::lock_guard lock(m_writeMutex);
    Draft changed = cache().fetchSingle<Draft>(fallback.singleQuery()).value_or(fallback);
    if (!attachment)
        return changed;
    QList<std::shared_ptr<Attachment>> &posted = m_posted[changed.id];
    // Nulls were turned away above, and the loops over m_posted rely on that when they read
    // held->id. The same id is listed once, however often it is reported.
    if (std::none_of(posted.begin(), posted.end(), [&](const auto &held) { return held->id == attachment->id; }))
        posted.append(attachment);
    keepPosted(changed, false);
    // Neither the date nor the save count of a stored draft changes here, so a pass under way
    // still owns it; its result gets the file through keepPosted().
    cache().write(changed);
    return changed;
}

Draft DraftStore::removeStoredAttachment(const Draft &fallback, const QString &attachmentId)
{
    std::lock_guard lock(m_writeMutex);
    // The file has to leave m_posted too, or the next keepPosted() would append it again. The call
    // locks m_writeMutex a second time on this thread, so the mutex has to be recursive.
    forgetPostedAttachment(fallback.id, attachmentId);
    Draft changed = cache().fetchSingle<Draft>(fallback.singleQuery()).value_or(fallback);
    changed.attachments.removeIf(
        [&](const std::shared_ptr<Attachment> &kept) { return kept && kept->id == attachmentId; });
    cache().write(changed);
    return changed;
}

void DraftStore::forgetPostedAttachment(const QString &draftId, const QString &attachmentId)
{
    std::lock_guard lock(m_writeMutex);
    const auto found = m_posted.find(draftId);
    if (found == m_posted.end())
        return;
    found->removeIf([&](const std::shared_ptr<Attachment> &held) { return held->id == attachmentId; });
    if (found->isEmpty())
        m_posted.erase(found);
}

// Appends to incoming the files of m_posted that it lacks. Callers hold m_writeMutex. With a and b
// remembered and an engine copy showing only a, the draft ends up with both and only b stays
// remembered; with engineCopy false both stay, since a local copy does not prove what the service
// has.
void DraftStore::keepPosted(Draft &incoming, bool engineCopy)
{
    const auto found = m_posted.find(incoming.id);
    if (found == m_posted.end())
        return;
    const auto holds = [&](const QString &id) {
        return std::any_of(incoming.attachments.begin(), incoming.attachments.end(),
            [&](const std::shared_ptr<Attachment> &held) { return held && held->id == id; });
    };
    QList<std::shared_ptr<Attachment>> waiting;
    for (const std::shared_ptr<Attachment> &attachment : *found) {
        if (holds(attachment->id)) {
            // The service's copy shows it: from now on that copy says
            // whether the draft still has it.
            if (!engineCopy)
                waiting.append(attachment);
            continue;
        }
        incoming.attachments.append(attachment);
        waiting.append(attachment);
    }
    if (waiting.isEmpty())
        m_posted.erase(found);
    else
        *found = std::move(waiting);
}

void DraftStore::endSession()
{
    // Runs on the sync queue, where the passes run too, so the worker's state is never reset in
    // the middle of one of their steps.
    syncQueue().queue().sync([this] {
        {
            std::lock_guard lock(m_writeMutex);
            m_posted.clear();
        }
        // Raised before the step is disposed of: an answer or a next pass already queued carries
        // the old number and is ignored, even where there is no handle to cancel it.
        m_session.fetch_add(1);
        std::exchange(m_step, Disposable()).dispose();
        std::exchange(m_wait, CancelHandle()).cancel();
        m_timeToRetry = initialTimeToRetry;
        // The callbacks that would have lowered this are now ignored, so without this line run()
        // would never start another pass.
        m_isRunning.store(false, std::memory_order_release);
    });
}

void DraftStore::run()
{
    const std::weak_ptr<DraftStore> weak = weakSelf();
    // The running flag is tested on the queue on which single() raises it, so two quick calls
    // cannot start two passes side by side.
    syncQueue().queue().async([weak] {
        const std::shared_ptr<DraftStore> self = weak.lock();
        if (self && !self->isRunning())
            self->single();
    });
}

void DraftStore::single()
{
    assertOnQueue(Queue::Sync);
    m_isRunning.store(true, std::memory_order_release);
    std::optional<Pass> pass;
    {
        std::lock_guard lock(m_writeMutex);
        if (std::optional<Draft> local = cache().fetchSingle<Draft>(awaitingResolution())) {
            // Read under the same lock as the draft, so that the count belongs to exactly this
            // copy; ownedByPass() compares it later.
            const quint64 saves = m_saves.value(local->id);
            pass = Pass { .local = std::move(*local), .saves = saves, .start = {} };
        }
    }
    if (!pass) {
        m_isRunning.store(false, std::memory_order_release);
        return;
    }
    pass->start = TimeSource::instance().now();
    const Draft &local = pass->local;
    // A draft the service does not have yet is created directly. For others the service's copy is
    // fetched first, and resolve() decides by the dates whether to push.
    const Observable<Draft> step
        = local.isNew ? m_dependencies.sync->save(local) : m_dependencies.sync->get(local.id).flatMap(resolve(local));
    const std::weak_ptr<DraftStore> weak = weakSelf();
    // local refers into pass, so the step had to be built before this move and local must not be
    // used after it.
    const auto taken = std::make_shared<const Pass>(std::move(*pass));
    // The step's answers arrive on this queue; one of them settles the pass,
    // unless its session has ended.
    const auto settled = std::make_shared<bool>(false);
    // Gives the store to the first answer only. The completion that follows a value thus gets
    // null; otherwise it would count as a failure for want of a draft.
    const auto settles = [weak, settled, session = m_session.load()]() -> std::shared_ptr<DraftStore> {
        if (std::exchange(*settled, true))
            return nullptr;
        std::shared_ptr<DraftStore> self = weak.lock();
        return self && self->m_session.load() == session ? self : nullptr;
    };
    m_step = step.subscribe(
        [settles, taken](const Draft &result) {
            if (const std::shared_ptr<DraftStore> self = settles())
                self->resolved(*taken, result);
        },
        [settles, taken](const Error &error) {
            if (const std::shared_ptr<DraftStore> self = settles())
                self->failed(*taken, error);
        },
        [settles, taken] {
            if (const std::shared_ptr<DraftStore> self = settles())
                self->failed(*taken, Error(ErrorCategory::Retryable, QStringLiteral("the service gave no draft")));
        });
}

std::function<Observable<Draft>(const Draft &)> DraftStore::resolve(const Draft &local)
{
    const std::shared_ptr<APISync<Draft>> sync = m_dependencies.sync;
    const std::weak_ptr<DraftStore> weak = weakSelf();
    return [sync, local, weak, session = m_session.load()](const Draft &server) -> Observable<Draft> {
        // The copy came after the session ended: the draft is not the next
        // user's to push.
        const std::shared_ptr<DraftStore> self = weak.lock();
        if (!self || self->m_session.load() != session)
            return ImmediateErrorObservable<Draft>(
                Error(ErrorCategory::Retryable, QStringLiteral("the session of the draft has ended")));
        // Pushes only when the local copy is strictly newer. With equal dates, or a newer copy at
        // the service, nothing is sent, and the local draft goes on to resolved(), which clears
        // its mark.
        if (server.updatedDate < local.updatedDate) {
            // The files are the service's: a list taken before an upload
            // ended would take that file off the draft.
            Draft change = local;
            change.attachments.clear();
            return sync->save(change);
        }
        return SingleEmitObservable(local);
    };
}

// Whether the stored draft is still the one the pass took. False after a later save and also after
// a deletion, so a late result does not bring a deleted draft back. Callers hold m_writeMutex,
// which guards m_saves.
bool DraftStore::ownedByPass(const std::optional<Draft> &stored, const Pass &pass) const
{
    return stored && stored->updatedDate == pass.local.updatedDate && m_saves.value(pass.local.id) == pass.saves;
}

void DraftStore::resolved(const Pass &pass, Draft result)
{
    assertOnQueue(Queue::Sync);
    m_timeToRetry = initialTimeToRetry;
    result.needsResolve = false;
    bool stored = false;
    {
        std::lock_guard lock(m_writeMutex);
        std::optional<Draft> current = cache().fetchSingle<Draft>(pass.local.singleQuery());
        if (ownedByPass(current, pass)) {
            // Not treated as an engine copy, because the result can be the local draft handed back
            // by resolve(), which says nothing about the files at the service.
            keepPosted(result, false);
            // If this write fails, the stored copy keeps its mark and a later pass takes it again.
            stored = cache().write(result) != Cache::SaveResult::failed;
        } else if (current && pass.local.isNew && current->isNew) {
            // Saved again while it was being created: that save stays marked
            // and goes next, as a change of the draft the service now has.
            current->isNew = false;
            cache().write(*current);
        }
    }
    if (stored)
        emit(StoreAction::updated(result));
    emit(StoreAction::completed(DraftStoreAction::saveStatus(result, DraftSaveStatus::saved)));
    delayNext(pass.start);
}

// Sorts failures three ways: a refusal clears the mark, a draft unknown to the service is deleted
// here, and the rest is retried after a wait with the mark left on.
void DraftStore::failed(const Pass &pass, const Error &error)
{
    assertOnQueue(Queue::Sync);
    const APIError *cause = error.as<APIError>();
    if (!cause) {
        qCWarning(systemLog).noquote() << "Resolving draft" << pass.local.id << "with the service failed:" << error;
        tryResume();
        return;
    }
    switch (cause->kind()) {
    case APIError::Case::badRequest:
    case APIError::Case::clientError: {
        // Refused for good: the draft waits for the user's next save.
        emit(StoreAction::completed(DraftStoreAction::saveStatus(pass.local, DraftSaveStatus::error)));
        Draft refused = pass.local;
        refused.needsResolve = false;
        {
            std::lock_guard lock(m_writeMutex);
            // A draft saved again in the meantime is left alone, so the newer text keeps its mark
            // and gets its own attempt.
            if (ownedByPass(cache().fetchSingle<Draft>(pass.local.singleQuery()), pass))
                cache().write(refused);
        }
        delayNext(pass.start);
        return;
    }
    case APIError::Case::notFound: {
        std::lock_guard lock(m_writeMutex);
        if (ownedByPass(cache().fetchSingle<Draft>(pass.local.singleQuery()), pass))
            cache().delete_(pass.local.singleQuery());
        delayNext(pass.start);
        return;
    }
    case APIError::Case::serverError:
    case APIError::Case::edgeCase:
    case APIError::Case::unauthorized:
    case APIError::Case::reauthenticate:
    case APIError::Case::offline:
        // The draft keeps its mark and its resolveDate, so unless it is saved again it is normally
        // the first one taken after the wait.
        tryResume();
        return;
    }
}

void DraftStore::delayNext(Instant start)
{
    assertOnQueue(Queue::Sync);
    const Duration elapsed = TimeSource::instance().now() - start;
    // Spaces the starts of passes, not the gaps between them: if passSpacing were 3 seconds, a
    // pass of 1 second would be followed by a wait of 2, and one of 5 seconds by none.
    const Duration wait = std::max(Duration::zero(), durationFromSeconds(passSpacing) - elapsed);
    const std::weak_ptr<DraftStore> weak = weakSelf();
    // Calls single() directly, since m_isRunning is still set and run() would do nothing. The
    // session check also covers the immediate case below, which leaves no handle for endSession()
    // to cancel.
    const auto next = [weak, session = m_session.load()] {
        const std::shared_ptr<DraftStore> self = weak.lock();
        if (self && self->m_session.load() == session)
            self->single();
    };
    // The worker stays running from pass to pass.
    if (wait == Duration::zero())
        syncQueue().queue().async(next);
    else
        m_wait = syncQueue().queue().asyncAfter(wait, next);
}

void DraftStore::tryResume()
{
    assertOnQueue(Queue::Sync);
    // Lowered during the wait, so that a save or a returning network can start a pass at once
    // through run(); the timer then finds the worker running, or simply looks for marked drafts
    // again.
    m_isRunning.store(false, std::memory_order_release);
    const WorkerQueueProtocol::RetryStep step = WorkerQueueProtocol::nextRetry(m_timeToRetry);
    // Carries the retry state on to the next failure; resolved() and endSession() set it back to
    // the initial value.
    m_timeToRetry = step.timeToRetry;
    const std::weak_ptr<DraftStore> weak = weakSelf();
    m_wait = syncQueue().queue().asyncAfter(std::chrono::seconds(step.wait), [weak] {
        if (const std::shared_ptr<DraftStore> self = weak.lock())
            self->run();
    });
}

} // namespace orvanta
