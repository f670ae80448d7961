// The draft engine and store over the local service's drafts routes on a
// state of the test's own: full passes, "DraftUpdated" frames, history
// deletions, deletion through the store and clearing, on virtual time and a
// real store file.
#include "Drafts/DraftSync.h"
#include "Drafts/DraftStore.h"

#include "Base/Network/API.h"
#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Base/Sync/APISyncHistory.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/PublishSubject.h"
#include "User/LoadedUserTeams.h"
#include "localservice/LocalServiceState.h"

#include "support/IdleDraftStore.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/ScriptedReachabilityMonitor.h"
#include "support/ServiceRequestFixture.h"
#include "support/SignIn.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// What the draft store announced, as "created id", "deleted id"...
class DraftSyncEvents {
public:
    // The store's and the engine's subscribers write here while the test thread polls, so each
    // access to the lines takes the mutex.
    void add(const QString &line)
    {
        std::lock_guard lock(m_mutex);
        m_lines << line;
    }
    QStringList all() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Counts whole lines that are equal, on the copy made by all(). That call takes the mutex,
    // which is not recursive, so this must not be called with the lock held.
    int count(const QString &line) const { return int(all().count(line)); }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// A test first puts drafts on the service's state, then calls makeStore() and fullPass(), and from
// there changes one side and checks the other. The engine's completed passes go to one event list
// and the store's changes to another, so a test can wait for a pass and then check exactly what it
// announced.
class DraftSyncTest : public ServiceRequestFixture {
protected:
    void SetUp() override
    {
        ServiceRequestFixture::SetUp();
        ScriptedRandom::install(ScriptedRandom::Fallback::Lowest);
        state = serveSignedInUser();
        // Created before any engine, because makeStore() hands it over by reference. It stays
        // unconnected until a test calls connect().
        realtime = RealTime::create(std::make_unique<ScriptedReachabilityMonitor>(ReachabilityStatus::unknown));
        signIn(R"({"id": "u1", "accounts": [{"id": "acc1", "type": "google", "email": "ada@example.com"},
            {"id": "acc2", "type": "imap", "email": "ada@work.example"}]})");
    }
    void TearDown() override
    {
        // The order matters. New passes are refused first and queued work runs out; then the store
        // goes before the engine it was built over. A second drain lets work left by their release
        // finish before the realtime object, which the engine was given by reference, is
        // destroyed.
        allowPasses = false;
        drain(Queue::Sync);
        store.reset();
        engine.reset();
        drain(Queue::Sync);
        realtime.reset();
        signIn(nullptr);
        ServiceRequestFixture::TearDown();
    }

    // Kept out of SetUp so that a test can fill the service and the cache before an engine exists.
    void makeStore()
    {
        // The engine's question about a signed-in user is answered by allowPasses, not by the
        // session, so a test decides when passes may run. There is no team and no team history:
        // only the user's own drafts are in play.
        engine = APISync<Draft>::create<DraftSync>(APISyncDependencies {
            .api = API::create(),
            .keyValues = &KeyValueStore::sharedInstance(),
            .realtime = *realtime,
            .userHistory = [this] { return std::optional(userHistory.asObservable()); },
            .teamHistory = {},
            .hasSignedInUser = [this] { return allowPasses.load(); },
            .userTeam = [] { return std::optional<QString>(); },
            .loadedUserTeams = loadedUserTeams(Session::instance()),
        });
        // Subscribed before the first pass is asked for, since fullPass() waits for the completion
        // recorded here.
        engine
            ->subscribeNext([this](const APISyncAction<Draft> &action) {
                if (action.kind() == APISyncAction<Draft>::Case::completedFull)
                    passes.add("completedFull");
                if (action.kind() == APISyncAction<Draft>::Case::completedIncremental)
                    passes.add("completedIncremental");
            })
            .addTo(engine->forever());
        store = draftStoreOver(engine);
        store
            ->subscribeNext([this](const DraftStore::StoreAction &action) {
                using Case = DraftStore::StoreAction::Case;
                // Completed and cleared actions need not carry a model, so the id is read only
                // when there is one.
                const QString id = action.model() ? action.model()->id : QString();
                switch (action.kind()) {
                case Case::created:
                    events.add("created " + id);
                    break;
                case Case::updated:
                    events.add("updated " + id);
                    break;
                case Case::deleted:
                    events.add("deleted " + id);
                    break;
                case Case::completed:
                case Case::cleared:
                    break;
                }
            })
            .addTo(store->forever());
    }
    // Also opens the gate for later passes, since allowPasses stays true afterwards. A failed wait
    // returns from this helper only; the calling test goes on.
    void fullPass()
    {
        allowPasses = true;
        // Completions add up over a test, so the wait is for one more than before and not for a
        // fixed number. The count is taken before sync() so that a quick pass is not missed.
        const int before = passes.count("completedFull");
        engine->sync(true);
        ASSERT_TRUE(waitFor([&] { return passes.count("completedFull") > before; }));
        // Lets work that was queued around the completion finish, so that the caller sees the
        // settled rows and events.
        drain(Queue::Sync);
    }
    // Replaces the whole draft under its id; fields left out of the JSON are not kept from the
    // earlier one. The state's mutex is held because the local service works on the same object.
    void putOnService(const QJsonObject &json)
    {
        std::lock_guard lock(state->mutex);
        state->users[QStringLiteral("u1")].drafts[json.value("id").toString()] = json;
    }
    bool onService(const QString &id) const
    {
        std::lock_guard lock(state->mutex);
        return state->users.at(QStringLiteral("u1")).drafts.count(id) == 1;
    }
    static std::optional<Draft> stored(const QString &id)
    {
        return Cache::sharedInstance().fetchSingle<Draft>(
            Query { .entity = Draft::entityName(), .parameters = QueryParameters { { "id", id } } });
    }
    // Sorted, so that comparisons do not depend on the order of the rows.
    static QStringList storedIds()
    {
        QStringList ids;
        for (const Draft &draft : Cache::sharedInstance().fetchAll<Draft>(Query { .entity = Draft::entityName() }))
            ids << draft.id;
        ids.sort();
        return ids;
    }

    std::shared_ptr<localservice::LocalServiceState> state;
    std::unique_ptr<RealTime> realtime;
    // Atomic because the engine may read it through its callback on another thread while the test
    // changes it.
    std::atomic<bool> allowPasses = false;
    // Stands in for the user's history feed: what a test pushes here reaches the engine as a
    // history action.
    PublishSubject<HistorySyncAction> userHistory;
    std::shared_ptr<DraftSync> engine;
    std::shared_ptr<DraftStore> store;
    DraftSyncEvents passes;
    DraftSyncEvents events;
};

