// The history engine's position, paging, triggers and failures against the
// service double on virtual time.
#include "HistorySyncFixture.h"

#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/RemoteLogCapture.h"
#include "support/ScriptedRandom.h"
#include "support/Wait.h"

#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Base/Sync/APISync.h"
#include "Base/Sync/APISyncHistory.h"
#include "KeyValue/KeyValueStore.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

class HistorySyncTest : public HistorySyncFixture { };

TEST_F(HistorySyncTest, WithoutCheckpointTheNewestRecordBecomesThePosition)
{
    // Records come newest first, so the first id, 905, is the one that becomes the checkpoint.
    feed.page({}, { "905", "904" });
    makeEngine();
    engine->sync(false, 77); // a realtime id plays no part without a checkpoint

    ASSERT_TRUE(waitFor([&] { return checkpointId() == QStringLiteral("905"); }));
    // The checkpoint can be seen while its answer is still being handled. Draining lets that work
    // finish before the engine's state is read.
    drain(Queue::History);
    EXPECT_EQ(positions(), QStringList({ "-" }));
    EXPECT_TRUE(handOff->pages().isEmpty()) << "the first position applies nothing";
    EXPECT_FALSE(engine->isSyncing());
    EXPECT_EQ(handOff->workerRuns(), 1);

    // From the checkpoint on, a chain runs.
    engine->sync();
    // Counts are totals since SetUp, so 2 means one request more. Nothing is scripted for 905, and
    // the empty page ends the chain.
    ASSERT_TRUE(waitForPositions(2));
    EXPECT_EQ(positions(), QStringList({ "-", "905" }));
}

TEST_F(HistorySyncTest, EmptyNewestListWritesNoCheckpointAndTheNextPassAsksAgain)
{
    // No page is scripted, so the request without a position gets an empty list and there is no id
    // to save.
    makeEngine();
    engine->sync();
    ASSERT_TRUE(waitForPositions(1));
    engine->sync();
    ASSERT_TRUE(waitForPositions(2));
    EXPECT_EQ(positions(), QStringList({ "-", "-" }));
    EXPECT_EQ(checkpointId(), std::nullopt);
}

TEST_F(HistorySyncTest, ChainPagesFromThePositionUntilAnEmptyPage)
{
    saveCheckpoint("500");
    feed.page("500", { "600", "599" });
    // The first id of a page is the next position: 500 brings 600 and 599, 600 brings 640, and 640
    // brings nothing. That makes three requests but two applied pages.
    feed.page("600", { "640" });
    makeEngine();
    engine->sync();

    // Both conditions are needed: the third request is seen before its answer is handled, and the
    // engine may look idle before the pass has started.
    ASSERT_TRUE(waitFor([&] { return positions().size() == 3 && !engine->isSyncing(); }));
    drain(Queue::History);
    EXPECT_EQ(positions(), QStringList({ "500", "600", "640" }));
    EXPECT_EQ(handOff->pages(), QStringList({ "600 599", "640" }));
    EXPECT_EQ(checkpointId(), QStringLiteral("640"));
    EXPECT_EQ(engine->timeToRetry(), 1.0);
}

TEST_F(HistorySyncTest, PageIsAppliedBeforeThePositionMoves)
{
    saveCheckpoint("500");
    feed.page("500", { "600" });
    // The hand-off sees the old position while it applies the page.
    class CheckingHandOff final : public HistoryPageHandOff {
    public:
        void applyPage(HistorySync &, const QList<History> &) override
        {
            // Reads the stored checkpoint from inside the call. Had the engine saved the new
            // position first, this would be 600. The page after 600 is empty and not handed over,
            // so the value is not overwritten.
            seen = KeyValueStore::sharedInstance().get<APISyncHistory>(APISyncHistory::historyKey())->id;
        }
        void runThreadWorkers() override { }
        QString seen; // written on the History queue, read after draining it
    };
    auto checking = std::make_shared<CheckingHandOff>();
    // Takes the place of the recording hand-off from SetUp, so passes() and handOff see nothing in
    // this test. TearDown uninstalls whichever is in place.
    HistoryPageHandOff::install(checking);
    makeEngine();
    engine->sync();
    ASSERT_TRUE(waitFor([&] { return positions().size() == 2 && !engine->isSyncing(); }));
    drain(Queue::History);
    EXPECT_EQ(checking->seen, QStringLiteral("500"));
    EXPECT_EQ(checkpointId(), QStringLiteral("600"));
}

