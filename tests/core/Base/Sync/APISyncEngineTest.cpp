// The engine's passes, checkpoints and triggers, through its store into the
// local store, against the service double on virtual time.
#include "SyncFixture.h"

#include "support/Outcome.h"
#include "support/QueueWait.h"
#include "support/ScriptedMachineReachability.h"
#include "support/ScriptedRandom.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include "Base/RealTime/RealTime.h"
#include "KeyValue/KeyValueStore.h"

#include <QTcpServer>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Runs an engine, its store and the local store against a service double, and checks the requests
// made, the actions published, the rows stored and the checkpoints kept. A full pass walks the
// listing from newest to oldest in pages of three; an incremental one walks down to the date of
// its checkpoint. Work runs on the Sync queue while time is virtual, so tests wait for a published
// action, then drain the queue before looking at what the store did. The two keys below name the
// checkpoints of the memos collection without a team.
const QString fullKey = APISyncHistory::fullKey(QStringLiteral("memos"));
const QString incrementalKey = APISyncHistory::incrementalKey(QStringLiteral("memos"));

class APISyncEngineTest : public SyncFixture {
protected:
    // Seven memos, a (newest) to g, stored by a first full pass.
    void firstFullPass()
    {
        // The dates fall by one minute per record, from a at 20 to g at 14; the listings and
        // checkpoints expected by later tests are built on these numbers.
        const char *ids[] = { "a", "b", "c", "d", "e", "f", "g" };
        for (int i = 0; i < 7; ++i)
            putMemo(QString::fromLatin1(ids[i]), 20 - i);
        makeEngine();
        ASSERT_TRUE(waitForEngine(QStringLiteral("completedFull")));
        drain(Queue::Sync);
    }

    QStringList storedTitles() const
    {
        QStringList titles;
        for (const Memo &memo : storedMemos())
            titles << memo.id + QLatin1Char('=') + memo.title;
        return titles;
    }

    QStringList serviceTitles() const
    {
        QList<Memo> memos = collection.all();
        std::sort(memos.begin(), memos.end(), [](const Memo &a, const Memo &b) { return a.id < b.id; });
        QStringList titles;
        for (const Memo &memo : memos)
            titles << memo.id + QLatin1Char('=') + memo.title;
        return titles;
    }
};

TEST_F(APISyncEngineTest, FirstFullPassStoresTheWholeCollection)
{
    firstFullPass();

    EXPECT_EQ(engineLog.all(),
        QStringList({ "incrementalSync", "full -", "batch a b c", "batch d e", "batch f g", "completedFull" }));
    // Pages of three, each next one from the oldest record of the last (which
    // the service repeats), until a page brings nothing new.
    EXPECT_EQ(listings(), QStringList({ "GET -,-", "GET 18,-", "GET 16,-", "GET 14,-" }));
    EXPECT_EQ(storedTitles(), serviceTitles());
    EXPECT_EQ(storeLog.all(),
        QStringList({ "created a", "created b", "created c", "created d", "created e", "created f", "created g" }));
    // The pass completes at its newest record, a at minute 20, and sets the incremental checkpoint
    // to the same place, so the next request needs only what came later.
    EXPECT_EQ(checkpoint(fullKey), APISyncHistory(QStringLiteral("a"), at(20), true));
    EXPECT_EQ(checkpoint(incrementalKey), APISyncHistory(QStringLiteral("a"), at(20)));
    EXPECT_FALSE(engine->isFullSyncing());
}

