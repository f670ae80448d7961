// The team's history engine: its triggers, checkpoint, paging and failures
// against the service double on virtual time.
#include "TeamHistoryFixture.h"

#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/RemoteLogCapture.h"
#include "support/ScriptedRandom.h"
#include "support/Wait.h"

#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Base/Sync/APISyncHistory.h"
#include "Contacts/Contact.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Records/Thread.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

class TeamHistorySyncTest : public TeamHistoryFixture {
protected:
    // Leaves out the ids, unlike the page tests' helper: here it only matters whether a contact
    // was stored and as which type.
    static QStringList storedContacts()
    {
        QStringList result;
        for (const Contact &contact : Cache::sharedInstance().fetchAll<Contact>(Query { .entity = "Contact" }))
            result << contact.email + ':' + rawValue(contact.type);
        result.sort();
        return result;
    }
};

TEST_F(TeamHistorySyncTest, WithoutATeamNothingIsAskedWhileTheTimerGoesOn)
{
    // A checkpoint under the empty id makes sure that a missing team is not taken for a team with
    // an empty name, which would find this position and ask.
    saveCheckpoint(QString(), "500");
    ScriptedRandom &random = ScriptedRandom::installed();
    makeEngine(std::nullopt, false);
    // Each trigger is tried in turn: a direct call, a realtime notice, the network coming back,
    // and then the timer.
    engine->sync();
    realtime.onNext(RealTimeEvent::historyUpdated(QStringLiteral("t1"), 480));
    monitor->report(ReachabilityStatus::notReachable);
    monitor->report(ReachabilityStatus::reachableViaEthernetOrWiFi);
    // Longer than the debounce of a realtime notice, so its pass has had its chance before the
    // timer is tested.
    clock->advance(1.0);
    clock->advance(50.0);
    ASSERT_TRUE(idleAfter(0));
    // One draw at the start and one after the timer fired. The wait is 50 s plus a draw below 20.
    EXPECT_EQ(random.bounds(), std::vector<quint32>({ 20, 20 })) << "realtime down: every 50 to 69 s";

    // The timer already running keeps its length; the flag is read when the next wait is drawn.
    // That wait is 300 s plus a draw below 600.
    realtimeConnected = true;
    clock->advance(50.0);
    ASSERT_TRUE(idleAfter(0));
    EXPECT_EQ(random.bounds(), std::vector<quint32>({ 20, 20, 600 })) << "realtime up: every 300 to 899 s";
}

TEST_F(TeamHistorySyncTest, ATeamAtConstructionRunsOnePass)
{
    feed.page({}, { "905", "904" });
    // Without the quiet start, the user is signed in from the beginning and the engine's own first
    // pass reaches the service.
    makeEngine(QStringLiteral("t1"), false);
    ASSERT_TRUE(waitFor([&] { return checkpointId() == QStringLiteral("905"); }));
    ASSERT_TRUE(idleAfter(1));
    // A dash stands for a request without a position. Taking the first position ends the run, so
    // no request for what follows 905 is made.
    EXPECT_EQ(positions(), QStringList({ "t1/-" }));
}

TEST_F(TeamHistorySyncTest, ARealtimeNoticeOfATeamRunsATenthOfASecondLater)
{
    saveCheckpoint("t1", "500");
    makeEngine();
    // Had this notice counted, its 300 would be earlier than the checkpoint, and the request below
    // would show 300 instead of 500.
    realtime.onNext(RealTimeEvent::historyUpdated(std::nullopt, 300)); // the user's own stream
    realtime.onNext(RealTimeEvent::historyUpdated(QStringLiteral("other"), 520));
    clock->advance(0.09);
    ASSERT_TRUE(idleAfter(0)) << "still within the debounce";
    // Brings the total to 0.11 s, just past the tenth of a second.
    clock->advance(0.02);
    ASSERT_TRUE(waitForPositions(1));
    EXPECT_EQ(positions(), QStringList({ "t1/500" })) << "any team's notice; the id above the checkpoint";

    // A teamless notice starts nothing.
    realtime.onNext(RealTimeEvent::historyUpdated(std::nullopt, 10));
    // Well past the debounce, yet far below the 50 s at which the timer could start a pass of its
    // own.
    clock->advance(1.0);
    ASSERT_TRUE(idleAfter(1));
}