TEST_F(DraftSyncTest, AFullPassStoresTheServicesDraftsAsTheyStand)
{
    putOnService(jsonObject(R"({"id": "d1", "status": "draft", "account": "acc2", "subject": "Plans",
        "to": ["bob@example.com"], "body": "<p>Hi</p>", "updated": "2024-01-01T00:00:03.000Z"})"));
    putOnService(jsonObject(R"({"id": "d2", "status": "scheduled", "scheduled": "2024-01-02T09:00:00+02:00",
        "updated": "2024-01-01T00:00:02.000Z"})"));
    putOnService(jsonObject(R"({"id": "d3", "status": "Failed", "to": ["a@x", 7], "threadV2": "t1",
        "body": "<p>Re</p><div class=\"gmail_extra\">quote</div>", "updated": "2024-01-01T00:00:01Z"})"));
    // A draft stored here that the service no longer has.
    Draft gone;
    // Stored before the engine exists and never put on the service, so its removal and the
    // "deleted gone" event must come from the full pass.
    gone.id = "gone";
    ASSERT_TRUE(Cache::sharedInstance().save(gone));
    makeStore();
    fullPass();

    EXPECT_EQ(storedIds(), QStringList({ "d1", "d2", "d3" }));
    const std::optional<Draft> plans = stored("d1");
    ASSERT_TRUE(plans);
    EXPECT_EQ(plans->status, DraftStatus::Draft);
    // The JSON names only the account acc2; the sender address is taken from that account of the
    // signed-in user.
    EXPECT_EQ(plans->from, "ada@work.example");
    EXPECT_EQ(plans->to, QStringList { "bob@example.com" });
    EXPECT_EQ(plans->updatedDate, utc(2024, 1, 1, 0, 0, 3));
    const std::optional<Draft> later = stored("d2");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, DraftStatus::Scheduled);
    // 09:00 at +02:00 is 07:00 UTC.
    EXPECT_EQ(later->scheduledDate, utc(2024, 1, 2, 7, 0, 0));
    const std::optional<Draft> reply = stored("d3");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, DraftStatus::Draft) << "no status in other case";
    // One entry that is not a string, the 7, empties the whole list; "a@x" is not kept on its own.
    EXPECT_TRUE(reply->to.isEmpty());
    // The quoted part is split off the body and kept as the history, markup included.
    EXPECT_EQ(reply->body, "<p>Re</p>");
    EXPECT_EQ(reply->history, "<div class=\"gmail_extra\">quote</div>");
    EXPECT_EQ(store->count({ DraftStatus::Scheduled }), 1);
    EXPECT_EQ(events.count("deleted gone"), 1);
    // A full pass also leaves the checkpoint from which incremental passes go on.
    EXPECT_TRUE(KeyValueStore::sharedInstance().get<APISyncHistory>(APISyncHistory::incrementalKey("drafts")));
}

