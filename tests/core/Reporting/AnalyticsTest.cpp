// Usage events posted to the service double one at a time on virtual time:
// bodies, order, offline events, refusals, an unreachable network and the
// hand-off to the application.
#include "RemoteLogTest.h"

#include "Base/Network/API.h"
#include "Reporting/Analytics.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/Wait.h"

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

const QString analyticsSystemCategory = QStringLiteral("orvanta.system");
constexpr const char *trackPath = "/service/v1/analytics/track";

class AnalyticsTest : public RemoteLogTest {
protected:
    void SetUp() override
    {
        RemoteLogTest::SetUp();
        analytics = std::make_shared<Analytics>(API::create(), network.get());
    }

    QStringList postedNames() const
    {
        QStringList names;
        for (const HttpRequest &request : service.requests()) {
            if (request.path == QLatin1String(trackPath))
                names << request.json.toObject().value("name").toString();
        }
        return names;
    }

    struct Seen {
        std::size_t pending;
        bool running;
        double timeToRetry;
    };
    Seen seen()
    {
        Seen result {};
        drain(Queue::Analytics);
        Queue(Queue::Analytics).queue().sync([&] {
            result = { analytics->pendingCount(), analytics->isRunning(), analytics->timeToRetry() };
        });
        return result;
    }

    std::shared_ptr<Analytics> analytics;
};

TEST_F(AnalyticsTest, EventsArePostedOneAtATimeInOrderWithTheirBodies)
{
    ServiceExpectation first = service.expect("POST", trackPath).held();
    service.expect("POST", trackPath).times(2).reply(200);

    analytics->track(QStringLiteral("Custom Thing"));
    ASSERT_TRUE(service.waitForRequests(1));
    analytics->track(AnalyticsEvent::ThreadRead, QVariantMap { { "count", 3 }, { "label", "inbox" } });
    analytics->track(AnalyticsEvent::AutoBCC);
    // The second waits for the answer to the first.
    EXPECT_EQ(seen().pending, 2u);
    EXPECT_EQ(service.requestCount(), 1);
    first.release();
    ASSERT_TRUE(service.waitForRequests(3));

    const std::vector<HttpRequest> requests = service.requests();
    EXPECT_EQ(requests[0].json.toObject(),
        QJsonObject({ { "name", "Custom Thing" }, { "os", "osx" }, { "device", "desktop" } }));
    EXPECT_EQ(requests[1].json.toObject(),
        QJsonObject({ { "name", "Thread Read" }, { "os", "osx" }, { "device", "desktop" },
            { "properties", QJsonObject { { "count", 3 }, { "label", "inbox" } } } }));
    EXPECT_EQ(postedNames(), QStringList({ "Custom Thing", "Thread Read", "autoBcc" }));
    // The double has seen the last request before its answer reaches the
    // client, so the queue is idle only once that answer is in.
    ASSERT_TRUE(waitFor([&] { return !seen().running; }));
    const Seen idle = seen();
    EXPECT_EQ(idle.pending, 0u);
    EXPECT_EQ(idle.timeToRetry, 1);
}