TEST_F(TeamHistorySyncTest, ARealtimeNoticeDuringARunIsDropped)
{
    saveCheckpoint("t1", "500");
    feed.page("500", { "600" });
    // Holds back the second page's answer, which keeps the engine busy for as long as the test
    // needs. The handler passes the request on to the feed, so it still appears in positions().
    ServiceExpectation held = service.expect("GET", QStringLiteral("/service/v3/history?team=t1&to=600"))
                                  .handle([this](const HttpRequest &request) { return feed.answer(request); })
                                  .held();
    makeEngine();
    engine->sync();
    ASSERT_TRUE(waitFor([&] { return held.calls() == 1; }));
    ASSERT_TRUE(engine->isSyncing());
    realtime.onNext(RealTimeEvent::historyUpdated(QStringLiteral("t1"), 550));
    // Lets the debounce run out while the request is held, so the notice is dealt with during the
    // run and not after it.
    clock->advance(0.2);
    drain(Queue::History);
    held.release();
    ASSERT_TRUE(waitFor([&] { return !engine->isSyncing(); }));
    // Two requests in total: the notice was not kept for later, or a third would follow the
    // release.
    ASSERT_TRUE(idleAfter(2));
    EXPECT_EQ(positions(), QStringList({ "t1/500", "t1/600" }));
}

TEST_F(TeamHistorySyncTest, TheNetworkComingBackRunsAPass)
{
    saveCheckpoint("t1", "500");
    makeEngine();
    // Losing the network starts nothing by itself; only the return does. The clock is never moved
    // here, so that pass waits for no timer.
    monitor->report(ReachabilityStatus::notReachable);
    ASSERT_TRUE(idleAfter(0));
    monitor->report(ReachabilityStatus::reachableViaEthernetOrWiFi);
    ASSERT_TRUE(waitForPositions(1));
    EXPECT_EQ(positions(), QStringList({ "t1/500" }));
}

TEST_F(TeamHistorySyncTest, ATeamBecomingKnownRunsOnceThreeSecondsAfterTheLastLoad)
{
    feed.page({}, { "77" });
    makeEngine(std::nullopt);
    loadedTeams.onNext(std::nullopt);
    clock->advance(1.0);
    loadedTeams.onNext(QStringLiteral("t1"));
    clock->advance(2.0);
    loadedTeams.onNext(QStringLiteral("t1"));
    // The loads came at 0, 1 and 3 s, so this is 5.9 s, and the wait that began with the last load
    // ends at 6 s. Counted from the first load of t1, it would have ended at 4 s.
    clock->advance(2.9);
    ASSERT_TRUE(idleAfter(0));
    // The team is taken over only when the wait is over, not as soon as it is loaded.
    EXPECT_FALSE(engine->team());
    clock->advance(0.1);
    ASSERT_TRUE(waitFor([&] { return checkpointId() == QStringLiteral("77"); }));
    ASSERT_TRUE(idleAfter(1));
    EXPECT_EQ(engine->team(), QStringLiteral("t1"));
}

TEST_F(TeamHistorySyncTest, AnotherTeamRunsNothingAndTheNextPassStartsUnderItsKey)
{
    saveCheckpoint("a", "500");
    feed.page({}, { "42" });
    makeEngine(QStringLiteral("a"));
    loadedTeams.onNext(QStringLiteral("b"));
    clock->advance(3.0);
    // Going from one team to another only changes the team held. Only a change from no team to a
    // team starts a pass by itself.
    ASSERT_TRUE(idleAfter(0));
    EXPECT_EQ(engine->team(), QStringLiteral("b"));

    engine->sync();
    ASSERT_TRUE(waitFor([&] { return checkpointId("b") == QStringLiteral("42"); }));
    ASSERT_TRUE(idleAfter(1));
    EXPECT_EQ(positions(), QStringList({ "b/-" }));
    // Checkpoints are kept per team, so the old team's position survives the change.
    EXPECT_EQ(checkpointId("a"), QStringLiteral("500"));
}

TEST_F(TeamHistorySyncTest, WithoutACheckpointTheNewestIdIsKeptAndNothingApplied)
{
    feed.records({},
        QJsonArray { QJsonObject { { "id", "905" }, { "object", "contact" },
                         { "contacts", QJsonArray { QJsonObject { { "id", "c1" }, { "email", "a@x.com" } } } } },
            QJsonObject { { "id", "904" }, { "object", "template" }, { "deleted", QJsonArray { "m1" } } } });
    makeEngine();
    engine->sync(false, 3); // a realtime id plays no part without a checkpoint
    // The first record's id is taken as the newest, which relies on the service listing the newest
    // first.
    ASSERT_TRUE(waitFor([&] { return checkpointId() == QStringLiteral("905"); }));
    ASSERT_TRUE(idleAfter(1));
    EXPECT_EQ(positions(), QStringList({ "t1/-" }));
    // The page only supplies a position: its template deletion is not announced, and its contact
    // is not stored.
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(storedContacts().isEmpty());
}