TEST_F(DraftSyncTest, FramesAndHistoryKeepTheStoreInStep)
{
    putOnService(jsonObject(R"({"id": "d1", "subject": "Old", "updated": "2024-01-01T00:00:01.000Z"})"));
    putOnService(jsonObject(R"({"id": "d2", "subject": "Other", "updated": "2024-01-01T00:00:00.500Z"})"));
    makeStore();
    fullPass();
    DraftSyncEvents notices;
    const Disposable listening
        = realtime->subscribeNext([&](const RealTimeEvent &event) { notices.add(event.description()); });
    realtime->connect();
    // Both ends are awaited: the service must hold the connection before it can push, and the
    // client must count itself connected.
    ASSERT_TRUE(service.realtime().waitForConnections(1));
    ASSERT_TRUE(waitFor([&] { return realtime->isConnected(); }));
    // Forgets the "created" lines of the full pass, so that the exact lists below hold only what
    // the frames and the history caused.
    events.clear();

    // An edit made at the service, announced by its frame.
    clock.advance(5s);
    // The clock was moved first, so this edit's stamp is five seconds later than the time at which
    // the full pass ran.
    putOnService(
        QJsonObject { { "id", "d1" }, { "subject", "New" }, { "updated", toISO8601String(clock.currentDateTime()) } });
    ASSERT_EQ(service.realtime().push("DraftUpdated"), 1);
    // Another resource's frame asks for nothing.
    ASSERT_EQ(service.realtime().push("TemplateUpdated"), 1);
    // Both arrive before the debounce runs out.
    ASSERT_TRUE(waitFor([&] { return notices.all().size() == 2; }));
    // The frames' handlers have to run before the clock moves. A debounce started after the
    // advance would wait for virtual time that never passes.
    drain(Queue::Sync);
    clock.advance(1s);
    // One incremental pass is expected, although two frames came in.
    ASSERT_TRUE(waitFor([&] { return passes.count("completedIncremental") == 1; }));
    drain(Queue::Sync);
    // d2 did not change at the service, so the pass must not announce it.
    EXPECT_EQ(events.all(), QStringList { "updated d1" });
    EXPECT_EQ(stored("d1")->subject, "New");

    // A deletion in the user's history removes that draft alone.
    userHistory.onNext(HistorySyncAction::deleted(HistoryObject::draft, { "d2", "unknown" }));
    // The same id under another kind of object: the draft d1 must survive a template's deletion.
    // The id "unknown" above is likewise expected to cause no event.
    userHistory.onNext(HistorySyncAction::deleted(HistoryObject::template_, { "d1" }));
    drain(Queue::Sync);
    EXPECT_EQ(events.all(), QStringList({ "updated d1", "deleted d2" }));
    EXPECT_EQ(storedIds(), QStringList { "d1" });
    listening.dispose();
}