class HistoryPositionTest : public HistorySyncFixture, public ::testing::WithParamInterface<PositionCase> { };

TEST_P(HistoryPositionTest, RealtimeIdIsPreferredOnlyWhenEarlier)
{
    const PositionCase &row = GetParam();
    RemoteLogCapture remoteLog;
    saveCheckpoint(QString::fromLatin1(row.checkpoint));
    makeEngine();
    // No page is scripted for either position, so the chain is a single request and the checkpoint
    // cannot move by paging; a changed checkpoint could only come from the choice itself.
    engine->sync(false, row.realtimeId);

    ASSERT_TRUE(waitForPositions(1));
    EXPECT_EQ(positions(), QStringList({ QString::fromLatin1(row.position) }));
    EXPECT_EQ(remoteLog.logsWithMessage(realtimeEarlier).size(), row.logged ? 1u : 0u);
    EXPECT_EQ(checkpointId(), QString::fromLatin1(row.checkpoint)) << "choosing a position writes no checkpoint";
}

INSTANTIATE_TEST_SUITE_P(Positions, HistoryPositionTest, ::testing::ValuesIn(positionCases()), positionCaseName);

TEST_F(HistorySyncTest, RealtimeBurstWithoutTeamGivesOnePassWithTheLastId)
{
    saveCheckpoint("500");
    makeEngine();
    RealTime::sharedInstance().emit(RealTimeEvent::historyUpdated(QStringLiteral("t1"), 300));
    RealTime::sharedInstance().emit(RealTimeEvent::historyUpdated(std::nullopt, 480));
    // The second notice restarts the wait. After the next step 0.14 s have passed since the first
    // notice but only 0.09 s since the last, and no pass may have run; a further 0.02 s brings it
    // to 0.11 s.
    clock->advance(0.05);
    RealTime::sharedInstance().emit(RealTimeEvent::historyUpdated(std::nullopt, 490));
    clock->advance(0.09);
    drain(Queue::History);
    EXPECT_EQ(passes(), 0) << "still within the debounce";
    EXPECT_TRUE(positions().isEmpty());
    clock->advance(0.02);

    ASSERT_TRUE(waitForPositions(1));
    // The last id, 490, is asked because it lies below the checkpoint 500. The team's 300 was
    // lower still, and 480 came earlier, yet neither is used.
    EXPECT_EQ(positions(), QStringList({ "490" }));

    // A team's notice belongs to that team's stream.
    RealTime::sharedInstance().emit(RealTimeEvent::historyUpdated(QStringLiteral("t1"), 100));
    // Far longer than the debounce, so a pass caused by the team's notice would have shown by now.
    clock->advance(1.0);
    drain(Queue::History);
    EXPECT_EQ(passes(), 1);
    EXPECT_EQ(positions().size(), 1);
}

TEST_F(HistorySyncTest, RealtimeNoticeWhileAChainRunsIsDropped)
{
    saveCheckpoint("500");
    feed.page("500", { "600" });
    // Holds back the answer to the second request, which keeps the chain busy for as long as the
    // test needs.
    ServiceExpectation held = service.expect("GET", QStringLiteral("/service/v3/history?to=600"))
                                  .handle([this](const HttpRequest &request) { return feed.answer(request); })
                                  .held();
    makeEngine();
    engine->sync();
    ASSERT_TRUE(waitFor([&] { return held.calls() == 1; }));
    ASSERT_TRUE(engine->isSyncing());

    // By now the checkpoint is 600, so 550 would be preferred as the earlier id. A notice that was
    // kept for later would show as a third request, to 550.
    RealTime::sharedInstance().emit(RealTimeEvent::historyUpdated(std::nullopt, 550));
    // Lets the debounce run out while the chain is still held, so the notice is judged against a
    // busy engine.
    clock->advance(0.2);
    drain(Queue::History);
    held.release();
    ASSERT_TRUE(waitFor([&] { return !engine->isSyncing(); }));
    drain(Queue::History);
    EXPECT_EQ(positions(), QStringList({ "500", "600" })) << "the chain ended normally; the notice started nothing";
    EXPECT_EQ(handOff->pages(), QStringList({ "600" }));
}

