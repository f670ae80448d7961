#include "TeamHistoryFixture.h"

#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/Wait.h"

#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Sync/APISyncHistory.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactNoteStore.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "SupportingFiles/Logger.h"

#include <QMutexLocker>

namespace orvanta::test {

namespace {

// The entities a wipe of the history data names, for a process in which
// their subsystems have not registered them.
const bool teamEntitiesRegistered = [] {
    const auto text = AttributeType::String;
    for (const char *name : { "Thread", "Activity", "MessageTemplate" }) {
        if (!EntityRegistry::instance().entity(QLatin1String(name)))
            EntityRegistry::instance().add(EntityDescription(QLatin1String(name), { { "id", text } }));
    }
    if (!EntityRegistry::instance().entity(QStringLiteral("Message")))
        EntityRegistry::instance().add(EntityDescription("Message", { { "id", text }, { "accountId", text } }));
    if (!EntityRegistry::instance().entity(QStringLiteral("Draft")))
        EntityRegistry::instance().add(
            EntityDescription("Draft", { { "id", text }, { "needsResolve", AttributeType::Boolean } }));
    return true;
}();

} // namespace

void TeamHistoryFeed::page(const QString &to, const QStringList &ids)
{
    QJsonArray array;
    for (const QString &id : ids)
        array.append(QJsonObject { { "id", id }, { "object", "unknown" } });
    records(to, array);
}

void TeamHistoryFeed::records(const QString &to, const QJsonArray &records)
{
    QMutexLocker lock(&m_mutex);
    m_records.insert(to, records);
}

void TeamHistoryFeed::fail(const QString &to, int status)
{
    QMutexLocker lock(&m_mutex);
    m_failures.insert(to, status);
}

void TeamHistoryFeed::body(const QString &to, const QByteArray &json)
{
    QMutexLocker lock(&m_mutex);
    m_bodies.insert(to, json);
}

HttpReply TeamHistoryFeed::answer(const HttpRequest &request) const
{
    if (!request.hasQueryItem(QStringLiteral("team")))
        return HttpReply::json(400, QJsonObject { { "error", "team" } });
    const QString to = request.hasQueryItem(QStringLiteral("to")) ? request.queryItem(QStringLiteral("to")) : QString();
    QMutexLocker lock(&m_mutex);
    if (m_failures.contains(to))
        return HttpReply::json(m_failures.value(to), QJsonObject { { "error", "position" } });
    if (m_bodies.contains(to))
        return HttpReply::jsonText(200, m_bodies.value(to));
    return HttpReply::json(200, m_records.value(to));
}

void TeamHistoryFixture::SetUp()
{
    clock = &VirtualClock::install();
    configuration = TestCoreConfiguration::configure();
    ScriptedRandom::install(ScriptedRandom::Fallback::Lowest);
    service.exportEnvironment();
    // Nothing of an earlier case in the same process.
    KeyValueStore::sharedInstance().removePrefix(QStringLiteral("apiSyncHistory-history"));
    for (const char *entity : { "Contact", "ContactGroup", "ContactNote" })
        Cache::sharedInstance().delete_(Query { .entity = entity });
    service.allow("GET", QStringLiteral("/service/v3/history")).handle([this](const HttpRequest &request) {
        return feed.answer(request);
    });
    auto scripted = std::make_unique<ScriptedReachabilityMonitor>();
    monitor = scripted.get();
    network = std::make_unique<NetworkStore>(std::move(scripted));
    integrations = std::make_unique<IntegrationStore>(std::shared_ptr<APIProtocol>(API::create()));
}

void TeamHistoryFixture::TearDown()
{
    signedIn = false;
    drain(Queue::History);
    eventSubscription.dispose();
    if (engine)
        engine->endSession();
    engine.reset();
    drain(Queue::History);
    drain(Queue::Sync);
    network.reset();
}

TeamHistorySync::Dependencies TeamHistoryFixture::dependencies()
{
    return TeamHistorySync::Dependencies {
        .api = API::create(),
        .keyValues = &KeyValueStore::sharedInstance(),
        .realtime = realtime.asObservable(),
        .network = *network,
        .realtimeConnected = [this] { return realtimeConnected.load(); },
        .hasSignedInUser = [this] { return signedIn.load(); },
        .userTeam = {},
        .loadedUserTeams = loadedTeams.asObservable(),
        .logger = &Logger::instance(),
        .page = TeamHistoryPage::Dependencies {
            .cache = &Cache::sharedInstance(),
            .keyValues = &KeyValueStore::sharedInstance(),
            .contacts = &ContactDispatcher::instance(),
            .groups = &ContactGroupStore::instance(),
            .notes = &ContactNoteStore::instance(),
            .integrations = integrations.get(),
            .existingThreads = [] { return ThreadStore::existing(); },
            .requestSync = [this] { ++syncRequests; },
        },
    };
}

void TeamHistoryFixture::makeEngine(std::optional<QString> team, bool quietStart)
{
    TeamHistorySync::Dependencies made = dependencies();
    made.userTeam = [team] { return team; };
    if (quietStart)
        signedIn = false;
    engine = TeamHistorySync::create(std::move(made));
    if (quietStart) {
        // The passes of construction (its own and the first refresh's) find
        // nobody signed in.
        EXPECT_TRUE(drain(Queue::History));
        EXPECT_TRUE(drain(Queue::History));
        signedIn = true;
    }
    eventSubscription = engine->subscribe([this](const HistorySyncAction &action) {
        QString text;
        if (action.kind() == HistorySyncAction::Case::deleted)
            text = "deleted " + rawValue(action.object()) + " [" + action.ids().join(',') + "]";
        else
            text = action.kind() == HistorySyncAction::Case::teamUpdated ? "teamUpdated" : "needFullSync";
        QMutexLocker lock(&eventsMutex);
        log << text;
    });
}

QStringList TeamHistoryFixture::positions() const
{
    QStringList list;
    for (const HttpRequest &request : service.requests()) {
        if (request.path != QStringLiteral("/service/v3/history"))
            continue;
        const QString to = request.hasQueryItem(QStringLiteral("to")) ? request.queryItem(QStringLiteral("to")) : "-";
        list << request.queryItem(QStringLiteral("team")) + '/' + to;
    }
    return list;
}

bool TeamHistoryFixture::waitForPositions(int count)
{
    const bool arrived = waitFor([&] { return positions().size() >= count; });
    return settle() && arrived;
}

bool TeamHistoryFixture::settle()
{
    const int asked = int(positions().size());
    const bool settled = waitFor([&] { return !engine->isSyncing() || positions().size() > asked; });
    return drain(Queue::History) && settled;
}

bool TeamHistoryFixture::idleAfter(int count)
{
    if (!drain(Queue::History))
        return false;
    // A pass started keeps the engine busy until its request was answered,
    // and so seen by the service.
    const bool idle = !engine->isSyncing();
    return idle && positions().size() == count;
}

void TeamHistoryFixture::saveCheckpoint(const QString &team, const QString &id)
{
    const QDateTime now = clock->currentDateTime();
    KeyValueStore::sharedInstance().save(
        APISyncHistory::teamHistoryKey(team), APISyncHistory(id, now), APISyncHistory::expiration(now));
}

std::optional<QString> TeamHistoryFixture::checkpointId(const QString &team) const
{
    const std::optional<APISyncHistory> checkpoint
        = KeyValueStore::sharedInstance().get<APISyncHistory>(APISyncHistory::teamHistoryKey(team), false);
    return checkpoint ? std::optional(checkpoint->id) : std::nullopt;
}

QStringList TeamHistoryFixture::events() const
{
    QMutexLocker lock(&eventsMutex);
    return log;
}

} // namespace orvanta::test