// Adds nothing but the parameter, so each row gets a fresh fixture and engine.
class TeamHistoryPositionTest : public TeamHistoryFixture, public ::testing::WithParamInterface<PositionCase> { };

TEST_P(TeamHistoryPositionTest, RealtimeIdIsPreferredOnlyWhenEarlier)
{
    const PositionCase &row = GetParam();
    RemoteLogCapture remoteLog;
    saveCheckpoint("t1", QString::fromLatin1(row.checkpoint));
    makeEngine();
    // Passes the realtime id straight to the engine, leaving out the bus and its debounce.
    engine->sync(false, row.realtimeId);
    ASSERT_TRUE(waitForPositions(1));
    EXPECT_EQ(positions(), QStringList({ "t1/" + QString::fromLatin1(row.position) }));
    // Checks both directions: rows marked as logged must send the message exactly once, the others
    // not at all.
    EXPECT_EQ(remoteLog.logsWithMessage(realtimeEarlier).size(), row.logged ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Positions, TeamHistoryPositionTest, ::testing::ValuesIn(positionCases()), positionCaseName);

TEST_F(TeamHistorySyncTest, EachPagesFirstIdIsTheCheckpointAndTheNextTo)
{
    saveCheckpoint("t1", "500");
    feed.page("500", { "600", "599" });
    feed.page("600", { "640" });
    makeEngine();
    engine->sync();
    // A page with records always leads to another request, so two pages take three requests. The
    // one from 640 brings nothing new and ends the run.
    ASSERT_TRUE(waitFor([&] { return positions().size() == 3 && !engine->isSyncing(); }));
    ASSERT_TRUE(idleAfter(3));
    EXPECT_EQ(positions(), QStringList({ "t1/500", "t1/600", "t1/640" }));
    // The first id of each page counts, so after the first page the position is 600 and not 599.
    EXPECT_EQ(checkpointId(), QStringLiteral("640"));
}

TEST_F(TeamHistorySyncTest, BadRequestClearsTheHistoryAndBacksOffToThreeHundred)
{
    saveCheckpoint("t1", "500");
    const QDateTime now = clock->currentDateTime();
    // The user's own checkpoint and a stored thread are put in place to show that the refusal
    // clears more than the team's position.
    KeyValueStore::sharedInstance().save(
        APISyncHistory::historyKey(), APISyncHistory("9", now), APISyncHistory::expiration(now));
    ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Thread> { Thread(QJsonObject { { "id", "th1" } }) }));
    feed.fail("500", 400);
    feed.fail("700", 400);
    feed.page({}, { "700" });
    ScriptedRandom &random = ScriptedRandom::installed();
    // The highest draw makes the waits predictable: a bound of 2 gives 1 s. It also puts the
    // periodic timer at 69 s, out of the way of this test.
    random.setFallback(ScriptedRandom::Fallback::Highest);
    makeEngine();
    ExpectLog rejected(QStringLiteral("orvanta.system"), QStringLiteral("400"));

    engine->sync();
    // The request is recorded before its answer has been handled, so the test also waits for the
    // checkpoint to go.
    ASSERT_TRUE(waitFor([&] { return positions().size() == 1 && !checkpointId(); }));
    ASSERT_TRUE(idleAfter(1));
    EXPECT_EQ(engine->timeToRetry(), 2.0);
    EXPECT_FALSE(KeyValueStore::sharedInstance().get(APISyncHistory::historyKey())) << "the user's checkpoint too";
    EXPECT_TRUE(Cache::sharedInstance().fetchAll<Thread>(Query { .entity = "Thread" }).empty());
    EXPECT_TRUE(engine->cleared());

    // The retry waits below the bound (here the highest, 1 s), finds no
    // checkpoint and takes a new first position.
    clock->advance(0.9);
    ASSERT_TRUE(idleAfter(1));
    clock->advance(0.1);
    ASSERT_TRUE(waitFor([&] { return checkpointId() == QStringLiteral("700"); }));

    // Each later refusal doubles the bound, up to 300 (the clock stands, so
    // the retries wait).
    std::vector<double> bounds;
    // Taking a new first position did not reset the back-off, so the first refusal here gives 4,
    // not 2. Doubling 256 would give 512, which is cut to 300.
    for (int i = 0; i < 8; ++i) {
        const int asked = int(positions().size());
        // Each refusal removes the checkpoint. Without a new one, the next pass would ask for a
        // first position, which is answered normally, and the bound would not grow.
        saveCheckpoint("t1", "700");
        engine->sync();
        ASSERT_TRUE(waitFor([&] { return positions().size() == asked + 1 && !checkpointId(); }));
        ASSERT_TRUE(idleAfter(asked + 1));
        bounds.push_back(engine->timeToRetry());
    }
    EXPECT_EQ(bounds, std::vector<double>({ 4, 8, 16, 32, 64, 128, 256, 300 }));
    std::vector<quint32> retryBounds;
    // The periodic timer draws from the same source with a bound of 20. No back-off step has that
    // value, so filtering it out leaves the retries alone.
    for (const quint32 bound : random.bounds()) {
        if (bound != 20)
            retryBounds.push_back(bound);
    }
    EXPECT_EQ(retryBounds, std::vector<quint32>({ 2, 4, 8, 16, 32, 64, 128, 256, 300 }));
}