TEST_F(HistorySyncTest, OnlyTheNetworkBecomingReachableStartsAPass)
{
    saveCheckpoint("500");
    makeEngine();
    monitor->report(ReachabilityStatus::notReachable);
    network->emit(NetworkStoreAction::poorConnection(true));
    network->emit(NetworkStoreAction::poorConnection(false));
    // Nothing is expected to happen, so there is no event to wait for; draining gives a wrongly
    // queued pass its chance to run before the counts are read.
    drain(Queue::History);
    EXPECT_EQ(passes(), 0);
    EXPECT_TRUE(positions().isEmpty());

    monitor->report(ReachabilityStatus::reachableViaEthernetOrWiFi);
    ASSERT_TRUE(waitForPositions(1));
    EXPECT_EQ(positions(), QStringList({ "500" }));
}

TEST_F(HistorySyncTest, RefreshTimerStartsWorkOnceSomebodySignsIn)
{
    saveCheckpoint("500");
    ScriptedRandom &random = ScriptedRandom::installed();
    // The refresh timer starts even with nobody signed in. One number below 20 is drawn and added
    // to 50 s; the lowest draw is 0, so the timer is due at exactly 50 s.
    makeEngine(false);
    EXPECT_EQ(random.bounds(), std::vector<quint32>({ 20 })) << "realtime down: 50 to 69 s";
    EXPECT_TRUE(positions().isEmpty());

    setSignedIn(true);
    clock->advance(49.0);
    drain(Queue::History);
    EXPECT_EQ(passes(), 0);
    EXPECT_TRUE(positions().isEmpty());
    clock->advance(1.0);
    ASSERT_TRUE(waitForPositions(1));
    EXPECT_EQ(positions(), QStringList({ "500" }));

    // With the realtime connection up the next wait is 300 to 899 s.
    HistorySync::setRealtimeConnected([] { return true; });
    // The wait now running was drawn while realtime was down, so it still ends after 50 s. Only
    // the wait drawn then uses the bound 600, and with the lowest draw lasts 300 s, hence the
    // checks at 299 and 300.
    clock->advance(50.0);
    ASSERT_TRUE(waitForPositions(2));
    EXPECT_EQ(random.bounds(), std::vector<quint32>({ 20, 20, 600 }));
    clock->advance(299.0);
    drain(Queue::History);
    EXPECT_EQ(passes(), 2);
    EXPECT_EQ(positions().size(), 2);
    clock->advance(1.0);
    ASSERT_TRUE(waitForPositions(3));
    // The callback is static and would otherwise stay set for the tests that follow.
    HistorySync::setRealtimeConnected(nullptr);
}

TEST_F(HistorySyncTest, BadRequestClearsHistoryDataAndBacksOffDoubling)
{
    saveCheckpoint("500");
    feed.fail("500", 400);
    feed.fail("700", 400);
    feed.page({}, { "700" });
    ScriptedRandom &random = ScriptedRandom::installed();
    // The highest draw makes a retry wait one second less than its bound. It also puts the refresh
    // timer at 69 s, well past the 1 + 3 + 7 = 11 s this test advances, so each timed pass here is
    // a retry.
    random.setFallback(ScriptedRandom::Fallback::Highest);
    makeEngine();
    ExpectLog rejected(QStringLiteral("orvanta.system"), QStringLiteral("400"));

    engine->sync();
    // The missing checkpoint is the visible sign that the rejection was handled; the request count
    // alone would be reached before the answer.
    ASSERT_TRUE(waitFor([&] { return positions().size() == 1 && !checkpointId(); }));
    drain(Queue::History);
    EXPECT_EQ(engine->timeToRetry(), 2.0);
    EXPECT_EQ(configuration->syncCalls().size(), syncCallsBefore + 1) << "the clear asks for a sync";
    EXPECT_TRUE(engine->cleared());

    // The retry waits a whole number of seconds below 2 (here the highest, 1),
    // finds no checkpoint and takes a new first position.
    clock->advance(0.9);
    drain(Queue::History);
    EXPECT_EQ(passes(), 1);
    EXPECT_EQ(positions().size(), 1);
    clock->advance(0.1);
    ASSERT_TRUE(waitFor([&] { return checkpointId() == QStringLiteral("700"); }));

    // Each later rejection doubles the bound: 4, then 8.
    for (const double bound : { 4.0, 8.0 }) {
        const int asked = int(positions().size());
        // Each round asks twice: from 700, which is refused and wipes the checkpoint, and then
        // without a position, which sets 700 again. Taking a first position does not reset the
        // bound, so it goes on doubling.
        engine->sync();
        ASSERT_TRUE(waitFor([&] { return positions().size() == asked + 1 && !checkpointId(); }));
        drain(Queue::History);
        EXPECT_EQ(engine->timeToRetry(), bound);
        clock->advance(bound - 1);
        ASSERT_TRUE(waitFor([&] { return checkpointId() == QStringLiteral("700"); }));
    }
    std::vector<quint32> retryBounds;
    // The refresh timer draws from the same source with bound 20, so its draws are left out to
    // leave the retries.
    for (const quint32 bound : random.bounds()) {
        if (bound != 20)
            retryBounds.push_back(bound);
    }
    EXPECT_EQ(retryBounds, std::vector<quint32>({ 2, 4, 8 }));
    EXPECT_TRUE(handOff->pages().isEmpty());
}

