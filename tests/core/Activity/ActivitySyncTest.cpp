// The activity engine and store over the local service's routes on a state
// of the test's own: full passes that fail or drop an activity, the signed-out
// engine, and the realtime notice that brings a new activity.
#include "Activity/ActivitySync.h"
#include "Activity/ActivityStore.h"
#include "Base/Network/API.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/PublishSubject.h"

#include "support/IdleActivityStore.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/ScriptedReachabilityMonitor.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <mutex>

using namespace orvanta;
using namespace orvanta::test;

namespace {

using namespace std::chrono_literals;

// The date is noon UTC on 1 March 2024 plus the given minutes, so minute 10 gives
// 2024-03-01T12:10:00.000Z. It fills both "date" and "updated", which means a larger minute makes
// a newer activity.
QJsonObject serviceActivity(const QString &id, int minute, const char *type = "read")
{
    const QString date = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC)
                             .addSecs(60 * minute)
                             .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
    return QJsonObject { { "id", id }, { "type", type }, { "date", date }, { "updated", date },
        { "recipient", "Ann <ann@x.org>" }, { "thread", "t-" + id }, { "subject", "Plans" } };
}

// Runs a real engine and a real store against the local service. Passes run on Queue::Sync while
// the test thread watches, so the callbacks only append to two logs under a mutex, and the tests
// wait on those logs.
class ActivitySyncTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        ScriptedRandom::install(ScriptedRandom::Fallback::Lowest);
        state = serveSignedInUser();
        realtime = RealTime::create(std::make_unique<ScriptedReachabilityMonitor>(ReachabilityStatus::unknown));
        // The id must stay "u1": putOnService and removeFromService change the activities of that
        // user.
        signIn(R"({"id": "u1", "accounts": [{"id": "acc1", "type": "google"}]})");
        // Not standard(): that would make the process-wide realtime client.
        engine = APISync<Activity>::create<ActivitySync>(APISyncDependencies {
            .api = API::create(),
            .keyValues = &KeyValueStore::sharedInstance(),
            .realtime = *realtime,
            .userHistory = {},
            .teamHistory = {},
            .hasSignedInUser = [this] { return allowPasses.load(); },
            .userTeam = [] { return std::optional<QString>(); },
            .loadedUserTeams = PublishSubject<std::optional<QString>>().asObservable(),
        });
        engine->subscribeNext([this](const APISyncAction<Activity> &action) { note(engineLog, action.kind()); })
            .addTo(engine->forever());
        // The engine's first request for a pass finds nobody signed in.
        ASSERT_TRUE(drain(Queue::Sync));
        store = activityStoreOver(engine);
        store
            ->subscribeNext([this](const ActivityStoreAction &action) {
                // The action may arrive on another thread than the one that reads the log through
                // heard().
                std::lock_guard lock(mutex);
                // An action about one activity is logged as its kind, a space and the id, as in "2
                // a1" for a deletion. An action without a model is logged as the bare number, so
                // the pattern "^2 " cannot match it.
                if (const std::optional<Activity> model = action.model())
                    storeLog << QString::number(int(action.kind())) + ' ' + model->id;
                else
                    storeLog << QString::number(int(action.kind()));
            })
            .addTo(store->forever());
    }
    void TearDown() override
    {
        // The order matters. Passes are forbidden first and the queue is drained, so that none is
        // under way when the store and then the engine are released. The second drain runs what
        // the release itself may have queued. The realtime client goes last because the engine was
        // given a reference to it.
        allowPasses = false;
        drain(Queue::Sync);
        store.reset();
        engine.reset();
        drain(Queue::Sync);
        realtime.reset();
        ServiceRequestFixture::TearDown();
    }

    void putOnService(const QJsonObject &activity)
    {
        // This is the mutex of the service's state, not the fixture's own, which guards only the
        // two logs.
        std::lock_guard lock(state->mutex);
        state->users[QStringLiteral("u1")].activities[activity.value("id").toString()] = activity;
    }
    void removeFromService(const QString &id)
    {
        std::lock_guard lock(state->mutex);
        state->users[QStringLiteral("u1")].activities.erase(id);
    }
    // Runs a full pass to its end.
    void fullPass()
    {
        // The count is taken before the pass is asked for, and the wait is for a higher one. A
        // second full pass in the same test therefore cannot be satisfied by the completion of the
        // first.
        const int before = count(APISyncAction<Activity>::Case::completedFull);
        allowPasses = true;
        engine->sync(true);
        // A failed assertion here leaves only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test too. allowPasses stays true afterwards, and the
        // later passes of a test rely on that.
        ASSERT_TRUE(waitFor([&] { return count(APISyncAction<Activity>::Case::completedFull) > before; }));
        drain(Queue::Sync);
    }
    QStringList storedIds() const
    {
        QStringList ids;
        for (const Activity &activity : store->fetchAll())
            ids << activity.id;
        // Sorted, so that expectations do not depend on the order in which the store returns its
        // rows.
        ids.sort();
        return ids;
    }
    QStringList heard()
    {
        std::lock_guard lock(mutex);
        return storeLog;
    }
    int count(APISyncAction<Activity>::Case kind)
    {
        std::lock_guard lock(mutex);
        return int(engineLog.count(int(kind)));
    }
    int listings() const
    {
        // Counts requests whose path is exactly the listing route; a request to any other route
        // leaves the number alone.
        int found = 0;
        for (const HttpRequest &request : service.requests())
            found += request.path == QLatin1String("/service/v1/activities");
        return found;
    }
    void note(QList<int> &log, APISyncAction<Activity>::Case kind)
    {
        std::lock_guard lock(mutex);
        log << int(kind);
    }

    // Must give the same text as the store's subscriber writes to storeLog, or comparisons with
    // heard() would never match.
    static QString created(const char *id)
    {
        return QString::number(int(ActivityStoreAction::Case::created)) + ' ' + id;
    }
    static QString deleted(const char *id)
    {
        return QString::number(int(ActivityStoreAction::Case::deleted)) + ' ' + id;
    }

    std::shared_ptr<localservice::LocalServiceState> state;
    std::unique_ptr<RealTime> realtime;
    // Read by the engine through hasSignedInUser and written by the test thread, hence atomic. It
    // starts false so that the engine's own first request comes to nothing; otherwise that request
    // could add a pass to the ones the tests count.
    std::atomic<bool> allowPasses = false;
    std::shared_ptr<ActivitySync> engine;
    std::shared_ptr<ActivityStore> store;
    std::mutex mutex;
    QList<int> engineLog;
    QStringList storeLog;
};