TEST_F(TeamHistorySyncTest, AfterABadRequestTheNextRunsFirstPageIsDroppedAndTheOneAfterApplies)
{
    saveCheckpoint("t1", "500");
    feed.fail("500", 400);
    feed.page({}, { "800" });
    // Asked for twice: the first time the page is dropped, the second time the same record is
    // applied.
    feed.records("800",
        QJsonArray { QJsonObject { { "id", "810" }, { "object", "template" }, { "deleted", QJsonArray { "m1" } } } });
    makeEngine();
    {
        ExpectLog rejected(QStringLiteral("orvanta.system"), QStringLiteral("400"));
        engine->sync();
        ASSERT_TRUE(waitFor([&] { return positions().size() == 1 && !checkpointId(); }));
        ASSERT_TRUE(idleAfter(1));
    }
    // The bound is 2 and the draws are whole numbers, so the wait is 0 or 1 s and this step covers
    // both.
    clock->advance(1.0); // the retry: a new first position
    ASSERT_TRUE(waitFor([&] { return checkpointId() == QStringLiteral("800"); }));
    ASSERT_TRUE(settle());

    engine->sync();
    ASSERT_TRUE(waitForPositions(3));
    // The dropped page also ends its run. The position stays at 800, so nothing is skipped and the
    // next run gets the same page again.
    ASSERT_TRUE(idleAfter(3));
    EXPECT_TRUE(events().isEmpty()) << "the first page after the clear is dropped";
    EXPECT_EQ(checkpointId(), QStringLiteral("800"));
    EXPECT_FALSE(engine->cleared());

    engine->sync();
    // Two more requests: the page from 800, now applied, and the empty one from 810.
    ASSERT_TRUE(waitForPositions(5));
    ASSERT_TRUE(idleAfter(5));
    EXPECT_EQ(events(), QStringList({ "deleted template [m1]" }));
    EXPECT_EQ(checkpointId(), QStringLiteral("810"));
    EXPECT_EQ(engine->timeToRetry(), 1.0) << "an empty page resets the back-off";
}

TEST_F(TeamHistorySyncTest, OtherFailuresEndTheRunAndKeepThePosition)
{
    saveCheckpoint("t1", "500");
    feed.page("500", { "600" });
    feed.fail("600", 500);
    makeEngine();
    ExpectLog failed(QStringLiteral("orvanta.system"), QStringLiteral("500"));
    engine->sync();
    ASSERT_TRUE(waitFor([&] { return positions().size() == 2 && !engine->isSyncing(); }));
    ASSERT_TRUE(idleAfter(2));
    // The page before the failure was applied and its position saved, so a later run goes on from
    // 600 and does not repeat it.
    EXPECT_EQ(checkpointId(), QStringLiteral("600"));
    EXPECT_EQ(engine->timeToRetry(), 1.0);
    EXPECT_EQ(syncRequests.load(), 0);
    // The timer waits at least 50 s, so a request within 49 s could only come from a retry.
    clock->advance(49.0);
    ASSERT_TRUE(idleAfter(2)) << "no retry before the next trigger";
}