TEST_F(HistorySyncTest, OtherFailuresEndTheChainAndKeepThePosition)
{
    saveCheckpoint("500");
    feed.page("500", { "600" });
    // Here 500 is the HTTP status, not the position. The first page is applied and moves the
    // checkpoint to 600 before this failure, and it stays there.
    feed.fail("600", 500);
    makeEngine();
    ExpectLog failed(QStringLiteral("orvanta.system"), QStringLiteral("500"));
    engine->sync();
    ASSERT_TRUE(waitFor([&] { return positions().size() == 2 && !engine->isSyncing(); }));
    drain(Queue::History);
    EXPECT_EQ(checkpointId(), QStringLiteral("600"));
    EXPECT_EQ(engine->timeToRetry(), 1.0);
    EXPECT_EQ(configuration->syncCalls().size(), syncCallsBefore);

    // Nothing is retried before the next trigger (the timer, at 50 s).
    clock->advance(49.0);
    // One second short of the refresh timer: a retry of the kind that follows a status 400 would
    // have run long before.
    drain(Queue::History);
    EXPECT_EQ(passes(), 1);
    EXPECT_EQ(positions().size(), 2);
}

TEST_F(HistorySyncTest, WipeWhileIdleDropsTheFirstPageOfTheNextChain)
{
    saveCheckpoint("500");
    feed.page({}, { "800" });
    feed.page("800", { "810" });
    makeEngine();

    // Clearing the history data removes the checkpoint and raises the engine's cleared flag.
    Cache::sharedInstance().clear(CacheClearType::history());
    EXPECT_TRUE(engine->cleared());
    EXPECT_EQ(checkpointId(), std::nullopt);

    // A new first position, then a chain whose first page is dropped.
    engine->sync();
    ASSERT_TRUE(waitFor([&] { return checkpointId() == QStringLiteral("800"); }));
    // Taking the first position left the flag up; this chain consumes it. The page with 810 is
    // dropped and the checkpoint stays at 800, so those records are asked for again rather than
    // skipped.
    engine->sync();
    ASSERT_TRUE(waitFor([&] { return positions().size() == 2 && !engine->isSyncing(); }));
    drain(Queue::History);
    EXPECT_TRUE(handOff->pages().isEmpty());
    EXPECT_FALSE(engine->cleared());
    EXPECT_EQ(checkpointId(), QStringLiteral("800"));
    EXPECT_EQ(positions(), QStringList({ "-", "800" })) << "the chain ended at the dropped page";

    // The chain after that applies its pages.
    engine->sync();
    // Two more requests: 800 brings 810 a second time, now applied, and 810 brings the empty page
    // that ends the chain.
    ASSERT_TRUE(waitFor([&] { return positions().size() == 4 && !engine->isSyncing(); }));
    drain(Queue::History);
    EXPECT_EQ(handOff->pages(), QStringList({ "810" }));
    EXPECT_EQ(checkpointId(), QStringLiteral("810"));
}

