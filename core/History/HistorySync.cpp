#include "History/HistorySync.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Dispatch/RandomSource.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/Network/APIError.h"
#include "Base/Network/NetworkStore.h"
#include "Base/Network/Session.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Base/Store/StoreGenerationHold.h"
#include "Base/Sync/APISyncHistory.h"
#include "History/HistoryPageHandOff.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/Logger.h"
#include "SupportingFiles/SystemLog.h"

#include <QLoggingCategory>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace orvanta {

namespace {

constexpr int historyVersion = 3;
constexpr double maximumRetrySeconds = 300;
constexpr auto realtimeDebounce = std::chrono::milliseconds(100);

std::mutex &connectedMutex()
{
    static auto *mutex = new std::mutex; // lives as long as the process
    return *mutex;
}

std::function<bool()> &connectedProbe()
{
    // By default the shared realtime client answers; tests put their own.
    static auto *probe = new std::function<bool()>(
        [] { return RealTime::sharedInstance().isConnected(); }); // lives as long as the process
    return *probe;
}

bool realtimeConnected()
{
    std::function<bool()> probe;
    {
        std::lock_guard lock(connectedMutex());
        probe = connectedProbe();
    }
    return probe && probe();
}

// Every engine alive, for the wipe of the local store. An engine made later
// starts with nothing fetched that could be stale, so the wipe creates none.
std::mutex &enginesMutex()
{
    static auto *mutex = new std::mutex; // lives as long as the process
    return *mutex;
}

std::vector<std::weak_ptr<HistorySync>> &engines()
{
    static auto *list = new std::vector<std::weak_ptr<HistorySync>>; // lives as long as the process
    return *list;
}

void addEngine(const std::shared_ptr<HistorySync> &engine)
{
    std::lock_guard lock(enginesMutex());
    std::erase_if(engines(), [](const std::weak_ptr<HistorySync> &weak) { return weak.expired(); });
    engines().push_back(engine);
}

Scheduler historyScheduler()
{
    return Scheduler::serial(Queue::History);
}

void logStale(const char *what)
{
    qCInfo(systemLog).noquote() << "HistorySync: dropped a" << what << "fetched before the local store was cleared";
}

} // namespace

void HistorySync::clearEveryEngine()
{
    std::vector<std::shared_ptr<HistorySync>> alive;
    {
        std::lock_guard lock(enginesMutex());
        for (const std::weak_ptr<HistorySync> &weak : engines()) {
            if (std::shared_ptr<HistorySync> engine = weak.lock())
                alive.push_back(std::move(engine));
        }
    }
    for (const std::shared_ptr<HistorySync> &engine : alive)
        engine->setCleared(true);
}

std::shared_ptr<HistorySync> HistorySync::create(std::shared_ptr<APIProtocol> api, Cache *cache, NetworkStore *network)
{
    std::shared_ptr<HistorySync> engine(new HistorySync(
        api ? std::move(api) : std::shared_ptr<APIProtocol>(API::create()), cache ? *cache : Cache::sharedInstance()));
    engine->m_self = engine;
    addEngine(engine);
    engine->start(network ? *network : NetworkStore::sharedInstance());
    return engine;
}

HistorySync::HistorySync(std::shared_ptr<APIProtocol> api, Cache &cache)
    : m_api(std::move(api))
    , m_cache(&cache)
{
}

void HistorySync::setRealtimeConnected(std::function<bool()> connected)
{
    std::lock_guard lock(connectedMutex());
    connectedProbe() = std::move(connected);
}

void HistorySync::start(NetworkStore &network)
{
    subscribeRealTime();
    subscribeNetworkStore(network);
    Queue(Queue::History).queue().async([weak = m_self] {
        if (const std::shared_ptr<HistorySync> self = weak.lock())
            self->refresh();
    });
}