TEST_F(TeamHistorySyncTest, AnAnswerThatIsNoArrayOfObjectsEndsTheRun)
{
    saveCheckpoint("t1", "500");
    feed.body("500", R"([{"id": "600"}, 7])");
    feed.body({}, R"({"id": "600"})");
    makeEngine();
    engine->sync();
    ASSERT_TRUE(waitForPositions(1));
    ASSERT_TRUE(idleAfter(1));
    // A single element that is no object spoils the whole page: the valid record before it does
    // not move the checkpoint to 600.
    EXPECT_EQ(checkpointId(), QStringLiteral("500"));

    // Without a checkpoint the next request carries no position, which checks the same rule on the
    // path that takes a first position.
    KeyValueStore::sharedInstance().remove(APISyncHistory::teamHistoryKey("t1"));
    engine->sync();
    ASSERT_TRUE(waitForPositions(2));
    ASSERT_TRUE(idleAfter(2));
    EXPECT_EQ(checkpointId(), std::nullopt);
}

TEST_F(TeamHistorySyncTest, AFirstRecordWithoutIdIsAppliedAndTheRunEndsWhereItWas)
{
    saveCheckpoint("t1", "500");
    feed.records("500",
        QJsonArray { QJsonObject { { "id", "" }, { "object", "template" }, { "deleted", QJsonArray { "m1" } } },
            QJsonObject { { "id", "601" }, { "object", "contact" },
                { "contacts", QJsonArray { QJsonObject { { "id", "c1" }, { "email", "a@x.com" } } } } } });
    makeEngine();
    ExpectLog warning(QStringLiteral("orvanta.system"), QStringLiteral("first record has no id"));
    engine->sync();
    ASSERT_TRUE(waitFor([&] { return warning.matched() == 1 && !engine->isSyncing(); }));
    ASSERT_TRUE(idleAfter(1));
    // The second record's 601 is not used in place of the missing id. The position stays, and the
    // same page would be asked for again.
    EXPECT_EQ(checkpointId(), QStringLiteral("500"));
    // The contact record deletes nothing but still announces its empty list. Bus events do not
    // appear, as only the page tests record the contact stores.
    EXPECT_EQ(events(), QStringList({ "deleted template [m1]", "deleted contact []" }));
    EXPECT_EQ(storedContacts(), QStringList({ "a@x.com:team" }));
}

TEST_F(TeamHistorySyncTest, TeamIdsAreSentEncodedAndKeyTheirCheckpoint)
{
    // Each id holds a character with a meaning of its own in a URL. Sent as it is, "a&b=c" would
    // end the team parameter early and add another one.
    for (const QString team : { "sales/east", "a&b=c", "two words" }) {
        SCOPED_TRACE(team.toStdString());
        saveCheckpoint(team, "500");
        feed.page("500", { "510" });
        makeEngine(team);
        // The service keeps the requests of earlier rounds, so each round counts from here.
        const int asked = int(positions().size());
        engine->sync();
        ASSERT_TRUE(waitFor([&] { return positions().size() == asked + 2 && !engine->isSyncing(); }));
        ASSERT_TRUE(idleAfter(asked + 2));
        EXPECT_EQ(positions().mid(asked), QStringList({ team + "/500", team + "/510" }));
        EXPECT_EQ(checkpointId(team), QStringLiteral("510"));
        const HttpRequest last = service.requests().back();
        // The raw id must not occur in the request target, while the positions checked above show
        // that it decodes to the same team.
        EXPECT_FALSE(QString::fromUtf8(last.target).contains(team)) << last.target.constData();
        // makeEngine() is called again in the next round, so the old engine has to be unsubscribed
        // and ended first, in the same order as in TearDown.
        disposeSubscriptions();
        engine->endSession();
        engine.reset();
    }
}

TEST_F(TeamHistorySyncTest, TheStoresTeamClearAndResetReachTheEngine)
{
    makeEngine();
    ASSERT_TRUE(engine->team());
    Cache::sharedInstance().clear(CacheClearType::team(QStringLiteral("t1")));
    // Checked without a drain or a wait: the engine must have heard of the clear by the time the
    // call returns.
    EXPECT_FALSE(engine->team());
    // The two clears have separate effects. Forgetting the team does not mark the history as
    // cleared, which would make the next run drop its first page.
    EXPECT_FALSE(engine->cleared());
    Cache::sharedInstance().clear(CacheClearType::history());
    EXPECT_TRUE(engine->cleared());
}

} // namespace