TEST_F(ActivitySyncTest, AFailingFullPassKeepsTheFeedAndACompletedOneDropsWhatIsGone)
{
    for (int i = 0; i < 3; ++i)
        putOnService(serviceActivity(QStringLiteral("a%1").arg(i), i));
    ASSERT_NO_FATAL_FAILURE(fullPass());
    ASSERT_EQ(storedIds(), (QStringList { "a0", "a1", "a2" }));

    // A listing answered 500, or with what is not JSON: the rows stay.
    for (const char *body : { "<html>not json", R"({"error": "down"})" }) {
        // The first character picks the case: the JSON body is sent with status 500, the other one
        // with status 200 and an HTML type.
        const bool json = body[0] == '{';
        if (json)
            service.expect("GET", "/service/v1/activities*").reply(500, body);
        else
            service.expect("GET", "/service/v1/activities*").reply(HttpReply::raw(200, body, "text/html"));
        // The service's error is logged; what is not JSON ends the pass quietly.
        std::optional<ExpectLog> failed;
        // The expectation sits in an optional so that it exists only for the JSON case, and it
        // lives to the end of the iteration, covering the whole pass.
        if (json)
            failed.emplace("orvanta.system", "v1/activities");
        const int before = service.requestCount();
        engine->sync(true);
        // fullPass() is no use here, as it waits for a completion. The request must be seen first:
        // before the pass has begun the engine is not syncing either, and the check for idleness
        // could succeed too early.
        ASSERT_TRUE(service.waitForRequests(before + 1));
        ASSERT_TRUE(drain(Queue::Sync));
        ASSERT_TRUE(waitFor([&] { return !engine->isSyncing(); })) << body;
        EXPECT_EQ(storedIds(), (QStringList { "a0", "a1", "a2" })) << body;
        EXPECT_TRUE(heard().filter(QRegularExpression("^2 ")).isEmpty()) << body << heard().join(',').toStdString();
        ASSERT_TRUE(service.verify());
    }

    // One of three activities goes, so the next completed pass must delete that row alone and
    // leave the other two without a deletion notice.
    removeFromService("a1");
    ASSERT_NO_FATAL_FAILURE(fullPass());
    EXPECT_EQ(storedIds(), (QStringList { "a0", "a2" }));
    EXPECT_EQ(heard().filter(QRegularExpression("^2 ")), QStringList { deleted("a1") });
    // A full pass never empties the store first.
    EXPECT_FALSE(heard().contains(QString::number(int(ActivityStoreAction::Case::cleared))));
}