TEST_F(APISyncEngineTest, IncrementalPassBringsMoreChangesThanOnePageHolds)
{
    firstFullPass();
    engineLog.clear();
    storeLog.clear();
    const int before = service.requestCount();

    // Five changes newer than the checkpoint (a at minute 20), two of them at
    // the same moment across the page boundary, and two new records.
    putMemo(QStringLiteral("c"), 30, QStringLiteral("c changed"));
    putMemo(QStringLiteral("h"), 29);
    putMemo(QStringLiteral("e"), 27, QStringLiteral("e changed"));
    // e and g share minute 27 and three records fill a page, so c, h and e come first; g would be
    // lost if the next request asked only for dates before 27.
    putMemo(QStringLiteral("g"), 27, QStringLiteral("g changed"));
    putMemo(QStringLiteral("i"), 25);
    engine->sync(false);
    ASSERT_TRUE(waitForEngine(QStringLiteral("completedIncremental")));
    drain(Queue::Sync);

    // The second request asks from 27 again, so e comes twice but is published once, followed by g
    // and i. The third, from 25, brings nothing new. The older end stays at the checkpoint's 20
    // throughout.
    EXPECT_EQ(listings().mid(before), QStringList({ "GET -,20", "GET 27,20", "GET 25,20" }));
    EXPECT_EQ(engineLog.all(),
        QStringList({ "incrementalSync", "new c", "new h", "new e", "new g", "new i", "completedIncremental" }));
    EXPECT_EQ(storeLog.all(), QStringList({ "updated c", "created h", "updated e", "updated g", "created i" }));
    EXPECT_EQ(storedTitles(), serviceTitles());
    // The checkpoint moves to the newest record of the pass, c at 30, not to the last one handled,
    // i at 25.
    EXPECT_EQ(checkpoint(incrementalKey), APISyncHistory(QStringLiteral("c"), at(30)));

    // Nothing changed since: one request, nothing stored, checkpoint kept.
    engineLog.clear();
    engine->sync(false);
    ASSERT_TRUE(waitForEngine(QStringLiteral("completedIncremental")));
    EXPECT_EQ(engineLog.all(), QStringList({ "incrementalSync", "completedIncremental" }));
    EXPECT_EQ(listings().last(), QStringLiteral("GET -,30"));
    EXPECT_EQ(checkpoint(incrementalKey), APISyncHistory(QStringLiteral("c"), at(30)));
}

TEST_F(APISyncEngineTest, FailingIncrementalPassKeepsItsCheckpoint)
{
    firstFullPass();
    putMemo(QStringLiteral("c"), 30, QStringLiteral("c changed"));
    putMemo(QStringLiteral("h"), 29);
    putMemo(QStringLiteral("e"), 27, QStringLiteral("e changed"));
    putMemo(QStringLiteral("i"), 25);
    // The second page fails.
    service.expect("GET", QStringLiteral("/service/v1/memos")).handle([this](const HttpRequest &request) {
        return HttpReply::json(
            200, collection.pageJson(std::nullopt, dateFromISO8601String(request.queryItem(QStringLiteral("to")))));
    });
    service.expect("GET", QStringLiteral("/service/v1/memos")).reply(500);
    ExpectLog guard(QStringLiteral("orvanta.system"), QStringLiteral("500"));
    engineLog.clear();
    engine->sync(false);
    ASSERT_TRUE(waitForEngine(QStringLiteral("new e")));
    // The refused second page has been answered and its failure taken in.
    ASSERT_TRUE(waitFor([&] { return guard.matched() > 0; }));
    drain(Queue::Sync);
    EXPECT_EQ(engineLog.all(), QStringList({ "incrementalSync", "new c", "new h", "new e" }));
    // c, h and e are already published, yet the checkpoint stays at a, minute 20. Had it moved to
    // c at 30, the next pass would ask only from 30 on, and i at 25 would be missed. Bringing c, h
    // and e again does no harm, as rows are replaced by id.
    EXPECT_EQ(checkpoint(incrementalKey), APISyncHistory(QStringLiteral("a"), at(20)))
        << "a pass that did not finish does not move the checkpoint";
}

