#pragma once

#include "Base/Dispatch/LockQueueFlag.h"
#include "Base/Dispatch/Queue.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/Runtime/RecursiveSync.h"
#include "Base/Runtime/Sync.h"
#include "Base/Store/Cache.h"
#include "Base/Store/StoreGenerationHold.h"
#include "Base/Sync/APIModel.h"
#include "Base/Sync/APISyncHistory.h"
#include "Base/Sync/InitialAPISyncDependencies.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/Scheduler.h"

#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

// Publishes nothing: the initial full syncs only write the local store.
enum class InitialAPISyncAction {};

// Brings one collection of the service into the local store once, in full:
// GET of url() with "from" (the id of the last record stored) and "team"
// when set, page after page until an empty page. Every page is stored
// (handleSave) and then checkpointed under "apiSyncHistory-" +
// apiHistoryName() + "-full" with its last record, so an interrupted run
// resumes after it; the end of a run that stored anything writes a complete
// checkpoint with the run's first record, and while that lives (30 days)
// sync(false) asks for nothing. sync(true) starts again from the beginning.
//
// cleared, raised when the local store is wiped, makes the running run drop
// its next page and end; every run starts with it lowered. A page is also
// dropped, ending the run, when the store was cleared since the run began:
// that is checked under a hold on the store, which no clear can pass while
// the page and its checkpoint are written.
//
// Threads: everything but cleared and team runs on syncQueue(); cleared
// lives on the lock queue; sync() may be called from any thread. Build an
// engine with create<Engine>(dependencies, args...).
template<APIModel T> class InitialAPISync : public Sync<InitialAPISyncAction> {
public:
    template<class Engine, class... Args> static std::shared_ptr<Engine> create(Args &&...args)
    {
        std::shared_ptr<Engine> engine = makeSync<Engine>(std::forward<Args>(args)...);
        engine->m_self = engine;
        static_cast<InitialAPISync &>(*engine).start();
        return engine;
    }

    using Dependencies = InitialAPISyncDependencies;

    explicit InitialAPISync(Dependencies dependencies)
        : m_api(std::move(dependencies.api))
        , m_cache(dependencies.cache)
        , m_dependencies(std::move(dependencies))
    {
    }

    // Asks for a run (full) or lets the checkpoint decide; returns at once.
    virtual void sync(bool full = false)
    {
        syncQueue().queue().async([weak = m_self, full] {
            const std::shared_ptr<InitialAPISync> self = weak.lock();
            if (!self || !self->m_dependencies.hasSignedInUser || !self->m_dependencies.hasSignedInUser())
                return;
            if (full)
                self->doFullSync(std::nullopt);
            else
                self->checkPoint();
        });
    }

    // Drops the page request in flight; isFullSyncing keeps its value.
    void cancel() override
    {
        setCleared(false);
        if (m_fetcher)
            m_fetcher->cancel();
        Sync::cancel();
    }

    bool cleared() const { return m_cleared.get(); }
    void setCleared(bool cleared) { m_cleared.set(cleared); }

    bool isFullSyncing() const { return m_isFullSyncing.load(); }

    // The team whose shared records are listed; absent for the user's own.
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

    Cache &cache() const { return *m_cache; }

    virtual Queue syncQueue() const { return Queue::Sync; }
    QString syncQueueName() const { return syncQueue().name(); }

    virtual QString resourceName() const { return QStringLiteral("none"); }
    virtual QString apiHistoryName() const { return resourceName(); }
    QString checkpointKey() const { return APISyncHistory::fullKey(apiHistoryName()); }

    // "v" + version (1 when absent) + "/" + resourceName(), then "/" + id and
    // "/" + action when given.
    virtual QString url(const std::optional<QString> &id = std::nullopt,
        const std::optional<QString> &action = std::nullopt, std::optional<int> version = std::nullopt) const
    {
        QString path = QLatin1Char('v') + QString::number(version.value_or(1)) + QLatin1Char('/') + resourceName();
        if (id)
            path += QLatin1Char('/') + API::pathSegment(*id);
        if (action)
            path += QLatin1Char('/') + *action;
        return path;
    }

    // One page: GET of url() with "to", "from" and "team" when present,
    // answered on syncQueue().
    Observable<QList<T>> listId(const std::optional<QJsonObject> &parameters, const std::optional<QString> &from,
        const std::optional<QString> &to) const
    {
        QJsonObject query = parameters.value_or(QJsonObject());
        if (to)
            query.insert(QStringLiteral("to"), *to);
        if (from)
            query.insert(QStringLiteral("from"), *from);
        if (const std::optional<QString> teamId = team())
            query.insert(QStringLiteral("team"), *teamId);
        return m_api->template requestArray<T>(HTTPMethod::get, url(), query, Scheduler::serial(syncQueue()))
            .map([](const std::vector<T> &records) { return QList<T>(records.begin(), records.end()); });
    }

protected:
    // Stores one page, replacing stored copies of its records.
    virtual void handleSave(const QList<T> &models)
    {
        m_cache->saveBatch(std::vector<T>(models.begin(), models.end()), false);
    }

    // Called once by create(), when the engine is whole.
    virtual void start() { }

    // For the team engines, from start(): takes the current team, then
    // follows the user's team through the session's userLoaded
    // changes, debounced by 3 s on syncQueue(). A team where there was none
    // starts sync(false); a change of team only changes later requests.
    void followUserTeam()
    {
        if (const std::optional<QString> current
            = m_dependencies.currentTeam ? m_dependencies.currentTeam() : std::nullopt)
            setTeam(current);
        m_dependencies.loadedUserTeams.debounce(std::chrono::seconds(3), Scheduler::serial(syncQueue()))
            .subscribeNext([weak = m_self](const std::optional<QString> &teamId) {
                const std::shared_ptr<InitialAPISync> self = weak.lock();
                if (!self)
                    return;
                const bool hadNoTeam = !self->team();
                self->setTeam(teamId);
                if (hadNoTeam)
                    self->sync(false);
            })
            .addTo(forever());
    }

private:
    void checkPoint()
    {
        if (m_isFullSyncing)
            return;
        const std::optional<APISyncHistory> checkpoint
            = m_dependencies.keyValues->get<APISyncHistory>(checkpointKey(), false);
        if (!checkpoint)
            doFullSync(std::nullopt);
        else if (!checkpoint->complete)
            doFullSync(checkpoint->id);
    }

    void doFullSync(const std::optional<QString> &fromId)
    {
        m_isFullSyncing = true;
        setCleared(false);
        m_generation = StoreGenerationHold::currentGeneration();
        if (m_fetcher)
            m_fetcher->cancel();
        Sync::cancel();
        m_fetcher = std::make_shared<RecursiveSync<T>>();
        m_firstId.reset();
        m_firstDate.reset();
        const std::weak_ptr<InitialAPISync> weak = m_self;
        m_fetcher
            ->subscribe(
                [weak](const QList<T> &models) {
                    if (const std::shared_ptr<InitialAPISync> self = weak.lock())
                        self->handlePage(models);
                },
                [weak](const Error &) {
                    // The checkpoint of the last stored page stays; the next
                    // sync resumes from it.
                    if (const std::shared_ptr<InitialAPISync> self = weak.lock())
                        self->m_isFullSyncing = false;
                },
                [weak] {
                    if (const std::shared_ptr<InitialAPISync> self = weak.lock())
                        self->handleCompleted();
                })
            .addTo(cancelable());
        m_fetcher->run(listId(std::nullopt, fromId, std::nullopt));
    }

    void handlePage(const QList<T> &models)
    {
        if (m_cleared.take()) {
            // Fetched before the local store was wiped: none of it may land there.
            m_isFullSyncing = false;
            return;
        }
        {
            const StoreGenerationHold hold(m_generation);
            if (!hold.isCurrent()) {
                // The store was cleared after the flag was read: the page
                // belongs to the store that went.
                m_isFullSyncing = false;
                return;
            }
            handleSave(models);
            if (models.isEmpty())
                return;
            if (!m_firstDate)
                m_firstDate = models.first().updatedDate;
            if (!m_firstId)
                m_firstId = models.first().id;
            const T &last = models.last();
            saveCheckpoint(APISyncHistory(last.id, last.updatedDate, false));
        }
        m_fetcher->run(listId(std::nullopt, models.last().id, std::nullopt));
    }

    void handleCompleted()
    {
        if (m_firstId && m_firstDate) {
            const StoreGenerationHold hold(m_generation);
            if (hold.isCurrent())
                saveCheckpoint(APISyncHistory(*m_firstId, *m_firstDate, true));
        }
        m_isFullSyncing = false;
    }

    void saveCheckpoint(const APISyncHistory &checkpoint)
    {
        m_dependencies.keyValues->save(
            checkpointKey(), checkpoint, APISyncHistory::expiration(TimeSource::instance().currentDateTime()));
    }

    const std::shared_ptr<APIProtocol> m_api;
    Cache *const m_cache;
    // Everything but the client and the local store, which are above.
    const Dependencies m_dependencies;
    std::weak_ptr<InitialAPISync> m_self;
    LockQueueFlag m_cleared;
    std::atomic<bool> m_isFullSyncing = false;
    mutable std::mutex m_teamMutex;
    std::optional<QString> m_team;
    // On syncQueue().
    std::shared_ptr<RecursiveSync<T>> m_fetcher;
    std::optional<QString> m_firstId;
    std::optional<QDateTime> m_firstDate;
    // The store generation the run began in.
    quint64 m_generation = 0;
};

} // namespace orvanta