// Four events reach the application's own reporter as well, on the caller's
// thread, with their properties named in words ("threadCount" becomes
// "Thread Count") and a true flag as the text "true".
TEST_F(AnalyticsTest, FourEventsAreHandedToTheApplication)
{
    service.allow("POST", trackPath).reply(200);
    const struct {
        AnalyticsEvent event;
        bool handed;
    } cases[] = {
        { AnalyticsEvent::MessageSent, true },
        { AnalyticsEvent::ThreadOperation, true },
        { AnalyticsEvent::ThreadRead, true },
        { AnalyticsEvent::ShareMessage, true },
        { AnalyticsEvent::ThreadUnread, false },
        { AnalyticsEvent::DraftCreated, false },
        { AnalyticsEvent::LoggedOut, false },
    };
    const QVariantMap properties { { "threadCount", 3 }, { "isStarred", true }, { "fromInbox", false },
        { "label", "inbox" } };
    const QVariantMap reported { { "Thread Count", 3 }, { "Is Starred", "true" }, { "From Inbox", false },
        { "Label", "inbox" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.event).toStdString());
        const std::size_t before = configuration->trackedEvents().size();
        analytics->track(c.event, properties);
        const std::vector<TrackedEvent> handed = configuration->trackedEvents();
        ASSERT_EQ(handed.size(), before + (c.handed ? 1 : 0));
        if (c.handed) {
            EXPECT_EQ(handed.back(), (TrackedEvent { c.event, reported }));
        }
    }
    ASSERT_TRUE(service.waitForRequests(int(std::size(cases))));
    // The service still gets the properties as they were given.
    for (const HttpRequest &request : service.requests()) {
        if (request.path == QLatin1String(trackPath)) {
            EXPECT_EQ(request.json.toObject().value("properties").toObject(), QJsonObject::fromVariantMap(properties));
        }
    }
}

// Stopping is for the rest of the process; this test runs in its own.
TEST_F(AnalyticsTest, StoppedTrackingPostsNothingButStillHandsOff)
{
    Analytics::stopTracking();
    EXPECT_FALSE(Analytics::enabled());

    analytics->track(QStringLiteral("Anything"));
    analytics->track(AnalyticsEvent::MessageSent);
    analytics->track(AnalyticsEvent::DraftCreated);

    EXPECT_EQ(seen().pending, 0u);
    EXPECT_EQ(service.requestCount(), 0);
    // Without properties the application gets none.
    const std::vector<TrackedEvent> handed { { AnalyticsEvent::MessageSent, std::nullopt } };
    EXPECT_EQ(configuration->trackedEvents(), handed);
}

// A refused event is dropped; each failure doubles the ceiling up to 300
// seconds (here the drawn wait is always the highest) and a success resets it.
TEST_F(AnalyticsTest, RefusedEventsAreDroppedAndTheWorkerBacksOff)
{
    ExpectLog failures(analyticsSystemCategory, "API Error");
    std::atomic<int> answered = 0;
    service.allow("POST", trackPath).handle([&](const HttpRequest &) {
        return HttpReply::empty(answered++ < 10 ? 400 : 200);
    });
    for (int i = 0; i < 11; ++i)
        analytics->track(QStringLiteral("e%1").arg(i));

    const double ceilings[] = { 2, 4, 8, 16, 32, 64, 128, 256, 300, 300 };
    int requests = 1;
    for (double ceiling : ceilings) {
        SCOPED_TRACE(ceiling);
        ASSERT_TRUE(service.waitForRequests(requests));
        // The refusal is taken in on the analytics queue a moment after the
        // double answered it: until then the post still runs.
        ASSERT_TRUE(waitFor([&] {
            const Seen waiting = seen();
            return !waiting.running && waiting.timeToRetry == ceiling;
        }));
        const auto wait = std::chrono::seconds(qint64(ceiling) - 1);
        ASSERT_EQ(clock->nextDueIn(), std::optional<Duration>(wait));
        clock->advance(wait - 1ms);
        ASSERT_TRUE(drain(Queue::Analytics));
        EXPECT_EQ(service.requestCount(), requests); // not a moment early
        clock->advance(1ms);
        ++requests;
    }
    ASSERT_TRUE(service.waitForRequests(11));
    // The accepted post resets the back-off.
    EXPECT_TRUE(waitFor([&] { return seen().timeToRetry == 1; }));
    // Every event was sent once: the refused ones are not sent again.
    EXPECT_EQ(postedNames(), QStringList({ "e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8", "e9", "e10" }));
}

