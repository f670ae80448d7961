// Posting of log and telemetry records to the service double over loopback,
// one request at a time, on virtual time: order, back-off, offline records,
// an unreachable network and the bound on what waits.
#include "RemoteLogTest.h"

#include "support/LogCapture.h"
#include "support/RemoteLogCapture.h"
#include "support/Wait.h"

#include <atomic>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

const QString loggerPostingSystemCategory = QStringLiteral("orvanta.system");

class LogPosting : public RemoteLogTest { };

} // namespace

TEST_F(LogPosting, RecordsArePostedOnePerRequestInTheOrderOfTheCalls)
{
    ServiceExpectation first = service.expect("POST", logsPath).held();
    service.expect("POST", logsPath).times(2).reply(200, R"({"ignored": true})");
    service.expect("POST", telemetryPath).reply(204);
    RemoteLogCapture capture;

    log("one");
    ASSERT_TRUE(service.waitForRequests(1));
    log("two");
    log("three");
    Telemetry::instance().log("client.imap.sync.queued", 12, QStringLiteral("acc-1"));
    ASSERT_TRUE(service.waitForRequests(2)); // telemetry has a worker of its own

    // The second log record waits for the answer to the first.
    const WorkerState waiting = state(RecordPoster::logs());
    EXPECT_EQ(waiting.queued, 2);
    EXPECT_TRUE(waiting.running);
    first.release();
    ASSERT_TRUE(service.waitForRequests(4));
    ASSERT_TRUE(settled(RecordPoster::logs()));

    EXPECT_EQ(postedMessages(), QStringList({ "one", "two", "three" }));
    // Each body is the record as made, sent as JSON.
    std::vector<QJsonObject> bodies;
    for (const HttpRequest &request : service.requests()) {
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        if (request.path == logsPath)
            bodies.push_back(request.json.toObject());
        else
            EXPECT_EQ(request.json.toObject(), capture.telemetry().at(0));
    }
    EXPECT_EQ(bodies, capture.logs());
    const WorkerState idle = state(RecordPoster::logs());
    EXPECT_EQ(idle.queued, 0);
    EXPECT_FALSE(idle.running);
    EXPECT_EQ(idle.timeToRetry, 1);
}

// The poster is installed at load. A record made before that waits in the
// hand-off and is posted like any other, ahead of later records; sampling and
// this computer's fields are applied when the poster takes it.
TEST_F(LogPosting, RecordsMadeBeforeThePosterIsInstalledArePostedFirstAndAlike)
{
    service.expect("POST", logsPath).times(3).reply(200);
    RemoteLogCapture capture;
    RemoteRecordHandOff handOff; // a process start-up of its own

    handOff.hand({ RemoteRecordKind::Log, QJsonObject { { "level", "info" }, { "message", "early" } } });
    handOff.hand(
        { RemoteRecordKind::Log, QJsonObject { { "level", "info" }, { "message", "early, sampled out" } }, true });
    EXPECT_EQ(handOff.waitingCount(), 2);
    EXPECT_TRUE(capture.logs().empty());
    random->push(0); // the sampled record's draw: not nine

    ASSERT_TRUE(handOff.install(RecordPoster::sink()));
    EXPECT_EQ(handOff.waitingCount(), 0);
    handOff.hand({ RemoteRecordKind::Log, QJsonObject { { "level", "info" }, { "message", "late" } } });
    log("through the logger");
    ASSERT_TRUE(service.waitForRequests(3));
    ASSERT_TRUE(settled(RecordPoster::logs()));

    EXPECT_EQ(postedMessages(), QStringList({ "early", "late", "through the logger" }));
    const std::vector<QJsonObject> logs = capture.logs();
    ASSERT_EQ(logs.size(), 3u);
    for (const QJsonObject &record : logs) {
        EXPECT_EQ(record.value("os"), "osx");
        EXPECT_EQ(record.value("device"), "desktop");
        EXPECT_EQ(record.value("version"), 23);
        EXPECT_EQ(record.value("created"), "2024-06-01T09:00:00.000Z");
    }
    std::vector<QJsonObject> bodies;
    for (const HttpRequest &request : service.requests())
        bodies.push_back(request.json.toObject());
    EXPECT_EQ(bodies, logs);
    // A second sink is refused.
    ExpectLog refused(loggerPostingSystemCategory, "A second remote record sink was refused");
    EXPECT_FALSE(handOff.install(RecordPoster::sink()));
}