TEST_F(DraftSyncTest, DeletingGoesThroughTheServiceFirst)
{
    // The slash in the id is what the path check below is for: unescaped, it would split the id
    // into two path segments.
    putOnService(jsonObject(R"({"id": "a/b", "updated": "2024-01-01T00:00:01.000Z"})"));
    putOnService(jsonObject(R"({"id": "kept", "updated": "2024-01-01T00:00:01.000Z"})"));
    makeStore();
    fullPass();
    Draft local;
    local.id = "only-here";
    // Saved in the cache only, so the service has nothing to delete under this id.
    ASSERT_TRUE(Cache::sharedInstance().save(local));
    events.clear();

    // The id travels as one segment; one the service lacks counts as deleted.
    ExpectLog lacking("orvanta.system", "v1/drafts/only-here");
    store->delete_(*stored("a/b"));
    store->delete_(local);
    // The two deletions may finish in either order, so the test waits for two events and then
    // counts each line.
    ASSERT_TRUE(waitFor([&] { return events.all().size() == 2; }));
    EXPECT_EQ(events.count("deleted a/b"), 1);
    EXPECT_EQ(events.count("deleted only-here"), 1);
    EXPECT_FALSE(onService("a/b"));
    bool segment = false;
    // Looks at the path as it was sent, where the slash must still be written as %2F.
    for (const HttpRequest &request : service.requests())
        segment = segment || (request.method == "DELETE" && request.path == "/service/v1/drafts/a%2Fb");
    EXPECT_TRUE(segment);

    // Any other failure keeps the draft, and says what failed.
    service.allow("DELETE", "/service/v1/drafts/kept").reply(500, R"({"description": "down"})");
    ExpectLog refused("orvanta.system", "Status Code: 500");
    ExpectLog failed("orvanta.system", "Deleting draft kept");
    store->delete_(*stored("kept"));
    // A refused deletion publishes no store event, so the log line is the sign that it has ended.
    // The drain after it gives a mistaken removal time to show up in the checks below.
    ASSERT_TRUE(waitFor([&] { return failed.matched() > 0; }));
    drain(Queue::Sync);
    EXPECT_EQ(storedIds(), QStringList { "kept" });
    EXPECT_TRUE(onService("kept"));
    EXPECT_EQ(events.all().size(), 2);
}

TEST_F(DraftSyncTest, ClearingDropsTheCheckpoints)
{
    putOnService(jsonObject(R"({"id": "d1", "updated": "2024-01-01T00:00:01.000Z"})"));
    makeStore();
    fullPass();
    // Makes sure a checkpoint exists, since its absence after the clearing would otherwise prove
    // nothing.
    ASSERT_TRUE(KeyValueStore::sharedInstance().get<APISyncHistory>(APISyncHistory::incrementalKey("drafts")));
    // Passes are switched off before clearing. Otherwise a new one could fetch d1 again and write
    // the checkpoints back before they are checked.
    allowPasses = false;
    Cache::sharedInstance().clear(CacheClearType::history());
    EXPECT_FALSE(KeyValueStore::sharedInstance().get<APISyncHistory>(APISyncHistory::fullKey("drafts"), true));
    EXPECT_FALSE(KeyValueStore::sharedInstance().get<APISyncHistory>(APISyncHistory::incrementalKey("drafts"), true));
    // Clearing the history type takes the stored drafts along with the checkpoints.
    EXPECT_TRUE(storedIds().isEmpty());
}

} // namespace