// The session ends with a chain waiting for its page, then with a retry
// scheduled: neither reaches the next session, whose own chain runs at once.
TEST_F(HistorySyncTest, TheEndOfASessionDropsItsChainAndItsRetry)
{
    saveCheckpoint("600");
    ServiceExpectation held = service.expect("GET", QStringLiteral("/service/v3/history?to=600"))
                                  .handle([](const HttpRequest &) { return HttpReply::empty(400); })
                                  .held();
    makeEngine();
    engine->sync();
    ASSERT_TRUE(waitFor([&] { return held.calls() == 1; }));
    drain(Queue::History);
    ASSERT_TRUE(engine->isSyncing());
    // The engine is idle at once although the request to 600 is still held, which is what lets the
    // next session start its own chain.
    engine->endSession();
    EXPECT_FALSE(engine->isSyncing());

    // The next user's position and chain.
    saveCheckpoint("700");
    feed.page("700", { "710" });
    // A wipe after a rejection asks for a sync, so an unchanged count at the end shows that the
    // late refusal wiped nothing.
    const size_t syncCalls = configuration->syncCalls().size();
    engine->sync();
    ASSERT_TRUE(waitFor([&] { return checkpointId() == QStringLiteral("710") && !engine->isSyncing(); }));
    EXPECT_EQ(handOff->pages(), QStringList({ "710" }));

    // The ended session's refusal comes, and is ignored: it wipes nothing of
    // the next session, whose next chain starts from its own position.
    held.release();
    engine->sync();
    // The fourth request is the repeated 710. Had the late refusal removed the checkpoint, this
    // request would have carried no position.
    ASSERT_TRUE(waitForPositions(4));
    ASSERT_TRUE(settle());
    EXPECT_EQ(positions(), QStringList({ "600", "700", "710", "710" }));
    EXPECT_EQ(checkpointId(), QStringLiteral("710"));
    EXPECT_EQ(configuration->syncCalls().size(), syncCalls);

    // A refusal in this session schedules a retry, due in 1 s; the session
    // ends first.
    saveCheckpoint("800");
    feed.fail("800", 400);
    // With the lowest draw the retry would be due after 0 s and could run before the session ends;
    // the highest draw below 2 gives 1 s.
    ScriptedRandom::installed().setFallback(ScriptedRandom::Fallback::Highest);
    ExpectLog rejected(QStringLiteral("orvanta.system"), QStringLiteral("400"));
    engine->sync();
    ASSERT_TRUE(waitFor([&] { return positions().size() == 5 && !checkpointId(); }));
    drain(Queue::History);
    ASSERT_EQ(engine->timeToRetry(), 2.0);
    const int passesBefore = passes();
    engine->endSession();
    // Ending the session also resets the backoff, so the next session does not inherit a doubled
    // bound.
    EXPECT_EQ(engine->timeToRetry(), 1.0);
    clock->advance(1.0);
    drain(Queue::History);
    EXPECT_EQ(passes(), passesBefore);
    EXPECT_EQ(positions().size(), 5);
}

// The store files go while an answer is on its way, after the engine last
// looked at its cleared flag: the answer belongs to the store that went.
class HistoryStoreGoneTest : public HistorySyncTest {
protected:
    // Deletes the store files under the engine without raising its flag, and
    // lets held go.
    void storeGoesThenAnswer(ServiceExpectation &held)
    {
        // A failed assertion here leaves only this helper, not the test that called it. The wait
        // makes sure the request was sent while the store still existed.
        ASSERT_TRUE(waitFor([&] { return held.calls() == 1; }));
        // Lets the pass finish what it does after sending, so the store goes after the engine's
        // last look at its flag.
        drain(Queue::History);
        ASSERT_TRUE(Cache::sharedInstance().nuke().empty());
        // Deleting files does not touch values held in memory; they must be forgotten too for the
        // checkpoint to read as absent.
        KeyValueStore::sharedInstance().forgetMemory();
        held.release();
    }

    const QString dropped = QStringLiteral("fetched before the local store was cleared");
    const QString history = QStringLiteral("/service/v3/history");
};

TEST_F(HistoryStoreGoneTest, APageFetchedBeforeTheStoreWentIsDropped)
{
    saveCheckpoint("500");
    feed.page("500", { "600", "599" });
    // Scripted so that a chain which wrongly went on from the dropped page would show up as a
    // request to 600.
    feed.page("600", { "640" });
    feed.page({}, { "900" });
    ServiceExpectation held = service.expect("GET", history + QStringLiteral("?to=500"))
                                  .handle([this](const HttpRequest &request) { return feed.answer(request); })
                                  .held();
    makeEngine();
    engine->sync();
    storeGoesThenAnswer(held);
    ASSERT_TRUE(waitFor([&] { return !engine->isSyncing(); }));
    drain(Queue::History);
    EXPECT_TRUE(handOff->pages().isEmpty());
    EXPECT_EQ(checkpointId(), std::nullopt);
    EXPECT_EQ(positions(), QStringList({ "500" })) << "the chain ended at the dropped page";
    EXPECT_FALSE(engine->cleared());

    // Without a position the next pass starts from the newest record.
    engine->sync();
    ASSERT_TRUE(waitFor([&] { return checkpointId() == QStringLiteral("900"); }));
    drain(Queue::History);
    EXPECT_EQ(positions(), QStringList({ "500", "-" }));
}

