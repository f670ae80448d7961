#include "History/TeamHistorySync.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Dispatch/RandomSource.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/APIError.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Base/Store/StoreGenerationHold.h"
#include "Base/Sync/APISyncHistory.h"
#include "History/HistorySync.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/Logger.h"
#include "SupportingFiles/SystemLog.h"

#include <QLoggingCategory>

#include <algorithm>
#include <vector>

namespace orvanta {

namespace {

constexpr int teamHistoryVersion = 3;
constexpr double teamMaximumRetrySeconds = 300;
constexpr auto teamRealtimeDebounce = std::chrono::milliseconds(100);
constexpr auto teamDebounce = std::chrono::seconds(3);

Scheduler teamHistoryScheduler()
{
    return Scheduler::serial(Queue::History);
}

void logTeamStale(const char *what)
{
    qCInfo(systemLog).noquote() << "TeamHistorySync: dropped a" << what << "fetched before the local store was cleared";
}

// Every engine alive, for the store's clears. An engine made later starts
// with nothing fetched that could be stale, so the clears make none.
std::mutex &teamEnginesMutex()
{
    static auto *mutex = new std::mutex; // lives as long as the process
    return *mutex;
}

std::vector<std::weak_ptr<TeamHistorySync>> &teamEngines()
{
    static auto *list = new std::vector<std::weak_ptr<TeamHistorySync>>; // lives as long as the process
    return *list;
}

std::vector<std::shared_ptr<TeamHistorySync>> aliveTeamEngines()
{
    std::vector<std::shared_ptr<TeamHistorySync>> alive;
    std::lock_guard lock(teamEnginesMutex());
    for (const std::weak_ptr<TeamHistorySync> &weak : teamEngines()) {
        if (std::shared_ptr<TeamHistorySync> engine = weak.lock())
            alive.push_back(std::move(engine));
    }
    return alive;
}

} // namespace

std::shared_ptr<TeamHistorySync> TeamHistorySync::create(Dependencies dependencies)
{
    std::shared_ptr<TeamHistorySync> engine(new TeamHistorySync(std::move(dependencies)));
    engine->m_self = engine;
    {
        std::lock_guard lock(teamEnginesMutex());
        std::erase_if(teamEngines(), [](const std::weak_ptr<TeamHistorySync> &weak) { return weak.expired(); });
        teamEngines().push_back(engine);
    }
    engine->start();
    return engine;
}

TeamHistorySync::TeamHistorySync(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
{
}

void TeamHistorySync::clearEveryEngine()
{
    for (const std::shared_ptr<TeamHistorySync> &engine : aliveTeamEngines())
        engine->setCleared(true);
}

void TeamHistorySync::forgetTeamOfEveryEngine()
{
    for (const std::shared_ptr<TeamHistorySync> &engine : aliveTeamEngines())
        engine->setTeam(std::nullopt);
}

std::optional<QString> TeamHistorySync::team() const
{
    std::lock_guard lock(m_teamMutex);
    return m_team;
}

void TeamHistorySync::setTeam(std::optional<QString> team)
{
    std::lock_guard lock(m_teamMutex);
    m_team = std::move(team);
}

void TeamHistorySync::start()
{
    subscribeRealTime();
    subscribeNetworkStore();
    Queue(Queue::History).queue().async([weak = m_self] {
        if (const std::shared_ptr<TeamHistorySync> self = weak.lock())
            self->refresh();
    });
    subscribeTeam();
}

void TeamHistorySync::subscribeRealTime()
{
    m_dependencies.realtime
        .filter([](const RealTimeEvent &event) {
            return event.kind() == RealTimeEvent::Case::historyUpdated && event.team();
        })
        .debounce(teamRealtimeDebounce, teamHistoryScheduler())
        .subscribeNext([weak = m_self](const RealTimeEvent &event) {
            const std::shared_ptr<TeamHistorySync> self = weak.lock();
            if (self && !self->m_isSyncing)
                self->sync(false, event.historyId());
        })
        .addTo(forever());
}

void TeamHistorySync::subscribeNetworkStore()
{
    m_dependencies.network
        .subscribeNext([weak = m_self](const NetworkStoreAction &action) {
            if (action.kind != NetworkStoreAction::Kind::networkReachable || !action.value)
                return;
            if (const std::shared_ptr<TeamHistorySync> self = weak.lock())
                self->sync(false);
        })
        .addTo(forever());
}

void TeamHistorySync::subscribeTeam()
{
    if (m_dependencies.userTeam)
        setTeam(m_dependencies.userTeam());
    m_dependencies.loadedUserTeams.debounce(teamDebounce, teamHistoryScheduler())
        .subscribeNext([weak = m_self](const std::optional<QString> &team) {
            const std::shared_ptr<TeamHistorySync> self = weak.lock();
            if (!self)
                return;
            const bool hadNoTeam = !self->team();
            self->setTeam(team);
            // A change of team only changes later passes.
            if (hadNoTeam)
                self->sync(false);
        })
        .addTo(forever());
    sync(false);
}

void TeamHistorySync::refresh()
{
    const bool connected = m_dependencies.realtimeConnected && m_dependencies.realtimeConnected();
    const quint32 seconds
        = connected ? 300 + RandomSource::instance().uniform(600) : 50 + RandomSource::instance().uniform(20);
    Queue(Queue::History).queue().asyncAfter(std::chrono::seconds(seconds), [weak = m_self] {
        if (const std::shared_ptr<TeamHistorySync> self = weak.lock())
            self->refresh();
    });
    sync(false);
}

void TeamHistorySync::tryResume()
{
    const double bound = std::min(m_timeToRetry.load() * 2, teamMaximumRetrySeconds);
    m_timeToRetry = bound;
    const quint32 seconds = RandomSource::instance().uniform(quint32(bound));
    m_retry = Queue(Queue::History).queue().asyncAfter(std::chrono::seconds(seconds), [weak = m_self] {
        if (const std::shared_ptr<TeamHistorySync> self = weak.lock())
            self->sync(false);
    });
}

void TeamHistorySync::sync(bool, std::optional<qint64> realtimeId)
{
    if (!team())
        return;
    Queue(Queue::History).queue().async([weak = m_self, realtimeId] {
        const std::shared_ptr<TeamHistorySync> self = weak.lock();
        if (!self || !self->m_dependencies.hasSignedInUser || !self->m_dependencies.hasSignedInUser())
            return;
        // The team may have gone since the pass was asked for.
        if (const std::optional<QString> team = self->team())
            self->incremental(*team, realtimeId);
    });
}

void TeamHistorySync::endSession()
{
    Queue(Queue::History).queue().sync([this] {
        Sync::cancel();
        if (m_worker)
            m_worker->cancel();
        m_retry.cancel();
        m_retry = CancelHandle();
        m_timeToRetry = 1.0;
        m_isSyncing = false;
    });
}

void TeamHistorySync::incremental(const QString &team, std::optional<qint64> realtimeId)
{
    const std::optional<APISyncHistory> checkpoint
        = m_dependencies.keyValues->get<APISyncHistory>(APISyncHistory::teamHistoryKey(team), false);
    if (!checkpoint) {
        firstSync(team);
        return;
    }
    bool isNumber = false;
    const qint64 position = checkpoint->id.toLongLong(&isNumber);
    if (!realtimeId || !isNumber || *realtimeId >= position) {
        doSync(team, checkpoint->id);
        return;
    }
    // The realtime service knows of changes before our position: go back.
    doSync(team, QString::number(*realtimeId));
    if (m_dependencies.logger) {
        m_dependencies.logger->log(
            LogLevel::Info, QStringLiteral("HistorySync: Realtime id was earlier than checkpoint id. Using realtime"));
    }
}

void TeamHistorySync::firstSync(const QString &team)
{
    // The request for the first position counts as a run: one at a time.
    if (m_isSyncing.exchange(true))
        return;
    const auto ended = [weak = m_self] {
        if (const std::shared_ptr<TeamHistorySync> self = weak.lock())
            self->m_isSyncing = false;
    };
    listId(team, std::nullopt)
        .subscribe(
            [weak = m_self, team, generation = StoreGenerationHold::currentGeneration()](
                const QList<History> &records) {
                const std::shared_ptr<TeamHistorySync> self = weak.lock();
                if (!self || records.isEmpty())
                    return;
                if (records.first().id.isEmpty()) {
                    qCWarning(systemLog) << "TeamHistorySync: the newest record has no id; no position kept";
                    return;
                }
                const StoreGenerationHold hold(generation);
                if (!hold.isCurrent()) {
                    logTeamStale("position");
                    return;
                }
                self->saveCheckpoint(team, records.first().id);
            },
            // The next trigger asks again.
            [ended](const Error &) { ended(); }, ended)
        .addTo(cancelable());
}

void TeamHistorySync::doSync(const QString &team, const QString &position)
{
    if (m_isSyncing)
        return;
    Sync::cancel();
    if (m_worker)
        m_worker->cancel();
    m_isSyncing = true;
    m_runTeam = team;
    m_generation = StoreGenerationHold::currentGeneration();
    m_worker = std::make_shared<RecursiveSync<History>>();
    const std::weak_ptr<TeamHistorySync> weak = m_self;
    m_worker
        ->subscribe(
            [weak](const QList<History> &page) {
                if (const std::shared_ptr<TeamHistorySync> self = weak.lock())
                    self->handlePage(page);
            },
            [weak](const Error &error) {
                if (const std::shared_ptr<TeamHistorySync> self = weak.lock())
                    self->handleError(error);
            },
            [weak] {
                if (const std::shared_ptr<TeamHistorySync> self = weak.lock())
                    self->handleCompleted();
            })
        .addTo(cancelable());
    m_worker->run(listId(team, position));
}

Observable<QList<History>> TeamHistorySync::listId(const QString &team, const std::optional<QString> &to) const
{
    QJsonObject query { { QStringLiteral("team"), team } };
    if (to)
        query.insert(QStringLiteral("to"), *to);
    return m_dependencies.api
        ->requestArray<History>(HTTPMethod::get, HistorySync::url(std::nullopt, std::nullopt, teamHistoryVersion),
            query, teamHistoryScheduler())
        .map([](const std::vector<History> &records) { return QList<History>(records.begin(), records.end()); });
}

void TeamHistorySync::handlePage(const QList<History> &page)
{
    if (m_cleared.exchange(false)) {
        // Fetched before the local store was wiped: none of it may land there.
        m_isSyncing = false;
        return;
    }
    const QString position = page.first().id;
    {
        const StoreGenerationHold hold(m_generation);
        if (!hold.isCurrent()) {
            logTeamStale("page");
            m_isSyncing = false;
            return;
        }
        const std::weak_ptr<TeamHistorySync> weak = m_self;
        TeamHistoryPage(
            m_dependencies.page,
            [weak](const HistorySyncAction &action) {
                if (const std::shared_ptr<TeamHistorySync> self = weak.lock())
                    self->emit(action);
            },
            forever())
            .apply(page);
        if (position.isEmpty()) {
            // Asking "to" nothing would start from the newest record again.
            qCWarning(systemLog)
                << "TeamHistorySync: a page's first record has no id; the run ends, the position stays";
            m_isSyncing = false;
            return;
        }
        saveCheckpoint(m_runTeam, position);
    }
    m_worker->run(listId(m_runTeam, position));
}

void TeamHistorySync::handleError(const Error &error)
{
    const APIError *cause = error.as<APIError>();
    if (cause && cause->kind() == APIError::Case::badRequest) {
        // The service no longer knows our position: start again from scratch.
        m_dependencies.page.cache->clear(CacheClearType::history());
        m_isSyncing = false;
        tryResume();
        return;
    }
    m_isSyncing = false;
}

void TeamHistorySync::handleCompleted()
{
    m_timeToRetry = 1.0;
    m_isSyncing = false;
}

void TeamHistorySync::saveCheckpoint(const QString &team, const QString &id)
{
    const QDateTime now = TimeSource::instance().currentDateTime();
    m_dependencies.keyValues->save(
        APISyncHistory::teamHistoryKey(team), APISyncHistory(id, now, false), APISyncHistory::expiration(now));
}

} // namespace orvanta