// A service that cannot be reached reads as offline when the machine has no
// network, and as the server's failure when it has (or nobody knows).
TEST_F(APISyncEngineTest, AnUnreachableServiceIsOfflineOnlyWhileTheMachineIs)
{
    makeEngine(false);
    // Listening and closing again yields a local port where nothing answers, so connections are
    // refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // Set after the engine was made, so the address has to be read when a request is made; the
    // zero request count at the end shows that nothing went to the double.
    qputenv("ORVANTA_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1/service/").arg(port).toUtf8());

    struct Case {
        const char *what;
        ReachabilityStatus machine;
        APIError expected;
        ErrorCategory category;
        const char *shown;
        const char *logged;
    };
    // The refused connection is the same in all rows; only the machine's reported reachability
    // differs. notReachable alone turns it into offline. unknown is treated like a working
    // network, so the user is not told to check a connection that may be fine.
    const Case cases[] = {
        { "offline", ReachabilityStatus::notReachable, APIError::offline(), ErrorCategory::Offline,
            "No internet! Please check your connection and try again!", "Status Code: -1009" },
        { "online", ReachabilityStatus::reachableViaEthernetOrWiFi, APIError::serverError(), ErrorCategory::Retryable,
            "Server error, please try again.", "Status Code: -1004" },
        { "unknown", ReachabilityStatus::unknown, APIError::serverError(), ErrorCategory::Retryable,
            "Server error, please try again.", "Status Code: -1004" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedMachineReachability machine(c.machine);
        ExpectLog logged(QStringLiteral("orvanta.system"), QString::fromLatin1(c.logged));
        Outcome<Memo> fetched;
        fetched.subscribe(engine->get(QStringLiteral("a")));
        ASSERT_TRUE(fetched.waitForEnd());
        ASSERT_TRUE(fetched.apiError());
        EXPECT_EQ(*fetched.apiError(), c.expected);
        EXPECT_EQ(fetched.apiError()->displayMessage(), QString::fromLatin1(c.shown));
        EXPECT_EQ(fetched.error()->category(), c.category);
    }
    EXPECT_EQ(service.requestCount(), 0);
    EXPECT_EQ(engineLog.all(), QStringList());
}

TEST_F(APISyncEngineTest, ExpiredCheckpointsStartAFreshFullPass)
{
    struct Case {
        const char *name;
        int fullAgeDays; // how long ago each checkpoint was written
        int incrementalAgeDays;
        QString first; // the first listing, and whether full(team) comes before it
        bool fresh;
    };
    // Checkpoints 29 days old still count and those of 31 days do not. Either one expiring is
    // enough for a fresh full pass, even when the other is only a day old, as in the last row.
    const Case cases[] = {
        { "both current", 29, 29, "GET -,20", false },
        { "incremental expired", 29, 31, "GET -,-", true },
        { "full expired", 31, 1, "GET -,-", true },
    };
    putMemo(QStringLiteral("a"), 20);
    makeEngine(false);
    const QDateTime now = TimeSource::instance().currentDateTime();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyValueStore &keyValues = KeyValueStore::sharedInstance();
        // Overwrites what the previous row's pass left, so each row starts from its own ages.
        keyValues.save(fullKey, APISyncHistory(QStringLiteral("a"), at(20), true),
            APISyncHistory::expiration(now.addDays(-c.fullAgeDays)));
        keyValues.save(incrementalKey, APISyncHistory(QStringLiteral("a"), at(20)),
            APISyncHistory::expiration(now.addDays(-c.incrementalAgeDays)));
        engineLog.clear();
        const int before = service.requestCount();
        // Signed in only for the length of a row: a signed-out engine starts no pass, so the
        // checkpoints can be rewritten without one getting in between.
        setSignedIn(true);
        engine->sync(false);
        // Either ending is accepted, so that a wrong choice of pass fails the checks below and
        // does not run into the deadline.
        ASSERT_TRUE(waitFor([&] {
            return engineLog.contains(QStringLiteral("completedIncremental"))
                || engineLog.contains(QStringLiteral("completedFull"));
        }));
        setSignedIn(false);
        drain(Queue::Sync);
        EXPECT_EQ(listings().at(before), c.first);
        EXPECT_EQ(engineLog.contains(QStringLiteral("full -")), c.fresh);
    }
}

