/*
 * Ties the history stream to the signed-in user: it supplies the checkpoint key, builds the
 * request path and passes pages to whichever hand-off is installed. create() makes an engine,
 * lists it for clearEveryEngine() and wires its triggers. The engines share one connection probe,
 * guarded by a mutex because it may be replaced from any thread.
 */
#include "History/HistorySync.h"

#include "Base/Network/API.h"
#include "Base/Network/NetworkStore.h"
#include "Base/Network/Session.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Runtime/LiveInstances.h"
#include "Base/Store/Cache.h"
#include "Base/Sync/APISyncHistory.h"
#include "History/HistoryPageHandOff.h"
#include "KeyValue/KeyValueStore.h"
#include "SupportingFiles/Logger.h"
#include "SupportingFiles/SystemLog.h"

#include <QLoggingCategory>

#include <mutex>

namespace orvanta {

namespace {

std::mutex &connectedMutex()
{
    static auto *mutex = new std::mutex; // lives as long as the process
    return *mutex;
}

// Hands out a bare reference, so callers hold connectedMutex() for as long as they use it.
std::function<bool()> &connectedProbe()
{
    // By default the shared realtime client answers; tests put their own.
    static auto *probe = new std::function<bool()>(
        [] { return RealTime::sharedInstance().isConnected(); }); // lives as long as the process
    return *probe;
}

// The probe is copied under the lock and called after it is released: a probe that itself called
// setRealtimeConnected() would otherwise deadlock on the mutex.
bool realtimeConnected()
{
    std::function<bool()> probe;
    {
        std::lock_guard lock(connectedMutex());
        probe = connectedProbe();
    }
    return probe && probe();
}

LiveInstances<HistorySync> &engines()
{
    static auto *list = new LiveInstances<HistorySync>; // lives as long as the process
    return *list;
}

} // namespace

void HistorySync::clearEveryEngine()
{
    // alive() gives shared pointers, so no engine can be destroyed while the loop is using it.
    for (const std::shared_ptr<HistorySync> &engine : engines().alive())
        engine->setCleared(true);
}

std::shared_ptr<HistorySync> HistorySync::create(std::shared_ptr<APIProtocol> api, Cache *cache, NetworkStore *network)
{
    std::shared_ptr<HistorySync> engine(new HistorySync(
        api ? std::move(api) : std::shared_ptr<APIProtocol>(API::create()), cache ? *cache : Cache::sharedInstance()));
    // Listed before the triggers are wired, so a wipe of the store already reaches the engine when
    // its first pass is asked for.
    engines().add(engine);
    Observable<RealTimeEvent> announcements
        = RealTime::sharedInstance().filter([](const RealTimeEvent &event) { return !event.team(); });
    engine->follow(engine, announcements, network ? *network : NetworkStore::sharedInstance());
    return engine;
}

// Passes the function that looks the probe up, not the probe itself, so a later
// setRealtimeConnected() also reaches engines that already exist.
HistorySync::HistorySync(std::shared_ptr<APIProtocol> api, Cache &cache)
    : HistoryStream(Services {
        .api = std::move(api),
        .keyValues = &KeyValueStore::sharedInstance(),
        .cache = &cache,
        .realtimeConnected = realtimeConnected,
        .logger = &Logger::instance(),
        .name = "HistorySync",
    })
    , m_cache(&cache)
{
}

void HistorySync::setRealtimeConnected(std::function<bool()> connected)
{
    std::lock_guard lock(connectedMutex());
    connectedProbe() = std::move(connected);
}

// With neither id nor action, version 3 gives "v3/history"; id "12" without a version gives
// "v1/history/12". The id is passed through API::pathSegment(), while action is appended as it
// stands and must already fit a path.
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

std::optional<HistoryStream::Scope> HistorySync::currentScope() const
{
    if (!Session::instance().hasSignedInUser())
        return std::nullopt;
    return Scope { .checkpointKey = APISyncHistory::historyKey(), .query = {} };
}

bool HistorySync::applyPage(const QList<History> &page)
{
    // The local shared pointer keeps the hand-off alive until the page is applied, even if
    // install() replaces it meanwhile.
    const std::shared_ptr<HistoryPageHandOff> handOff = HistoryPageHandOff::installed();
    if (!handOff) {
        qCWarning(systemLog) << "HistorySync: nothing installed to apply history pages; the position stays at"
                             << page.first().id;
        return false;
    }
    handOff->applyPage(*this, page);
    // The hand-off reports no result, so true means only that there was one; the position then
    // moves on.
    return true;
}

void HistorySync::passAsked()
{
    if (const std::shared_ptr<HistoryPageHandOff> handOff = HistoryPageHandOff::installed())
        handOff->runThreadWorkers();
}

} // namespace orvanta