TEST_F(ActivitySyncTest, SignedOutTheEngineAsksForNothing)
{
    // There is something to fetch, so the absence of listings comes from the missing user and not
    // from an empty service.
    putOnService(serviceActivity("a0", 0));
    allowPasses = false;
    engine->sync(true);
    engine->sync(false);
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(listings(), 0);
    EXPECT_EQ(count(APISyncAction<Activity>::Case::full), 0);
    EXPECT_TRUE(heard().isEmpty());
}

TEST_F(ActivitySyncTest, ARealtimeNoticeBringsTheNewActivityInOneIncrementalPass)
{
    putOnService(serviceActivity("a0", 0));
    ASSERT_NO_FATAL_FAILURE(fullPass());
    std::atomic<int> notices = 0;
    const Disposable connected = realtime->subscribeNext([&](const RealTimeEvent &event) {
        if (event.kind() == RealTimeEvent::Case::activityUpdated)
            ++notices;
    });
    realtime->connect();
    // Both ends have to be connected. A frame pushed earlier would find no connection, and push,
    // which is expected to return 1, would not.
    ASSERT_TRUE(service.realtime().waitForConnections(1));
    ASSERT_TRUE(waitFor([&] { return realtime->isConnected(); }));
    clock.advance(1s);
    putOnService(serviceActivity("new", 10));
    // Taken after the full pass, so that the listings of the incremental pass can be told apart by
    // subtraction.
    const int before = listings();
    const int frames = 3;
    for (int i = 0; i < frames; ++i)
        ASSERT_EQ(service.realtime().push("ActivityUpdated"), 1);
    // The notices come within the debounce: one pass after it.
    ASSERT_TRUE(waitFor([&] { return notices == frames; }));
    // The virtual clock has not moved since the notices, so the debounce cannot have run out.
    // Draining gives a pass started too early the chance to show itself as an extra listing.
    drain(Queue::Sync);
    EXPECT_EQ(listings(), before);
    clock.advance(1s);
    ASSERT_TRUE(waitFor([&] { return heard().contains(created("new")); }));
    ASSERT_TRUE(waitFor([&] { return count(APISyncAction<Activity>::Case::completedIncremental) == 1; }));
    drain(Queue::Sync);
    // One incremental pass: its listings go down to what is stored.
    EXPECT_EQ(count(APISyncAction<Activity>::Case::incrementalSync), 1);
    EXPECT_EQ(count(APISyncAction<Activity>::Case::full), 1);
    const std::vector<HttpRequest> requests = service.requests();
    int incremental = 0;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // Only listings with a "to" item are counted, over the requests of the whole test. That
        // their number equals the listings made since the notices means the full pass contributed
        // none.
        if (requests[i].path == QLatin1String("/service/v1/activities") && requests[i].hasQueryItem("to"))
            ++incremental;
    }
    EXPECT_EQ(incremental, listings() - before);
    EXPECT_GE(incremental, 1);
    EXPECT_EQ(storedIds(), (QStringList { "a0", "new" }));
    // The handler refers to the local counter, so the subscription must end before that counter
    // does.
    connected.dispose();
}

} // namespace