TEST_F(APISyncEngineTest, InterruptedFullPassResumesFromItsOldestRecord)
{
    for (int i = 0; i < 6; ++i)
        putMemo(QString(QChar('a' + i)), 20 - i);
    service.expect("GET", QStringLiteral("/service/v1/memos")).handle([this](const HttpRequest &) {
        return HttpReply::json(200, collection.pageJson(std::nullopt, std::nullopt));
    });
    service.expect("GET", QStringLiteral("/service/v1/memos")).reply(503);
    ExpectLog guard(QStringLiteral("orvanta.system"), QStringLiteral("503"));
    makeEngine();
    ASSERT_TRUE(waitForEngine(QStringLiteral("batch a b c")));
    ASSERT_TRUE(waitFor([&] { return service.requestCount() == 2; }));
    // The request count rises when the request arrives, before its failure is taken in; the end of
    // isFullSyncing is what shows that the checkpoint is settled.
    ASSERT_TRUE(waitFor([&] { return !engine->isFullSyncing(); }));
    // Without the third argument this is the checkpoint of an unfinished pass: it holds the oldest
    // record handled, c at 18, as the place to go on from.
    EXPECT_EQ(checkpoint(fullKey), APISyncHistory(QStringLiteral("c"), at(18)));

    engineLog.clear();
    engine->sync(false);
    ASSERT_TRUE(waitForEngine(QStringLiteral("completedFull")));
    EXPECT_EQ(engineLog.all(), QStringList({ "incrementalSync", "batch c d e", "batch f", "completedFull" }))
        << "resumed without full(team), from the oldest record handled";
    // From 18 come c, d and e, from 16 e and f, from 15 only f. c is published again, since the
    // resumed pass does not know it was already handled.
    EXPECT_EQ(listings().mid(2), QStringList({ "GET 18,-", "GET 16,-", "GET 15,-" }));
    EXPECT_EQ(checkpoint(fullKey), APISyncHistory(QStringLiteral("c"), at(18), true))
        << "a resumed pass completes at its own newest record";
    EXPECT_EQ(storedMemos().size(), 6);
}

TEST_F(APISyncEngineTest, FullPassRemovesOnlyAtItsEndWhatItDidNotBring)
{
    firstFullPass();
    // Locally: a record the service no longer has and a draft awaiting
    // resolution that it never had.
    Memo pending(QStringLiteral("p"), at(2), QStringLiteral("pending"));
    pending.needsResolve = true;
    Cache::sharedInstance().save(pending);
    collection.remove(QStringLiteral("b"));
    collection.remove(QStringLiteral("f"));
    putMemo(QStringLiteral("d"), 17, QStringLiteral("d changed"));

    // The second page fails: nothing is removed.
    service.expect("GET", QStringLiteral("/service/v1/memos")).handle([this](const HttpRequest &) {
        return HttpReply::json(200, collection.pageJson(std::nullopt, std::nullopt));
    });
    service.expect("GET", QStringLiteral("/service/v1/memos")).reply(500);
    {
        ExpectLog guard(QStringLiteral("orvanta.system"), QStringLiteral("500"));
        storeLog.clear();
        engineLog.clear();
        engine->sync(true);
        ASSERT_TRUE(waitForEngine(QStringLiteral("batch a c d")));
        ASSERT_TRUE(waitFor([&] { return !engine->isFullSyncing(); }));
        drain(Queue::Sync);
    }
    EXPECT_EQ(engineLog.all(), QStringList({ "full -", "batch a c d" }));
    EXPECT_EQ(storeLog.all(), QStringList({ "updated a", "updated c", "updated d" })) << "no cleared, no deletion";
    EXPECT_EQ(storedMemos().size(), 8);

    // The next request resumes the pass, which then removes b and f only.
    storeLog.clear();
    // Goes on from d at 17, so a and c are not listed again. They survive because the store still
    // counts what the first page brought; a store that forgot it on failure would delete them
    // here.
    engine->sync(false);
    ASSERT_TRUE(waitForEngine(QStringLiteral("completedFull")));
    drain(Queue::Sync);
    EXPECT_TRUE(storeLog.contains(QStringLiteral("deleted b")));
    EXPECT_TRUE(storeLog.contains(QStringLiteral("deleted f")));
    EXPECT_FALSE(storeLog.contains(QStringLiteral("deleted p")));
    EXPECT_EQ(idsOf(storedMemos()), QStringList({ "a", "c", "d", "e", "g", "p" }));
}