void HistorySync::subscribeRealTime()
{
    RealTime::sharedInstance()
        .filter([](const RealTimeEvent &event) {
            return event.kind() == RealTimeEvent::Case::historyUpdated && !event.team();
        })
        .debounce(realtimeDebounce, historyScheduler())
        .subscribeNext([weak = m_self](const RealTimeEvent &event) {
            const std::shared_ptr<HistorySync> self = weak.lock();
            if (self && !self->m_isSyncing)
                self->sync(false, event.historyId());
        })
        .addTo(forever());
}

void HistorySync::subscribeNetworkStore(NetworkStore &network)
{
    network
        .subscribeNext([weak = m_self](const NetworkStoreAction &action) {
            if (action.kind != NetworkStoreAction::Kind::networkReachable || !action.value)
                return;
            if (const std::shared_ptr<HistorySync> self = weak.lock())
                self->sync(false);
        })
        .addTo(forever());
}

void HistorySync::refresh()
{
    const quint32 seconds
        = realtimeConnected() ? 300 + RandomSource::instance().uniform(600) : 50 + RandomSource::instance().uniform(20);
    Queue(Queue::History).queue().asyncAfter(std::chrono::seconds(seconds), [weak = m_self] {
        if (const std::shared_ptr<HistorySync> self = weak.lock())
            self->refresh();
    });
    sync(false);
}

void HistorySync::tryResume()
{
    const double bound = std::min(m_timeToRetry.load() * 2, maximumRetrySeconds);
    m_timeToRetry = bound;
    const quint32 seconds = RandomSource::instance().uniform(quint32(bound));
    m_retry = Queue(Queue::History).queue().asyncAfter(std::chrono::seconds(seconds), [weak = m_self] {
        if (const std::shared_ptr<HistorySync> self = weak.lock())
            self->sync(false);
    });
}

void HistorySync::sync(bool, std::optional<qint64> realtimeId)
{
    Queue(Queue::History).queue().async([weak = m_self, realtimeId] {
        const std::shared_ptr<HistorySync> self = weak.lock();
        if (!self || !Session::instance().hasSignedInUser())
            return;
        self->incremental(realtimeId);
        if (const std::shared_ptr<HistoryPageHandOff> handOff = HistoryPageHandOff::installed())
            handOff->runThreadWorkers();
    });
}

void HistorySync::endSession()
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

bool HistorySync::cleared() const
{
    return m_cleared.get();
}

void HistorySync::setCleared(bool cleared)
{
    m_cleared.set(cleared);
}

QString HistorySync::url(
    const std::optional<QString> &id, const std::optional<QString> &action, std::optional<int> version)
{
    QString path = QLatin1Char('v') + QString::number(version.value_or(1)) + QStringLiteral("/history");
    if (id)
        path += QLatin1Char('/') + API::pathSegment(*id);
    if (action)
        path += QLatin1Char('/') + *action;
    return path;
}

void HistorySync::incremental(std::optional<qint64> realtimeId)
{
    const std::optional<APISyncHistory> checkpoint
        = KeyValueStore::sharedInstance().get<APISyncHistory>(APISyncHistory::historyKey(), false);
    if (!checkpoint) {
        firstSync();
        return;
    }
    if (!realtimeId) {
        doSync(checkpoint->id);
        return;
    }
    bool isNumber = false;
    const qint64 position = checkpoint->id.toLongLong(&isNumber);
    if (!isNumber || *realtimeId >= position) {
        doSync(checkpoint->id);
        return;
    }
    // The realtime service knows of changes before our position: go back.
    doSync(QString::number(*realtimeId));
    Logger::instance().log(
        LogLevel::Info, QStringLiteral("HistorySync: Realtime id was earlier than checkpoint id. Using realtime"));
}

