// The reachability store: the monitor's reports and the probe of the
// service, on virtual time against the service double.
#include "Base/Network/NetworkStore.h"
#include "Base/Dispatch/Queue.h"
#include "Base/Network/MachineReachability.h"
#include "Base/Network/SystemReachabilityMonitor.h"

#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

using Status = ReachabilityStatus;
// Checks how NetworkStore settles on "reachable" from two sources: what a monitor reports and how
// a ping probe of the service ends. The fixture builds a store over a scripted monitor, the
// service double answers, refuses or holds the ping, and the clock moves only when a test advances
// it. A recorder subscribed to the store turns its actions into text, which the tests compare with
// the changes they expect. The tests without the fixture look at the mapping from Qt's values and
// at the store shared by the process.
const QString networkStoreSystemCategory = QStringLiteral("orvanta.system");

// Stands in for the operating system: the test says what it reports.
class ScriptedMonitor final : public ReachabilityMonitor {
public:
    // The initial status is readable at once, without a report, so a store can take its starting
    // view from it.
    explicit ScriptedMonitor(Status initial)
        : m_status(initial)
    {
    }

    Status status() const override { return m_status; }
    void setStatusCallback(std::function<void(Status)> callback) override { m_callback = std::move(callback); }
    void startListening() override { m_listening = true; }

    // A report, delivered as the system's would be: on the main thread.
    void report(Status status)
    {
        // The new status is stored before the callback runs, so a receiver that asks status() from
        // inside the callback already gets the reported value.
        m_status = status;
        // Before startListening(), or with no callback set, a report only changes the status and
        // nobody is told.
        if (m_listening && m_callback)
            m_callback(status);
    }
    // The status changes without a report reaching the store (yet).
    void changeQuietly(Status status) { m_status = status; }

private:
    // Atomic because the status may be read on one thread while the test writes it on another; the
    // callback and the listening flag have no such protection.
    std::atomic<Status> m_status;
    std::function<void(Status)> m_callback;
    bool m_listening = false;
};

// What a store published, as text: "reachable:true", "poor:false".
class Published {
public:
    explicit Published(NetworkStore &store)
    {
        // The callback captures this, so a recorder must stay where it was built for as long as
        // the subscription lives.
        m_subscription = store.subscribe([this](const NetworkStoreAction &action) {
            std::lock_guard lock(m_mutex);
            // A networkReachable action with the value false becomes "reachable:false"; an action
            // of another kind is written as "poor".
            m_events << QStringLiteral("%1:%2")
                            .arg(action.kind == NetworkStoreAction::Kind::networkReachable ? "reachable" : "poor")
                            .arg(action.value ? "true" : "false");
        });
    }
    // Ends the subscription while the mutex and the list still exist, because the callback writes
    // to both.
    ~Published() { m_subscription.dispose(); }

    QStringList events() const
    {
        // Actions can arrive on a queue's thread while the test reads, so the list is copied out
        // under the lock.
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
    Disposable m_subscription;
};

class Reachability : public testing::Test {
protected:
    // Runs before each test body, so the double's environment is exported before a store is made.
    void SetUp() override { service.exportEnvironment(); }

    // A store over a scripted monitor in the given state (none: no monitor).
    std::unique_ptr<NetworkStore> makeStore(std::optional<Status> initial)
    {
        std::unique_ptr<ScriptedMonitor> scripted;
        if (initial)
            scripted = std::make_unique<ScriptedMonitor>(*initial);
        // The pointer is taken before the monitor moves into the store, which holds it from then
        // on. It is null for a store without a monitor, and each call replaces it, so use it only
        // while the latest store lives.
        monitor = scripted.get();
        return std::make_unique<NetworkStore>(std::move(scripted));
    }

    // Runs one probe to its end (or until time makes it end).
    void probe(NetworkStore &store, int requestsBefore)
    {
        // The double counts requests over its whole life, so the caller passes the number seen so
        // far: 0 for a first probe, 1 for a second. This returns when the request has arrived,
        // which can be before its answer is handled, so callers wait for the effect themselves.
        store.checkConnectivity();
        ASSERT_TRUE(service.waitForRequests(requestsBefore + 1));
    }

    // Members are built in this order, so the virtual clock is installed before the configuration
    // and the double exist.
    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    ScriptedMonitor *monitor = nullptr;
};

} // namespace