TEST_F(APISyncEngineTest, TeamIsSentAndNamesTheCheckpoints)
{
    putMemo(QStringLiteral("a"), 20);
    // With a team, each request carries it, the full action names it and the checkpoints get keys
    // of their own, so a team's pass leaves the checkpoint without a team alone.
    makeEngine(true, QStringLiteral("t1"));
    ASSERT_TRUE(waitForEngine(QStringLiteral("completedFull")));
    EXPECT_EQ(engineLog.all().mid(0, 2), QStringList({ "incrementalSync", "full t1" }));
    // A single record takes two requests: the second, from minute 20, only repeats a and so ends
    // the pass.
    EXPECT_EQ(listings(), QStringList({ "GET -,-,t1", "GET 20,-,t1" }));
    EXPECT_TRUE(checkpoint(APISyncHistory::fullKey(QStringLiteral("memos-team-t1"))));
    EXPECT_TRUE(checkpoint(APISyncHistory::incrementalKey(QStringLiteral("memos-team-t1"))));
    EXPECT_FALSE(checkpoint(fullKey));
}

TEST_F(APISyncEngineTest, ConstructionAsksForAPassOnlyWhenSignedIn)
{
    putMemo(QStringLiteral("a"), 20);
    {
        setSignedIn(false);
        auto signedOut = APISync<Memo>::create<MemoSync>(APISyncDependencies::standard());
        Lines log;
        signedOut->subscribeNext([&](const APISyncAction<Memo> &action) { log.add(describe(action)); })
            .addTo(signedOut->forever());
        drain(Queue::Sync);
        // Even an explicit request for a full pass does nothing while signed out: no action, no
        // request.
        signedOut->sync(true);
        drain(Queue::Sync);
        EXPECT_TRUE(log.all().isEmpty());
        EXPECT_EQ(service.requestCount(), 0);
    }
    setSignedIn(true);
    engine = APISync<Memo>::create<MemoSync>(APISyncDependencies::standard());
    engine->subscribeNext([this](const APISyncAction<Memo> &action) { engineLog.add(describe(action)); })
        .addTo(engine->forever());
    // The first decision may have been taken before the subscription: the
    // pass's requests show it ran.
    ASSERT_TRUE(waitForEngine(QStringLiteral("completedFull")));
    EXPECT_EQ(listings().first(), QStringLiteral("GET -,-"));
}

TEST_F(APISyncEngineTest, RefreshTimerRequestsAPassAtItsRandomDelay)
{
    // The delay is 300 seconds plus a draw below 600, so 100 gives 400 s and 599, the highest
    // draw, 899 s. Both must be queued before the engine exists, because construction draws the
    // first.
    ScriptedRandom &random = ScriptedRandom::installed();
    random.push(100); // the construction's timer: 400 s
    random.push(599); // the next one: 899 s
    firstFullPass();
    EXPECT_EQ(random.bounds().front(), 600u);
    const int before = service.requestCount();

    // One virtual second short of 400. The next timer being due in exactly 1 s shows that it is
    // set, and not merely missing.
    virtualClock->advance(399.0);
    drain(Queue::Sync);
    EXPECT_EQ(virtualClock->nextDueIn(), std::optional<Duration>(std::chrono::seconds(1))) << "the refresh still waits";
    EXPECT_EQ(service.requestCount(), before);
    virtualClock->advance(1.0);
    ASSERT_TRUE(waitForEngine(QStringLiteral("completedIncremental")));
    EXPECT_EQ(listings().last(), QStringLiteral("GET -,20"));

    const int afterFirstTick = service.requestCount();
    virtualClock->advance(898.0);
    drain(Queue::Sync);
    EXPECT_EQ(virtualClock->nextDueIn(), std::optional<Duration>(std::chrono::seconds(1))) << "the refresh still waits";
    EXPECT_EQ(service.requestCount(), afterFirstTick);
    virtualClock->advance(1.0);
    // The log was not cleared since the first tick, so this pass is the second
    // completedIncremental.
    ASSERT_TRUE(waitForEngine(QStringLiteral("completedIncremental"), 2));
}

