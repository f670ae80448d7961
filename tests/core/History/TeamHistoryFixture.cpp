/*
 * Builds a team history engine over process-wide stores and takes it apart again after each test.
 * dependencies() joins those singletons to the subjects and atomic flags held by the fixture,
 * through which a test plays realtime, sign-in and team loading; makeEngine() hands them to the
 * engine and records its actions as text. The dependencies carry raw pointers and callbacks into
 * the fixture, so SetUp must have made the integration store first, and TearDown must let go of
 * the engine while those members still exist.
 */
#include "TeamHistoryFixture.h"

#include "support/QueueWait.h"

#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "Base/Sync/APISyncHistory.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactNoteStore.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "SupportingFiles/Logger.h"

#include <QMutexLocker>

namespace orvanta::test {

void TeamHistoryFixture::SetUp()
{
    HistoryStreamFixture::SetUp();
    // Nothing of an earlier case in the same process.
    KeyValueStore::sharedInstance().removePrefix(QStringLiteral("apiSyncHistory-history"));
    for (const char *entity : { "Contact", "ContactGroup", "ContactNote" })
        Cache::sharedInstance().delete_(Query { .entity = entity });
    integrations = std::make_unique<IntegrationStore>(std::shared_ptr<APIProtocol>(API::create()));
}

void TeamHistoryFixture::TearDown()
{
    signedIn = false;
    // With the flag down, passes still queued find nobody signed in and end without a request.
    drain(Queue::History);
    disposeSubscriptions();
    if (engine)
        engine->endSession();
    engine.reset();
    // Whatever the engine left on the queues runs here, before the base class takes its own part
    // down.
    drain(Queue::History);
    drain(Queue::Sync);
    HistoryStreamFixture::TearDown();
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
    // Replaces the empty callback from dependencies(). The team is captured by value, so it can be
    // asked for after this call has returned.
    made.userTeam = [team] { return team; };
    if (quietStart)
        signedIn = false;
    engine = TeamHistorySync::create(std::move(made));
    if (quietStart) {
        // The passes of construction (its own and the first refresh's) find
        // nobody signed in.
        EXPECT_TRUE(drain(Queue::History));
        // A second drain also runs what the jobs of the first one queued. Signing in sooner could
        // let such a pass send a request and upset the counts given to idleAfter().
        EXPECT_TRUE(drain(Queue::History));
        signedIn = true;
    }
    subscriptions.push_back(engine->subscribe([this](const HistorySyncAction &action) {
        QString text;
        if (action.kind() == HistorySyncAction::Case::deleted)
            text = "deleted " + rawValue(action.object()) + " [" + action.ids().join(',') + "]";
        else
            text = action.kind() == HistorySyncAction::Case::teamUpdated ? "teamUpdated" : "needFullSync";
        record(text);
    }));
}

bool TeamHistoryFixture::idleAfter(int count)
{
    if (!drain(Queue::History))
        return false;
    // A pass started keeps the engine busy until its request was answered,
    // and so seen by the service.
    const bool idle = !engine->isSyncing();
    // The count is a running total since the test began, not since the last check, and a surplus
    // request fails it just as a missing one does.
    return idle && positions().size() == count;
}

void TeamHistoryFixture::saveCheckpoint(const QString &team, const QString &id)
{
    saveCheckpointUnder(APISyncHistory::teamHistoryKey(team), id);
}

std::optional<QString> TeamHistoryFixture::checkpointId(const QString &team) const
{
    return checkpointIdUnder(APISyncHistory::teamHistoryKey(team));
}

} // namespace orvanta::test