// Rejected records are lost; each failure doubles the ceiling up to 300
// seconds and waits a drawn whole number of seconds below it (here always the
// highest), and a success resets it and sends the next record at once.
TEST_F(LogPosting, FailuresBackOffUpToThreeHundredSecondsAndASuccessResets)
{
    ExpectLog failures(loggerPostingSystemCategory, "API Error");
    std::atomic<int> answered = 0;
    service.allow("POST", logsPath).handle([&](const HttpRequest &) {
        return HttpReply::empty(answered++ < 9 ? 500 : 200);
    });
    // Every record waits before the first is sent, so no new call wakes the
    // worker during a wait.
    goOffline();
    for (int i = 0; i < 11; ++i)
        log(QStringLiteral("m%1").arg(i));
    ASSERT_EQ(state(RecordPoster::logs()).queued, 11);
    monitor->report(ReachabilityStatus::reachableViaEthernetOrWiFi);
    log("m11");

    const double ceilings[] = { 2, 4, 8, 16, 32, 64, 128, 256, 300 };
    int requests = 1;
    for (double ceiling : ceilings) {
        SCOPED_TRACE(ceiling);
        ASSERT_TRUE(service.waitForRequests(requests));
        ASSERT_TRUE(settled(RecordPoster::logs()));
        const WorkerState waiting = state(RecordPoster::logs());
        EXPECT_EQ(waiting.timeToRetry, ceiling);
        EXPECT_FALSE(waiting.running);
        EXPECT_EQ(random->bounds().back(), quint32(ceiling));
        const auto wait = std::chrono::seconds(qint64(ceiling) - 1);
        ASSERT_EQ(clock->nextDueIn(), std::optional<Duration>(wait));
        clock->advance(wait - 1ms);
        ASSERT_TRUE(drain(Queue::Analytics));
        EXPECT_EQ(service.requestCount(), requests); // not a moment early
        clock->advance(1ms);
        ++requests;
    }
    // The tenth request succeeds: the rest follow without any wait.
    ASSERT_TRUE(service.waitForRequests(12));
    EXPECT_EQ(
        postedMessages(), QStringList({ "m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10", "m11" }));
    const WorkerState idle = state(RecordPoster::logs());
    EXPECT_EQ(idle.timeToRetry, 1);
    EXPECT_EQ(idle.queued, 0);
    EXPECT_EQ(clock->pendingCount(), 0);
}

// A record that timed out (offline) is kept and goes behind the records
// queued meanwhile; its creation time stays that of the call.
TEST_F(LogPosting, AnOfflineRecordIsSentAgainAfterTheOnesQueuedMeanwhile)
{
    ExpectLog offline(loggerPostingSystemCategory, "API Error");
    service.expect("POST", logsPath).held(); // never answered: the client times out
    service.expect("POST", logsPath).times(3).reply(200);
    RemoteLogCapture capture;

    log("slow");
    ASSERT_TRUE(service.waitForRequests(1));
    // The client's note of its upload is posted to the worker's thread before
    // the bytes leave; taken after the clock moves, it would be stamped ten
    // seconds late and put the idle time-out past this test's 35 seconds.
    ASSERT_TRUE(drain(Queue::Analytics));
    clock->advance(10.0);
    log("second");
    log("third");
    clock->advance(25.0); // the first request is idle for 35 seconds
    ASSERT_TRUE(waitFor([&] { return state(RecordPoster::logs()).timeToRetry == 2; }));
    EXPECT_EQ(state(RecordPoster::logs()).queued, 3);

    clock->advance(1.0); // the drawn wait below a ceiling of 2
    ASSERT_TRUE(service.waitForRequests(4));
    EXPECT_EQ(postedMessages(), QStringList({ "slow", "second", "third", "slow" }));
    const std::vector<HttpRequest> requests = service.requests();
    EXPECT_EQ(requests[3].json.toObject(), capture.logs().at(0));
    EXPECT_EQ(requests[3].json.toObject().value("created"), "2024-06-01T09:00:00.000Z");
}