// The sign-out's event waits for nothing queued and is waited for: the
// stream ends only once the service has answered, a refusal included.
TEST_F(AnalyticsTest, ADeliveredEventEndsOnceAnsweredRefusedOrNot)
{
    ServiceExpectation accepted = service.expect("POST", trackPath).held();
    service.expect("POST", trackPath).reply(401);
    // An event of the queue's, held at the service, does not hold it up.
    analytics->track(QStringLiteral("Queued"));
    ASSERT_TRUE(service.waitForRequests(1));

    Outcome<Empty> delivered;
    {
        ExpectLog refused(analyticsSystemCategory, "API Error");
        delivered.subscribe(analytics->deliver(AnalyticsEvent::LoggedOut));
        ASSERT_TRUE(delivered.waitForEnd());
    }
    EXPECT_TRUE(delivered.completed());
    EXPECT_EQ(postedNames(), QStringList({ "Queued", "User Logged Out" }));
    // Nothing was left for the worker to send again.
    accepted.release();
    ASSERT_TRUE(waitFor([&] { return !seen().running; }));
    EXPECT_EQ(seen().pending, 0u);
    EXPECT_EQ(service.requestCount(), 2);
}

// While idle after a failure, a new event starts the next post at once.
TEST_F(AnalyticsTest, ANewEventAfterAFailureDoesNotWaitForTheBackOff)
{
    ExpectLog failure(analyticsSystemCategory, "API Error");
    service.expect("POST", trackPath).reply(500);
    service.expect("POST", trackPath).reply(200);

    analytics->track(QStringLiteral("refused"));
    ASSERT_TRUE(service.waitForRequests(1));
    ASSERT_TRUE(waitFor([&] {
        const Seen waiting = seen();
        return !waiting.running && waiting.timeToRetry == 2;
    }));
    analytics->track(QStringLiteral("next"));
    ASSERT_TRUE(service.waitForRequests(2));

    EXPECT_EQ(postedNames(), QStringList({ "refused", "next" }));
    EXPECT_TRUE(waitFor([&] { return seen().timeToRetry == 1; }));
}

// An event whose post timed out (offline) goes behind the events tracked
// meanwhile.
TEST_F(AnalyticsTest, AnOfflineEventIsSentAgainAfterTheOnesTrackedMeanwhile)
{
    ExpectLog offline(analyticsSystemCategory, "API Error");
    service.expect("POST", trackPath).held(); // never answered: the client times out
    service.expect("POST", trackPath).times(3).reply(200);

    analytics->track(QStringLiteral("slow"));
    ASSERT_TRUE(service.waitForRequests(1));
    // The client's note of its upload is posted to the worker's thread before
    // the bytes leave; taken after the clock moves, it would be stamped late
    // and put the idle time-out past this test's 35 seconds.
    ASSERT_TRUE(drain(Queue::Analytics));
    analytics->track(QStringLiteral("second"));
    analytics->track(QStringLiteral("third"));
    clock->advance(35.0);
    ASSERT_TRUE(waitFor([&] { return seen().timeToRetry == 2; }));
    EXPECT_EQ(seen().pending, 3u);

    clock->advance(1.0); // the drawn wait below a ceiling of 2
    ASSERT_TRUE(service.waitForRequests(4));
    EXPECT_EQ(postedNames(), QStringList({ "slow", "second", "third", "slow" }));
}

// Unreachable: nothing is sent and nothing is scheduled; the first event
// after the network returns sends everything in order.
TEST_F(AnalyticsTest, AnUnreachableNetworkHoldsEventsUntilTheNextTrack)
{
    service.expect("POST", trackPath).times(3).reply(200);
    goOffline();

    analytics->track(QStringLiteral("a"));
    analytics->track(QStringLiteral("b"));
    const Seen held = seen();
    EXPECT_EQ(held.pending, 2u);
    EXPECT_FALSE(held.running);
    EXPECT_EQ(clock->pendingCount(), 0);
    EXPECT_EQ(service.requestCount(), 0);

    monitor->report(ReachabilityStatus::reachableViaEthernetOrWiFi);
    ASSERT_TRUE(network->networkReachable());
    analytics->track(QStringLiteral("c"));
    ASSERT_TRUE(service.waitForRequests(3));
    EXPECT_EQ(postedNames(), QStringList({ "a", "b", "c" }));
}

} // namespace