TEST_F(APISyncEngineTest, RealtimeBurstLeadsToOnePassASecondAfterItsLastEvent)
{
    firstFullPass();
    engineLog.clear();
    const auto emitOnMain = [](const RealTimeEvent &event) { RealTime::sharedInstance().emit(event); };

    // This engine's events come at 0, 0.2 and 0.4 s. Each restarts the one-second wait, so the
    // pass is due at 1.4 s and not at 1.0 s.
    emitOnMain(RealTimeEvent(RealTimeEvent::Case::draftUpdated));
    virtualClock->advance(0.2);
    emitOnMain(RealTimeEvent(RealTimeEvent::Case::activityUpdated)); // not this engine's
    emitOnMain(RealTimeEvent(RealTimeEvent::Case::draftUpdated));
    virtualClock->advance(0.2);
    emitOnMain(RealTimeEvent(RealTimeEvent::Case::draftUpdated));
    // The events have to be taken in before time moves on, or the wait would be counted from a
    // later moment.
    drain(Queue::Sync);
    // Stops at 1.3 s, a tenth short. A wait counted from either of the first two events would have
    // ended by now, at 1.0 or 1.2 s.
    virtualClock->advance(0.9);
    drain(Queue::Sync);
    EXPECT_FALSE(engineLog.contains(QStringLiteral("incrementalSync")));
    virtualClock->advance(0.1);
    ASSERT_TRUE(waitForEngine(QStringLiteral("completedIncremental")));
    // Goes far past the wait, to show that the earlier events of the burst left no pass of their
    // own behind.
    virtualClock->advance(5.0);
    drain(Queue::Sync);
    EXPECT_EQ(engineLog.count(QStringLiteral("incrementalSync")), 1);

    // Another engine's event alone asks for nothing.
    emitOnMain(RealTimeEvent::templateUpdated(std::nullopt));
    virtualClock->advance(2.0);
    drain(Queue::Sync);
    EXPECT_EQ(engineLog.count(QStringLiteral("incrementalSync")), 1);
}

TEST_F(APISyncEngineTest, RealtimeEventDuringAFullPassIsDropped)
{
    putMemo(QStringLiteral("a"), 20);
    ServiceExpectation held = service.expect("GET", QStringLiteral("/service/v1/memos")).held();
    held.handle(
        [this](const HttpRequest &) { return HttpReply::json(200, collection.pageJson(std::nullopt, std::nullopt)); });
    makeEngine();
    ASSERT_TRUE(service.waitForRequests(1));
    ASSERT_TRUE(engine->isFullSyncing());
    RealTime::sharedInstance().emit(RealTimeEvent(RealTimeEvent::Case::draftUpdated));
    // Lets the one-second wait run out while the page is still held, so the engine has to decide
    // about the event during the pass.
    virtualClock->advance(1.5);
    drain(Queue::Sync);
    held.release();
    ASSERT_TRUE(waitForEngine(QStringLiteral("completedFull")));
    virtualClock->advance(2.0);
    drain(Queue::Sync);
    // The one entry comes from the request made at construction; a replayed event would add a
    // second.
    EXPECT_EQ(engineLog.count(QStringLiteral("incrementalSync")), 1) << "the event is not replayed afterwards";
}

