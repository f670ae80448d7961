#pragma once

#include "Base/Dispatch/LockQueueFlag.h"
#include "Base/Dispatch/Queue.h"
#include "Base/Dispatch/RandomSource.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/RealTime/RealTimeEvent.h"
#include "Base/Runtime/Sync.h"
#include "Base/Store/StoreGenerationHold.h"
#include "Base/Sync/APIModel.h"
#include "Base/Sync/APISyncAction.h"
#include "Base/Sync/APISyncDependencies.h"
#include "Base/Sync/APISyncFullPass.h"
#include "Base/Sync/APISyncHistory.h"
#include "Base/Sync/APISyncIncrementalPass.h"
#include "Base/Sync/APISyncPassHost.h"
#include "Base/Sync/HistoryObject.h"
#include "Base/Sync/HistorySyncAction.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/Scheduler.h"
#include "Observables/TagCancelable.h"
#include "SupportingFiles/WireDates.h"

#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

// The engine that keeps the local copy of one collection of the service
// ("resource") in step. It never writes records itself: it publishes
// APISyncAction values, which its resource store applies, and keeps only its
// checkpoints (APISyncHistory, under "apiSyncHistory-" + apiHistoryName() +
// "-full" / "-incremental").
//
// Passes: sync(false) chooses (on the sync queue, and only while a user is
// signed in) between resuming an interrupted full pass, an incremental pass
// from the incremental checkpoint, and a fresh full pass when either
// checkpoint is missing or expired; sync(true) starts a fresh full pass. At
// most one pass runs; starting one ends the running one silently, and an
// incremental request never interrupts a full pass.
//
// Triggers, wired by create(): a randomised refresh every 300 to 899 seconds
// for the life of the engine; the engine's realtimeEvent(), debounced by one
// second and dropped while a full pass runs; deletions of historyObject() from
// historySyncInstance() (the dependencies' user history unless a team engine
// names its team's), republished as deleted(id) without a pass.
//
// Threads: every trigger, pass and answer runs on the sync queue (Queue::Sync),
// and actions are published there, synchronously. cleared is read and written
// on the lock queue, so a wipe of the local store may set it from any thread;
// the running pass then drops its next page and stops. A pass also drops a
// page, and stops, when the store was cleared since the pass began: each page
// and its checkpoints are written under a hold on the store that no clear
// passes.
//
// Subclasses name their resource with the descriptors below; build every
// engine with create<Engine>(dependencies, ...).
template<APIModel T> class APISync : public Sync<APISyncAction<T>>, private APISyncPassHost<T> {
public:
    template<class Engine, class... Args> static std::shared_ptr<Engine> create(Args &&...args)
    {
        std::shared_ptr<Engine> engine = makeSync<Engine>(std::forward<Args>(args)...);
        engine->m_self = engine;
        static_cast<APISync &>(*engine).start();
        return engine;
    }

    using Dependencies = APISyncDependencies;

    explicit APISync(Dependencies dependencies)
        : m_api(std::move(dependencies.api))
        , m_dependencies(std::move(dependencies))
    {
    }

    const std::shared_ptr<APIProtocol> &api() const { return m_api; }

    // Requests a pass; returns at once.
    virtual void sync(bool full = false)
    {
        syncQueue().queue().async([weak = m_self, full] {
            const std::shared_ptr<APISync> self = weak.lock();
            if (!self || !self->hasSignedInUser())
                return;
            if (full)
                self->full();
            else
                self->incremental();
        });
    }

    // Ends the running pass without a completion action. The full-syncing
    // flag goes with it: a full pass that no longer runs must not keep every
    // later incremental request away.
    void cancel() override
    {
        setCleared(false);
        endRunningPass();
        m_fullSyncing = false;
    }

    bool cleared() const { return m_cleared.get(); }
    void setCleared(bool cleared) { m_cleared.set(cleared); }

    bool isFullSyncing() const { return m_fullSyncing; }
    // Whether a pass, full or incremental, still waits for a page.
    bool isSyncing() const
    {
        std::lock_guard lock(m_passMutex);
        return m_pass && m_pass->isRunning();
    }

    // Sent as "team" with every listing and carried by full(team).
    std::optional<QString> team() const
    {
        std::lock_guard lock(m_teamMutex);
        return m_team;
    }
    void setTeam(std::optional<QString> team)
    {
        std::lock_guard lock(m_teamMutex);
        m_team = std::move(team);
    }

    Queue syncQueue() const { return Queue::Sync; }
    QString syncQueueName() const { return syncQueue().name(); }

    // Subscriptions other parts file under a record's id; a save of that
    // record disposes them first.
    TagCancelable &saveCancelable() { return m_saveCancelable; }

    // "v" + version (1 when absent) + "/" + resourceName(), then "/" + id and
    // "/" + action when given. The id goes in as one percent-encoded segment.
    QString url(const std::optional<QString> &id = std::nullopt, const std::optional<QString> &action = std::nullopt,
        std::optional<int> version = std::nullopt) const
    {
        QString path = QLatin1Char('v') + QString::number(version.value_or(1)) + QLatin1Char('/') + resourceName();
        if (id)
            path += QLatin1Char('/') + API::pathSegment(*id);
        if (action)
            path += QLatin1Char('/') + *action;
        return path;
    }

    virtual QString resourceName() const { return QStringLiteral("none"); }
    QString apiHistoryName() const override { return resourceName(); }
    // The realtime event that asks this engine for a pass; absent: none.
    virtual std::optional<RealTimeEvent> realtimeEvent() const { return std::nullopt; }
    // The kind of history deletions this engine republishes; unknown: none.
    virtual HistoryObject historyObject() const { return HistoryObject::unknown; }
    // The history engine whose deletions this engine follows (absent: none);
    // the user's own stream unless a team engine names its team's.
    virtual std::optional<Observable<HistorySyncAction>> historySyncInstance() const
    {
        return m_dependencies.userHistory ? m_dependencies.userHistory() : std::nullopt;
    }
    virtual APISyncVersion version() const { return APISyncVersion::one; }

    // One page of the resource, newest first: GET of url() with "to", "from"
    // (UTC, with milliseconds) and "team" when present, answered on the sync
    // queue.
    virtual Observable<QList<T>> list(const std::optional<QJsonObject> &parameters,
        const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) const
    {
        QJsonObject query = parameters.value_or(QJsonObject());
        if (to)
            query.insert(QStringLiteral("to"), toISO8601String(*to));
        if (from)
            query.insert(QStringLiteral("from"), toISO8601String(*from));
        if (const std::optional<QString> teamId = team())
            query.insert(QStringLiteral("team"), *teamId);
        return m_api->template requestArray<T>(HTTPMethod::get, url(), query, Scheduler::serial(syncQueue()))
            .map([](const std::vector<T> &records) { return QList<T>(records.begin(), records.end()); });
    }

    // The record from the service; new_ is published before it is yielded.
    Observable<T> get(const QString &id)
    {
        return publishing(
            m_api->template requestObject<T>(HTTPMethod::get, url(id), std::nullopt, Scheduler::serial(syncQueue())));
    }

    // Creates the record (POST to the collection) when it has no id or isNew,
    // else updates it (PATCH to the record, after cancelSave(id)). Yields the
    // record the service answered with, after publishing it as new_.
    Observable<T> save(const T &record, const std::optional<Scheduler> &queue = std::nullopt)
    {
        const Scheduler scheduler = queue.value_or(Scheduler::serial(syncQueue()));
        const std::shared_ptr<APIProtocol> api = m_api;
        if (record.id.isEmpty() || record.isNew) {
            return publishing(api->template requestObject<T>(HTTPMethod::post, url(), record.json(), scheduler));
        }
        const QString recordUrl = url(record.id);
        const QJsonObject body = record.json();
        return publishing(cancelSave(record.id).flatMap([api, recordUrl, body, scheduler](const Empty &) {
            return api->template requestObject<T>(HTTPMethod::patch, recordUrl, body, scheduler);
        }));
    }

    // Deletes the record on the service; a record the service does not have
    // (404) counts as deleted. deleted(id) is published before the value.
    Observable<Empty> delete_(const QString &id)
    {
        const Observable<Empty> request
            = m_api->requestEmpty(HTTPMethod::delete_, url(id), std::nullopt, Scheduler::serial(syncQueue()));
        const std::weak_ptr<APISync> weak = m_self;
        return Observable<Empty>::create([request, weak, id](const Observer<Empty> &observer) {
            const auto deleted = [weak, id, observer] {
                if (const std::shared_ptr<APISync> self = weak.lock())
                    self->emit(APISyncAction<T>::deleted(id));
                observer.onNext(Empty());
                observer.onCompleted();
            };
            return request.subscribe([deleted](const Empty &) { deleted(); },
                [deleted, observer](const Error &error) {
                    const APIError *cause = error.as<APIError>();
                    if (cause && cause->kind() == APIError::Case::notFound)
                        deleted();
                    else
                        observer.onError(error);
                });
        });
    }

    // Disposes what is filed under id in saveCancelable(), on the subscribing
    // thread, then yields one value.
    Observable<Empty> cancelSave(const QString &id)
    {
        const std::weak_ptr<APISync> weak = m_self;
        return Observable<Empty>::create([weak, id](const Observer<Empty> &observer) {
            if (const std::shared_ptr<APISync> self = weak.lock())
                self->m_saveCancelable.cancel(id);
            observer.onNext(Empty());
            observer.onCompleted();
            return Disposable();
        });
    }

    // A free-form request about the resource (url(id, action, version)); the
    // answer when it is a JSON object, else absent. Publishes nothing.
    Observable<std::optional<QJsonObject>> action(HTTPMethod method, const std::optional<QString> &id,
        const std::optional<QString> &action, std::optional<int> version, const std::optional<QJsonObject> &parameters,
        const Scheduler &queue) const
    {
        return m_api->request(method, url(id, action, version), parameters, queue)
            .map([](const std::optional<QJsonValue> &answer) -> std::optional<QJsonObject> {
                if (answer && answer->isObject())
                    return answer->toObject();
                return std::nullopt;
            });
    }

protected:
    const Dependencies &dependencies() const { return m_dependencies; }

    // Wires the triggers and asks for the first pass; create() calls it once
    // the engine is whole.
    virtual void start()
    {
        const std::weak_ptr<APISync> weak = m_self;
        const Scheduler scheduler = Scheduler::serial(syncQueue());
        m_dependencies.realtime
            .filter([weak](const RealTimeEvent &event) {
                const std::shared_ptr<APISync> self = weak.lock();
                if (!self)
                    return false;
                const std::optional<RealTimeEvent> own = self->realtimeEvent();
                return own && *own == event;
            })
            .debounce(std::chrono::seconds(1), scheduler)
            .observeOn(scheduler)
            .subscribeNext([weak](const RealTimeEvent &) {
                const std::shared_ptr<APISync> self = weak.lock();
                if (self && !self->isFullSyncing())
                    self->sync(false);
            })
            .addTo(this->forever());

        if (historyObject() != HistoryObject::unknown) {
            if (const std::optional<Observable<HistorySyncAction>> history = historySyncInstance()) {
                history->observeOn(scheduler)
                    .subscribeNext([weak](const HistorySyncAction &action) {
                        const std::shared_ptr<APISync> self = weak.lock();
                        if (!self || action.kind() != HistorySyncAction::Case::deleted
                            || action.object() != self->historyObject())
                            return;
                        for (const QString &id : action.ids())
                            self->emit(APISyncAction<T>::deleted(id));
                    })
                    .addTo(this->forever());
            }
        }
        refresh();
    }

    // For the team engines, from start(): takes the signed-in user's team,
    // then follows it through the session's userLoaded changes, debounced by
    // 3 s on the sync queue. A team where there was none asks for sync(false);
    // a change of team only changes later requests.
    void followUserTeam()
    {
        if (m_dependencies.userTeam)
            setTeam(m_dependencies.userTeam());
        m_dependencies.loadedUserTeams.debounce(std::chrono::seconds(3), Scheduler::serial(syncQueue()))
            .subscribeNext([weak = m_self](const std::optional<QString> &teamId) {
                const std::shared_ptr<APISync> self = weak.lock();
                if (!self)
                    return;
                const bool hadNoTeam = !self->team();
                self->setTeam(teamId);
                if (hadNoTeam)
                    self->sync(false);
            })
            .addTo(this->forever());
    }

private:
    static constexpr quint32 refreshMinimumSeconds = 300;

    // Whether a pass may run: somebody is signed in and the user is loaded.
    bool hasSignedInUser() const { return m_dependencies.hasSignedInUser && m_dependencies.hasSignedInUser(); }
    static constexpr quint32 refreshSpreadSeconds = 600;

    void refresh()
    {
        const quint32 seconds = refreshMinimumSeconds + RandomSource::instance().uniform(refreshSpreadSeconds);
        syncQueue().queue().asyncAfter(durationFromSeconds(seconds), [weak = m_self] {
            if (const std::shared_ptr<APISync> self = weak.lock())
                self->refresh();
        });
        if (!isFullSyncing())
            sync(false);
    }

    void incremental()
    {
        if (isFullSyncing())
            return;
        this->emit(APISyncAction<T>::incrementalSync());
        const QString name = apiHistoryName();
        const std::optional<APISyncHistory> fullCheckpoint = checkpoint(APISyncHistory::fullKey(name));
        if (!fullCheckpoint) {
            full();
        } else if (!fullCheckpoint->complete) {
            doFullSync(fullCheckpoint->updatedDate);
        } else if (const std::optional<APISyncHistory> incremental = checkpoint(APISyncHistory::incrementalKey(name))) {
            doSync(incremental->updatedDate);
        } else {
            full();
        }
    }

    void full()
    {
        this->emit(APISyncAction<T>::full(team()));
        doFullSync(std::nullopt);
    }

    void doSync(const QDateTime &to)
    {
        startPass(std::make_shared<APISyncIncrementalPass<T>>(static_cast<APISyncPassHost<T> &>(*this), to), false);
    }

    void doFullSync(const std::optional<QDateTime> &from)
    {
        startPass(std::make_shared<APISyncFullPass<T>>(static_cast<APISyncPassHost<T> &>(*this), from), true);
    }

    void startPass(const std::shared_ptr<APISyncPass<T>> &pass, bool fullPass)
    {
        setCleared(false);
        endRunningPass();
        m_fullSyncing = fullPass;
        {
            std::lock_guard lock(m_passMutex);
            m_pass = pass;
        }
        pass->start().addTo(this->cancelable());
    }

    void endRunningPass()
    {
        std::shared_ptr<APISyncPass<T>> running;
        {
            std::lock_guard lock(m_passMutex);
            running = std::exchange(m_pass, nullptr);
        }
        if (running)
            running->cancel();
        Sync<APISyncAction<T>>::cancel();
    }

    // Publishes each record the stream yields as new_ before passing it on.
    Observable<T> publishing(const Observable<T> &request) const
    {
        const std::weak_ptr<APISync> weak = m_self;
        return Observable<T>::create([request, weak](const Observer<T> &observer) {
            return request.subscribe(
                [weak, observer](const T &record) {
                    if (const std::shared_ptr<APISync> self = weak.lock())
                        self->emit(APISyncAction<T>::new_(record));
                    observer.onNext(record);
                },
                [observer](const Error &error) { observer.onError(error); }, [observer] { observer.onCompleted(); });
        });
    }

    // APISyncPassHost
    Observable<QList<T>> listPage(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to) override
    {
        return list(std::nullopt, from, to);
    }
    void publish(const APISyncAction<T> &action) override { this->emit(action); }
    bool takeCleared() override { return m_cleared.take(); }
    std::optional<APISyncHistory> checkpoint(const QString &key) override
    {
        return m_dependencies.keyValues->get<APISyncHistory>(key, false);
    }
    void saveCheckpoint(const QString &key, const APISyncHistory &checkpoint) override
    {
        m_dependencies.keyValues->save(
            key, checkpoint, APISyncHistory::expiration(TimeSource::instance().currentDateTime()));
    }
    void setFullSyncing(bool fullSyncing) override { m_fullSyncing = fullSyncing; }
    std::shared_ptr<const void> retain() override { return m_self.lock(); }
    quint64 storeGeneration() override { return StoreGenerationHold::currentGeneration(); }
    bool writeInGeneration(quint64 generation, const std::function<void()> &write) override
    {
        const StoreGenerationHold hold(generation);
        if (!hold.isCurrent())
            return false;
        write();
        return true;
    }

    const std::shared_ptr<APIProtocol> m_api;
    // Everything but the client, which is m_api.
    const Dependencies m_dependencies;
    std::weak_ptr<APISync> m_self;
    TagCancelable m_saveCancelable;
    LockQueueFlag m_cleared;
    std::atomic<bool> m_fullSyncing = false;
    mutable std::mutex m_teamMutex;
    std::optional<QString> m_team;
    mutable std::mutex m_passMutex;
    std::shared_ptr<APISyncPass<T>> m_pass;
};

} // namespace orvanta