TEST_F(HistoryStoreGoneTest, AFirstPositionFetchedBeforeTheStoreWentIsDropped)
{
    feed.page({}, { "905", "904" });
    ServiceExpectation held = service.expect("GET", history)
                                  .handle([this](const HttpRequest &request) { return feed.answer(request); })
                                  .held();
    LogCapture log;
    makeEngine();
    engine->sync();
    storeGoesThenAnswer(held);
    // Also stops when a checkpoint appears, so the wrong outcome fails at the check below instead
    // of running into the deadline.
    ASSERT_TRUE(waitFor([&] { return log.contains(dropped, QStringLiteral("orvanta.system")) || checkpointId(); }));
    drain(Queue::History);
    EXPECT_EQ(checkpointId(), std::nullopt);

    engine->sync();
    ASSERT_TRUE(waitFor([&] { return checkpointId() == QStringLiteral("905"); }));
    drain(Queue::History);
    EXPECT_EQ(positions(), QStringList({ "-", "-" }));
    EXPECT_TRUE(handOff->pages().isEmpty());
}

TEST_F(HistorySyncTest, WithNothingToApplyPagesThePositionStays)
{
    // Removes the hand-off that SetUp installed. With nobody to take the page the chain ends, and
    // the position stays at 500 so that a later pass can fetch the same records again.
    HistoryPageHandOff::install(nullptr);
    saveCheckpoint("500");
    feed.page("500", { "600" });
    makeEngine();
    ExpectLog warning(QStringLiteral("orvanta.system"), QStringLiteral("nothing installed to apply history pages"));
    engine->sync();
    ASSERT_TRUE(waitFor([&] { return warning.matched() == 1 && !engine->isSyncing(); }));
    drain(Queue::History);
    EXPECT_EQ(positions(), QStringList({ "500" }));
    EXPECT_EQ(checkpointId(), QStringLiteral("500"));
}

} // namespace

namespace {

// A resource engine that names no history engine of its own.
class NoteEngine : public APISync<ContactNote> {
public:
    NoteEngine()
        : APISync(APISyncDependencies::standard())
    {
    }
    QString resourceName() const override { return QStringLiteral("contactNotes"); }
    // Selects which history actions concern this engine: deletions of contact notes do, those of
    // contacts do not.
    HistoryObject historyObject() const override { return HistoryObject::contactNote; }
};

TEST(HistorySyncDefault, ResourceEnginesFollowTheUsersHistoryEngine)
{
    VirtualClock::install();
    TestCoreConfiguration::configure();
    ScriptedRandom::install(ScriptedRandom::Fallback::Lowest);
    const std::shared_ptr<NoteEngine> engine = APISync<ContactNote>::create<NoteEngine>();
    // Guards the list, which the subscriber may fill on another thread than the one that reads it
    // below.
    QMutex mutex;
    QStringList deleted;
    engine
        ->subscribeNext([&](const APISyncAction<ContactNote> &action) {
            if (action.kind() == APISyncAction<ContactNote>::Case::deleted) {
                QMutexLocker lock(&mutex);
                deleted << action.id();
            }
        })
        .addTo(engine->forever());

    // One history action with two ids is expected to reach the subscriber as two deletions, n1 and
    // then n2. The contact deletion and the team notice that follow must add nothing.
    HistorySync::sharedInstance().emit(HistorySyncAction::deleted(HistoryObject::contactNote, { "n1", "n2" }));
    HistorySync::sharedInstance().emit(HistorySyncAction::deleted(HistoryObject::contact, { "c1" }));
    HistorySync::sharedInstance().emit(HistorySyncAction::teamUpdated());
    // The engine handles history actions on the Sync queue, so the list is complete only after
    // this drain.
    ASSERT_TRUE(drain(Queue::Sync));
    QMutexLocker lock(&mutex);
    EXPECT_EQ(deleted, QStringList({ "n1", "n2" }));
}

} // namespace