// isSyncing covers a page out of either pass; isFullSyncing only the full one.
TEST_F(APISyncEngineTest, IsSyncingWhileAPageOfEitherPassIsOut)
{
    firstFullPass();
    EXPECT_FALSE(engine->isSyncing());
    putMemo(QStringLiteral("h"), 29);
    for (const bool full : { false, true }) {
        SCOPED_TRACE(full ? "full" : "incremental");
        engineLog.clear();
        const int before = service.requestCount();
        // Catches the round's first request. Its answer is still what the collection holds, so the
        // pass ends normally once released.
        ServiceExpectation held = service.expect("GET", QStringLiteral("/service/v1/memos")).held();
        held.handle([this](const HttpRequest &request) { return listing(request); });
        engine->sync(full);
        ASSERT_TRUE(service.waitForRequests(before + 1));
        drain(Queue::Sync);
        EXPECT_TRUE(engine->isSyncing());
        EXPECT_EQ(engine->isFullSyncing(), full);
        held.release();
        ASSERT_TRUE(waitForEngine(full ? QStringLiteral("completedFull") : QStringLiteral("completedIncremental")));
        drain(Queue::Sync);
        EXPECT_FALSE(engine->isSyncing());
    }
}

TEST_F(APISyncEngineTest, HistoryDeletionsOfItsKindAreRepublishedWithoutAPass)
{
    firstFullPass();
    engineLog.clear();
    storeLog.clear();
    const int before = service.requestCount();
    // Names a, which is stored, but as a template; a still being there in the last check shows
    // that the kind counts and not only the id.
    engine->history.onNext(HistorySyncAction::deleted(HistoryObject::template_, { QStringLiteral("a") }));
    engine->history.onNext(HistorySyncAction::needFullSync());
    engine->history.onNext(
        HistorySyncAction::deleted(HistoryObject::draft, { QStringLiteral("b"), QStringLiteral("x") }));
    // x is the last id of the last action, so once it is out the two actions before have been
    // dealt with too.
    ASSERT_TRUE(waitForEngine(QStringLiteral("deleted x")));
    drain(Queue::Sync);
    EXPECT_EQ(engineLog.all(), QStringList({ "deleted b", "deleted x" }));
    // The engine republishes both ids as they came; it is the store that drops x for want of a
    // row.
    EXPECT_EQ(storeLog.all(), QStringList({ "deleted b" })) << "x was never stored";
    EXPECT_EQ(service.requestCount(), before);
    EXPECT_EQ(idsOf(storedMemos()), QStringList({ "a", "c", "d", "e", "f", "g" }));
}

TEST_F(APISyncEngineTest, WipeWhileAPageIsOutStopsThePass)
{
    for (int i = 0; i < 5; ++i)
        putMemo(QString(QChar('a' + i)), 20 - i);
    ServiceExpectation first = service.expect("GET", QStringLiteral("/service/v1/memos")).held();
    first.handle(
        [this](const HttpRequest &) { return HttpReply::json(200, collection.pageJson(std::nullopt, std::nullopt)); });
    makeEngine();
    ASSERT_TRUE(service.waitForRequests(1));
    // Raised while the page is on its way, so the valid answer is discarded whole: no batch, no
    // second request, no checkpoint.
    engine->setCleared(true);
    first.release();
    ASSERT_TRUE(waitFor([&] { return !engine->isFullSyncing(); }));
    drain(Queue::Sync);
    EXPECT_EQ(engineLog.all(), QStringList({ "incrementalSync", "full -" }));
    EXPECT_EQ(service.requestCount(), 1);
    // The engine lowers the flag itself when it stops, so the same wipe does not stop a later pass
    // as well.
    EXPECT_FALSE(engine->cleared());
    EXPECT_FALSE(checkpoint(fullKey));
}

// The store files go while a page of a pass is on its way, after the engine
// last looked at its cleared flag: the page belongs to the store that went.
struct StoreGoneCase {
    const char *name;
    bool incremental; // after a first full pass of a to e, f and g are new
    int heldRequest; // of the pass, from 1
    const char *lastPublished; // by the engine before the held answer
};

// Lets GoogleTest print a failing row by its name instead of as raw bytes.
void PrintTo(const StoreGoneCase &row, std::ostream *os)
{
    *os << row.name;
}

class StoreGoneTest : public APISyncEngineTest, public ::testing::WithParamInterface<StoreGoneCase> { };