void HistorySync::firstSync()
{
    // The request for the first position counts as a sync: one at a time, and
    // whoever waits for the history to be quiet waits for its answer too.
    if (m_isSyncing.exchange(true))
        return;
    const auto ended = [weak = m_self] {
        if (const std::shared_ptr<HistorySync> self = weak.lock())
            self->m_isSyncing = false;
    };
    listId(std::nullopt, std::nullopt, std::nullopt)
        .subscribe(
            [weak = m_self, generation = StoreGenerationHold::currentGeneration()](const QList<History> &records) {
                const std::shared_ptr<HistorySync> self = weak.lock();
                if (!self || records.isEmpty())
                    return;
                const StoreGenerationHold hold(generation);
                if (!hold.isCurrent()) {
                    logStale("position");
                    return;
                }
                self->saveCheckpoint(records.first().id);
            },
            // The next trigger asks again.
            [ended](const Error &) { ended(); }, ended)
        .addTo(cancelable());
}

void HistorySync::doSync(const QString &position)
{
    if (m_isSyncing)
        return;
    Sync::cancel();
    if (m_worker)
        m_worker->cancel();
    m_isSyncing = true;
    m_generation = StoreGenerationHold::currentGeneration();
    m_worker = std::make_shared<RecursiveSync<History>>();
    const std::weak_ptr<HistorySync> weak = m_self;
    m_worker
        ->subscribe(
            [weak](const QList<History> &page) {
                if (const std::shared_ptr<HistorySync> self = weak.lock())
                    self->handlePage(page);
            },
            [weak](const Error &error) {
                if (const std::shared_ptr<HistorySync> self = weak.lock())
                    self->handleError(error);
            },
            [weak] {
                if (const std::shared_ptr<HistorySync> self = weak.lock())
                    self->handleCompleted();
            })
        .addTo(cancelable());
    m_worker->run(listId(std::nullopt, std::nullopt, position));
}

Observable<QList<History>> HistorySync::listId(const std::optional<QJsonObject> &parameters,
    const std::optional<QString> &from, const std::optional<QString> &to) const
{
    std::optional<QJsonObject> query = parameters;
    if (to) {
        query = query.value_or(QJsonObject());
        query->insert(QStringLiteral("to"), *to);
    }
    if (from) {
        query = query.value_or(QJsonObject());
        query->insert(QStringLiteral("from"), *from);
    }
    return m_api
        ->requestArray<History>(
            HTTPMethod::get, url(std::nullopt, std::nullopt, historyVersion), query, historyScheduler())
        .map([](const std::vector<History> &records) { return QList<History>(records.begin(), records.end()); });
}

void HistorySync::handlePage(const QList<History> &page)
{
    if (m_cleared.take()) {
        // Fetched before the local store was wiped: none of it may land there.
        m_isSyncing = false;
        return;
    }
    const std::shared_ptr<HistoryPageHandOff> handOff = HistoryPageHandOff::installed();
    if (!handOff) {
        qCWarning(systemLog) << "HistorySync: nothing installed to apply history pages; the position stays at"
                             << page.first().id;
        Sync::cancel();
        m_isSyncing = false;
        return;
    }
    const QString position = page.first().id;
    {
        const StoreGenerationHold hold(m_generation);
        if (!hold.isCurrent()) {
            // The store was cleared after the flag was read: the page belongs
            // to the store that went.
            logStale("page");
            m_isSyncing = false;
            return;
        }
        handOff->applyPage(*this, page);
        saveCheckpoint(position);
    }
    m_worker->run(listId(std::nullopt, std::nullopt, position));
}

void HistorySync::handleError(const Error &error)
{
    const APIError *cause = error.as<APIError>();
    if (cause && cause->kind() == APIError::Case::badRequest) {
        // The service no longer knows our position: start again from scratch.
        Cache::sharedInstance().clear(CacheClearType::history());
        m_isSyncing = false;
        tryResume();
        return;
    }
    m_isSyncing = false;
}

void HistorySync::handleCompleted()
{
    m_timeToRetry = 1.0;
    m_isSyncing = false;
}

void HistorySync::saveCheckpoint(const QString &id)
{
    const QDateTime now = TimeSource::instance().currentDateTime();
    KeyValueStore::sharedInstance().save(
        APISyncHistory::historyKey(), APISyncHistory(id, now, false), APISyncHistory::expiration(now));
}

} // namespace orvanta