TEST_F(LogPosting, AnUnreachableNetworkQueuesWithoutTimersUntilTheNextCall)
{
    service.expect("POST", logsPath).times(4).reply(200);
    goOffline();

    log("a");
    clock->advance(60.0);
    log("b");
    log("c");
    const WorkerState idle = state(RecordPoster::logs());
    EXPECT_EQ(idle.queued, 3);
    EXPECT_FALSE(idle.running);
    EXPECT_EQ(clock->pendingCount(), 0);
    EXPECT_EQ(service.requestCount(), 0);

    // The network's return alone wakes nothing; the next call sends them all.
    monitor->report(ReachabilityStatus::reachableViaCellular);
    EXPECT_EQ(state(RecordPoster::logs()).queued, 3);
    log("d");
    ASSERT_TRUE(service.waitForRequests(4));
    EXPECT_EQ(postedMessages(), QStringList({ "a", "b", "c", "d" }));
    EXPECT_EQ(service.requests()[0].json.toObject().value("created"), "2024-06-01T09:00:00.000Z");
}

TEST_F(LogPosting, StoppingTrackingStillSendsWhatWasQueued)
{
    ServiceExpectation first = service.expect("POST", logsPath).held();
    service.expect("POST", logsPath).reply(200);
    log("in flight");
    ASSERT_TRUE(service.waitForRequests(1));
    log("queued before");
    Logger::stopTracking();
    log("after");
    first.release();
    ASSERT_TRUE(service.waitForRequests(2));
    EXPECT_EQ(postedMessages(), QStringList({ "in flight", "queued before" }));
    EXPECT_EQ(state(RecordPoster::logs()).queued, 0);
}

// While nothing can be sent, each kind keeps its newest 1,000 records; the
// next log record sent says how many of each were dropped, and only it.
TEST_F(LogPosting, OfflineRecordsAreBoundedAndTheDropsAreReportedOnce)
{
    goOffline();
    const int logs = RecordPoster::maxQueued + 3;
    for (int i = 0; i < logs; ++i)
        log(QStringLiteral("m%1").arg(i));
    for (int i = 0; i < RecordPoster::maxQueued + 2; ++i)
        Telemetry::instance().log("client.gmail.sync.queued", i);
    EXPECT_EQ(state(RecordPoster::logs()).queued, RecordPoster::maxQueued);
    EXPECT_EQ(state(RecordPoster::telemetry()).queued, RecordPoster::maxQueued);

    service.expect("POST", logsPath).times(RecordPoster::maxQueued).reply(200);
    monitor->report(ReachabilityStatus::reachableViaEthernetOrWiFi);
    log("back"); // drops m3 to make room
    ASSERT_TRUE(service.waitForRequests(RecordPoster::maxQueued, 60s));

    const std::vector<HttpRequest> requests = service.requests();
    const QJsonObject first = requests.front().json.toObject();
    EXPECT_EQ(first.value("message"), "m4");
    EXPECT_EQ(first.value("properties").toObject(),
        QJsonObject({ { "droppedLogRecords", 4 }, { "droppedTelemetryRecords", 2 } }));
    EXPECT_FALSE(requests[1].json.toObject().contains("properties"));
    EXPECT_EQ(requests.back().json.toObject().value("message"), "back");
    for (const HttpRequest &request : requests)
        EXPECT_EQ(request.path, logsPath);
    EXPECT_EQ(state(RecordPoster::logs()).queued, 0);
}