TEST_P(StoreGoneTest, APageFetchedBeforeTheStoreWentIsDropped)
{
    const StoreGoneCase &row = GetParam();
    const QString memos = QStringLiteral("/service/v1/memos");
    for (int i = 0; i < 5; ++i)
        putMemo(QString(QChar('a' + i)), 20 - i);
    // The first pass must be over before the expectations below are set, or its own requests would
    // use them up.
    if (row.incremental) {
        makeEngine();
        ASSERT_TRUE(waitForEngine(QStringLiteral("completedFull")));
        drain(Queue::Sync);
        // f and g are newer than the checkpoint at 20, so the held page has records to lose; an
        // empty page would look the same dropped or handled.
        putMemo(QStringLiteral("f"), 21);
        putMemo(QStringLiteral("g"), 22);
    }
    // Lets the requests before the held one through: one for FullPassPage, two for FullPassEnd,
    // none for IncrementalPassPage.
    if (row.heldRequest > 1)
        service.expect("GET", memos).times(row.heldRequest - 1).handle([this](const HttpRequest &request) {
            return listing(request);
        });
    ServiceExpectation held
        = service.expect("GET", memos).handle([this](const HttpRequest &request) { return listing(request); }).held();
    if (row.incremental)
        engine->sync(false);
    else
        makeEngine();
    ASSERT_TRUE(waitFor([&] { return held.calls() == 1; }));
    drain(Queue::Sync);
    ASSERT_EQ(engineLog.all().last(), QString::fromLatin1(row.lastPublished));
    const int published = int(engineLog.all().size());

    LogCapture log;
    const QString ended = QStringLiteral("Sync of memos ended: the local store was cleared since the pass began");
    // The store goes with the request still out. Checkpoints are kept through KeyValueStore, so
    // its memory is dropped too, or a remembered checkpoint could outlive the rows it speaks for.
    ASSERT_TRUE(Cache::sharedInstance().nuke().empty());
    KeyValueStore::sharedInstance().forgetMemory();
    held.release();
    // Ends on the log line or on any further action, so a page published by mistake fails the
    // checks below at once instead of after the deadline.
    ASSERT_TRUE(waitFor(
        [&] { return log.contains(ended, QStringLiteral("orvanta.system")) || engineLog.all().size() > published; }));
    drain(Queue::Sync);
    EXPECT_TRUE(storedMemos().isEmpty());
    // A checkpoint written now would cost more than the page: the next pass would start from it
    // against an empty store and skip the records before it.
    EXPECT_EQ(checkpoint(fullKey), std::nullopt);
    EXPECT_EQ(checkpoint(incrementalKey), std::nullopt);
    EXPECT_EQ(engineLog.all().size(), published) << "nothing of the page is published";
    EXPECT_FALSE(engine->isFullSyncing());
    const int asked = int(listings().size());

    // The next request finds no checkpoint and walks the whole collection.
    engine->sync(false);
    // In the incremental row the log still holds the completedFull of the first pass, so a second
    // one is awaited.
    ASSERT_TRUE(waitForEngine(QStringLiteral("completedFull"), row.incremental ? 2 : 1));
    drain(Queue::Sync);
    EXPECT_EQ(listings().at(asked), QStringLiteral("GET -,-"));
    QStringList all = idsOf(collection.all());
    all.sort();
    EXPECT_EQ(idsOf(storedMemos()), all);
}

// Five records make a full pass ask for a b c, then c d e, then e alone. Holding the second
// request drops a page with new records; holding the third drops the answer that would have
// completed the pass.
INSTANTIATE_TEST_SUITE_P(Passes, StoreGoneTest,
    ::testing::Values(StoreGoneCase { "FullPassPage", false, 2, "batch a b c" },
        StoreGoneCase { "FullPassEnd", false, 3, "batch d e" },
        StoreGoneCase { "IncrementalPassPage", true, 1, "incrementalSync" }),
    [](const ::testing::TestParamInfo<StoreGoneCase> &info) { return std::string(info.param.name); });

} // namespace