// Only notReachable counts as "no", and an action is published only when the yes or no flips. In
// "lost and found again" four reports give two actions: notReachable publishes false, its repeat
// nothing, unknown publishes true, and cellular nothing more.
TEST_F(Reachability, StartsWithTheMonitorsViewAndPublishesOnlyChanges)
{
    struct Case {
        const char *name;
        std::optional<Status> initial;
        bool reachableAtStart;
        std::vector<Status> reports;
        QStringList published;
        bool reachableAtEnd;
    };
    const Case cases[] = {
        { "not reachable at start", Status::notReachable, false, {}, {}, false },
        { "unknown counts as reachable", Status::unknown, true, {}, {}, true },
        { "same reachability twice", Status::reachableViaEthernetOrWiFi, true,
            { Status::reachableViaCellular, Status::reachableViaEthernetOrWiFi }, {}, true },
        { "lost and found again", Status::reachableViaEthernetOrWiFi, true,
            { Status::notReachable, Status::notReachable, Status::unknown, Status::reachableViaCellular },
            { "reachable:false", "reachable:true" }, true },
        { "found after starting without", Status::notReachable, false, { Status::reachableViaEthernetOrWiFi },
            { "reachable:true" }, true },
        { "no monitor", std::nullopt, true, {}, {}, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore(c.initial);
        Published published(*store);
        EXPECT_EQ(store->networkReachable(), c.reachableAtStart);
        EXPECT_EQ(store->reachability() != nullptr, c.initial.has_value());
        // Each report calls the store on this thread, so the actions are compared right after the
        // loop without waiting. The case without a monitor has no reports, so the null pointer is
        // not used.
        for (Status status : c.reports)
            monitor->report(status);
        EXPECT_EQ(published.events(), c.published);
        EXPECT_EQ(store->networkReachable(), c.reachableAtEnd);
    }
}

TEST_F(Reachability, ASuccessfulProbeDeclaresTheServiceReachableOnce)
{
    // Both probes get a 200, so the second one shows that a repeated success publishes nothing.
    service.expect("GET", "/service/v1/ping").reply(200, R"({"status":"ok"})").times(2);
    auto store = makeStore(Status::notReachable);
    Published published(*store);

    probe(*store, 0);
    // The first success has to be seen before the second probe starts, otherwise the two could
    // overlap and the single action would prove less.
    EXPECT_TRUE(waitFor([&] { return store->networkReachable(); }));
    probe(*store, 1);
    // The probe's time-out is withdrawn only once its answer has been handled.
    ASSERT_TRUE(waitFor([&] { return clock.pendingCount() == 0; }));
    EXPECT_EQ(published.events(), QStringList { "reachable:true" });
    EXPECT_TRUE(store->networkReachable());
}

TEST_F(Reachability, AFailedProbeFallsBackToTheMonitor)
{
    struct Case {
        const char *name;
        std::optional<Status> monitorAfter; // none: no monitor
        QStringList published;
        bool reachable;
    };
    const Case cases[] = {
        { "monitor says not reachable", Status::notReachable, { "reachable:false" }, false },
        { "monitor says reachable", Status::reachableViaEthernetOrWiFi, {}, true },
        { "monitor unsure", Status::unknown, {}, true },
        { "no monitor", std::nullopt, {}, true },
    };
    service.allow("GET", "/service/v1/ping").reply(503);
    ExpectLog logged(networkStoreSystemCategory, QStringLiteral("Status Code: 503"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With a monitor the store starts out reachable, and the monitor then changes without
        // reporting. A "reachable:false" can therefore come only from the failed probe asking the
        // monitor again.
        auto store = makeStore(c.monitorAfter ? std::optional(Status::reachableViaEthernetOrWiFi) : std::nullopt);
        if (c.monitorAfter)
            monitor->changeQuietly(*c.monitorAfter);
        Published published(*store);
        // Requests and matched log lines both add up over the cases, one of each per probe. In the
        // third case the count is 2, so the wait below ends at the third log line and not at one
        // left from an earlier case.
        const int before = service.requestCount();
        probe(*store, before);
        // The probe's time-out is withdrawn only once its answer has been handled.
        ASSERT_TRUE(waitFor([&] { return logged.matched() > before && clock.pendingCount() == 0; }));
        EXPECT_EQ(published.events(), c.published);
        EXPECT_EQ(store->networkReachable(), c.reachable);
    }
}

TEST_F(Reachability, AProbeThatHangsEndsAfterFiveSeconds)
{
    service.allow("GET", "/service/v1/ping").held();
    struct Case {
        const char *name;
        Status monitorAfter;
        QStringList published;
    };
    const Case cases[] = {
        { "monitor says reachable", Status::reachableViaEthernetOrWiFi, {} },
        { "monitor says not reachable", Status::notReachable, { "reachable:false" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto store = makeStore(Status::reachableViaEthernetOrWiFi);
        monitor->changeQuietly(c.monitorAfter);
        Published published(*store);
        // Abandoned requests also add up over the cases, so each case compares with the count it
        // started from.
        const int abandoned = service.abandonedCount();
        probe(*store, service.requestCount());

        // A moment before its time-out the probe still waits, due exactly then.
        clock.advance(NetworkStore::probeTimeout - 1ms);
        // One millisecond left after advancing by the time-out less one millisecond shows that the
        // timer was set for the full time-out when the probe began.
        EXPECT_EQ(clock.nextDueIn(), std::optional<Duration>(1ms));
        EXPECT_EQ(service.abandonedCount(), abandoned);
        EXPECT_TRUE(published.events().isEmpty());

        clock.advance(1ms);
        // The probe gave up: its request is cancelled, long before the
        // client's own time-out.
        EXPECT_TRUE(waitFor([&] { return service.abandonedCount() == abandoned + 1; }));
        EXPECT_EQ(published.events(), c.published);
    }
}

TEST_F(Reachability, PoorConnectionReportsPassThroughAndLeaveTheFlagAlone)
{
    auto store = makeStore(Status::reachableViaEthernetOrWiFi);
    Published published(*store);
    // The actions are emitted on the mail sync queue, and the block refers to locals of this test,
    // so the queue has to be drained before they are read or go out of scope.
    Queue(Queue::MailSync).queue().async([&] {
        store->emit(NetworkStoreAction::poorConnection(true));
        store->emit(NetworkStoreAction::poorConnection(false));
    });
    ASSERT_TRUE(drain(Queue::MailSync));
    EXPECT_EQ(published.events(), QStringList({ "poor:true", "poor:false" }));
    EXPECT_TRUE(store->networkReachable());
}

TEST(SystemReachability, MapsQtsViewOntoTheMonitorsStatuses)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    struct Case {
        R reachability;
        M medium;
        Status expected;
    };
    // Disconnected and Unknown decide the status whatever the medium is. For the other values only
    // Cellular gives the cellular status, so Online over an unknown medium counts as Ethernet or
    // WiFi.
    const Case cases[] = {
        { R::Disconnected, M::Ethernet, Status::notReachable },
        { R::Unknown, M::WiFi, Status::unknown },
        { R::Local, M::Ethernet, Status::reachableViaEthernetOrWiFi },
        { R::Site, M::WiFi, Status::reachableViaEthernetOrWiFi },
        { R::Online, M::Unknown, Status::reachableViaEthernetOrWiFi },
        { R::Online, M::Cellular, Status::reachableViaCellular },
        { R::Disconnected, M::Cellular, Status::notReachable },
    };
    for (const Case &c : cases) {
        // Packs both enum values into one number for the failure message: Online (4) over Cellular
        // (2) shows as 42.
        SCOPED_TRACE(int(c.reachability) * 10 + int(c.medium));
        EXPECT_EQ(SystemReachabilityMonitor::statusOf(c.reachability, c.medium), c.expected);
    }
}

TEST(SystemReachability, TheSharedStoreWatchesWhatQtReports)
{
    NetworkStore &store = NetworkStore::sharedInstance();
    EXPECT_EQ(&store, &NetworkStore::sharedInstance());
    // Asked after the shared store was obtained, because Qt returns null here for as long as no
    // backend is loaded.
    const QNetworkInformation *information = QNetworkInformation::instance();
    if (!information) {
        // No backend on this machine: the probe alone decides.
        EXPECT_EQ(store.reachability(), nullptr);
        EXPECT_TRUE(store.networkReachable());
        return;
    }
    ASSERT_NE(store.reachability(), nullptr);
    const Status status
        = SystemReachabilityMonitor::statusOf(information->reachability(), information->transportMedium());
    EXPECT_EQ(store.reachability()->status(), status);
    EXPECT_EQ(store.networkReachable(), status != Status::notReachable);
}

TEST(SystemReachability, TheMachinesReachabilityIsTheSharedStoresView)
{
    // The tests' main puts in "unknown"; the system's source is put back here.
    const ReachabilitySource pinned = replaceReachabilitySource({});
    // Each replacement returns the source it displaced, so an empty result here confirms that the
    // call above really removed the pinned one.
    EXPECT_FALSE(replaceReachabilitySource({}));
    const ReachabilityMonitor *monitor = NetworkStore::sharedInstance().reachability();
    EXPECT_EQ(machineReachability(), monitor ? monitor->status() : Status::unknown);
    // Tests that run later in this process count on the pinned "unknown", so it has to go back in.
    replaceReachabilitySource(pinned);
    EXPECT_EQ(machineReachability(), Status::unknown);
}
