// The realtime client against the service double's websocket endpoint, on
// virtual time: connecting with the session token, pings, reconnect delays,
// decoding on the wire and following the user session.
#include "Base/Network/Session.h"
#include "Base/Network/SessionToken.h"
#include "Base/Network/StagingMode.h"
#include "Base/RealTime/RealTime.h"
#include "KeyValue/KeyValueStore.h"
#include "User/User.h"
#include "support/LogCapture.h"
#include "support/ScriptedRandom.h"
#include "support/ScriptedReachabilityMonitor.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

using Case = RealTimeEvent::Case;

const QString systemCategory = QStringLiteral("orvanta.system");
const QString attemptLine = QStringLiteral("REALTIME - ATTEMPTING CONNECT");

class RealTimeConnectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        clock = &VirtualClock::install();
        random = &ScriptedRandom::install(ScriptedRandom::Fallback::Lowest);
        service.exportEnvironment();
        TestCoreConfiguration::configure();
    }

    // A client whose monitor starts with status; the first status is handled
    // on the main thread's next turn.
    std::unique_ptr<RealTime> makeClient(ReachabilityStatus status = ReachabilityStatus::unknown)
    {
        auto scripted = std::make_unique<ScriptedReachabilityMonitor>(status);
        monitor = scripted.get();
        return RealTime::create(std::move(scripted));
    }

    static void storeToken(const QString &token) { ASSERT_TRUE(SessionToken::save(token)); }
    static void forgetToken() { SessionToken::remove(); }
    static void announceUser() { Session::instance().announceUserLoaded(std::make_shared<User>(QJsonObject())); }

    // Connects client with the stored token and waits until it is up.
    void connectNow(RealTime &client, int expectedConnections = 1)
    {
        client.connect();
        ASSERT_TRUE(service.realtime().waitForConnections(expectedConnections));
        ASSERT_TRUE(waitFor([&] { return client.isConnected(); }));
    }

    // Waits for the client to handle its close number `errors` (counted since
    // its last connect).
    static bool waitForCloses(const RealTime &client, int errors)
    {
        return waitFor([&] { return client.errors() == errors && !client.isConnecting(); });
    }

    static int attempts(const LogCapture &log)
    {
        int count = 0;
        for (const LogRecord &record : log.inCategory(systemCategory))
            count += record.message.contains(attemptLine) ? 1 : 0;
        return count;
    }

    ServiceDouble service;
    VirtualClock *clock = nullptr;
    ScriptedRandom *random = nullptr;
    ScriptedReachabilityMonitor *monitor = nullptr;
};

TEST_F(RealTimeConnectionTest, ConnectsWithTheTokenEncodedAndNeverLogsIt)
{
    // Characters that would end the query item or add one if sent as they are.
    const QString token = QStringLiteral("a+b/c&token=evil d%41#x");
    storeToken(token);
    LogCapture log;
    const auto client = makeClient(ReachabilityStatus::reachableViaEthernetOrWiFi);

    ASSERT_TRUE(service.realtime().waitForConnections(1));
    ASSERT_TRUE(waitFor([&] { return client->isConnected(); }));
    const RealtimeConnection connection = service.realtime().connections().front();
    EXPECT_EQ(connection.token(), token);
    EXPECT_EQ(QUrlQuery(connection.url).queryItems().size(), 1);
    EXPECT_EQ(connection.url.path(), QStringLiteral("/realtime/v1/realtime/websocket"));
    EXPECT_FALSE(connection.staging);
    EXPECT_FALSE(client->isConnecting());
    EXPECT_EQ(client->errors(), 0);

    EXPECT_TRUE(log.contains(attemptLine, systemCategory));
    EXPECT_TRUE(log.contains(QStringLiteral("REALTIME - CONNECTED"), systemCategory));
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(token));
    EXPECT_FALSE(log.anyContains(token));
    EXPECT_FALSE(log.anyContains(encoded));
    EXPECT_FALSE(log.anyContains(QStringLiteral("websocket?token")));
}

TEST_F(RealTimeConnectionTest, TheStagingFlagAtFirstUseChoosesTheBaseForGood)
{
    IsStagingMode = true;
    storeToken(QStringLiteral("tok"));
    const auto client = makeClient();
    ASSERT_NO_FATAL_FAILURE(connectNow(*client));
    EXPECT_TRUE(service.realtime().connections().front().staging);

    IsStagingMode = false;
    storeToken(QStringLiteral("other"));
    announceUser(); // a new socket for the new token, on the same base
    ASSERT_TRUE(service.realtime().waitForConnections(2));
    EXPECT_TRUE(service.realtime().connections().back().staging);
    EXPECT_EQ(service.realtime().connections().back().token(), QStringLiteral("other"));
}

TEST_F(RealTimeConnectionTest, ConnectsOnlyWhenReachableAndATokenIsStored)
{
    LogCapture log;
    const auto client = makeClient(ReachabilityStatus::reachableViaEthernetOrWiFi);
    // Reachable but signed out: the attempt ends after its log line.
    ASSERT_TRUE(waitFor([&] { return attempts(log) == 1; }));
    EXPECT_EQ(client->socket(), nullptr);

    storeToken(QString());
    monitor->report(ReachabilityStatus::reachableViaEthernetOrWiFi);
    EXPECT_EQ(attempts(log), 2);
    EXPECT_EQ(client->socket(), nullptr);

    storeToken(QStringLiteral("tok"));
    monitor->report(ReachabilityStatus::notReachable);
    monitor->report(ReachabilityStatus::unknown);
    EXPECT_EQ(attempts(log), 2);
    EXPECT_EQ(client->socket(), nullptr);

    monitor->report(ReachabilityStatus::reachableViaCellular);
    ASSERT_TRUE(service.realtime().waitForConnections(1));
    EXPECT_EQ(service.realtime().connections().front().token(), QStringLiteral("tok"));

    // Losing the network closes nothing.
    ASSERT_TRUE(waitFor([&] { return client->isConnected(); }));
    monitor->report(ReachabilityStatus::notReachable);
    EXPECT_TRUE(client->isConnected());
}

TEST_F(RealTimeConnectionTest, NoticesReachSubscribersAndOtherMessagesAreDropped)
{
    storeToken(QStringLiteral("tok"));
    const auto client = makeClient();
    std::vector<RealTimeEvent> events;
    const Disposable subscription = client->subscribeNext([&](const RealTimeEvent &event) {
        EXPECT_TRUE(isMainThread());
        events.push_back(event);
    });
    ASSERT_NO_FATAL_FAILURE(connectNow(*client));
    LogCapture log;

    RealtimeDouble &realtime = service.realtime();
    const QString secret = QStringLiteral("payload-only-marker");
    realtime.pushBinary("not json " + secret.toUtf8());
    realtime.pushBinary(R"(["HistoryUpdated"])");
    realtime.push(QStringLiteral("historyupdated"), QJsonObject { { "team", secret } });
    realtime.push(QStringLiteral("Unknown"), QJsonObject { { "team", secret } });
    realtime.push(QStringLiteral("Notification"), secret);
    realtime.pushText(R"({"name":"MeUpdated"})");
    realtime.push(QStringLiteral("HistoryUpdated"), QJsonObject { { "team", "T1" }, { "id", "42" } });
    realtime.push(QStringLiteral("Notification"),
        QJsonObject { { "title", "Hi" }, { "body", "text" }, { "thread", "th-1" }, { "sound", true } });
    realtime.push(QStringLiteral("MeUpdated"));
    ASSERT_TRUE(waitFor([&] { return events.size() >= 3; }));

    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind(), Case::historyUpdated);
    EXPECT_EQ(events[0].team(), QStringLiteral("T1"));
    EXPECT_EQ(events[0].historyId(), 42);
    ASSERT_EQ(events[1].kind(), Case::notification);
    ASSERT_TRUE(events[1].notificationValue().has_value());
    EXPECT_EQ(events[1].notificationValue()->title, QStringLiteral("Hi"));
    EXPECT_EQ(events[1].notificationValue()->message, QStringLiteral("text"));
    EXPECT_EQ(events[1].notificationValue()->thread, QStringLiteral("th-1"));
    EXPECT_TRUE(events[1].notificationValue()->sound);
    EXPECT_EQ(events[2].kind(), Case::meUpdated);

    // The connection carried on untouched, and nothing of the dropped
    // messages reached a log.
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(realtime.connectionCount(), 1);
    EXPECT_EQ(client->errors(), 0);
    EXPECT_FALSE(log.anyContains(secret));
    subscription.dispose();
}

// Pings carry an empty payload; a ping of the test's own with a marker is a
// barrier: its pong comes after the pong of every ping sent before it.
class PongCounter {
public:
    explicit PongCounter(QWebSocket *socket)
        : m_socket(socket)
    {
        QObject::connect(socket, &QWebSocket::pong, socket, [this](quint64, const QByteArray &payload) {
            if (payload.isEmpty())
                ++m_empty;
            else
                m_barriers.append(payload);
        });
    }
    // How many pongs of the client's own pings came back before the barrier.
    int untilBarrier(const QByteArray &marker)
    {
        m_socket->ping(marker);
        const bool arrived = waitFor([&] { return m_barriers.contains(marker); });
        EXPECT_TRUE(arrived) << marker.constData();
        return m_empty;
    }
    int empty() const { return m_empty; }

private:
    QWebSocket *m_socket;
    int m_empty = 0;
    QByteArrayList m_barriers;
};

TEST_F(RealTimeConnectionTest, PingsEvery25SecondsOnlyWhileConnected)
{
    storeToken(QStringLiteral("tok"));
    service.realtime().holdUpgrades(true);
    const auto client = makeClient();
    client->connect();
    ASSERT_TRUE(client->socket());
    PongCounter pongs(client->socket());

    // Due while the socket is still connecting: skipped.
    clock->advance(25s);
    service.realtime().holdUpgrades(false);
    ASSERT_TRUE(waitFor([&] { return client->isConnected(); }));
    EXPECT_EQ(pongs.untilBarrier("after-connect"), 0);

    clock->advance(24s);
    EXPECT_EQ(pongs.untilBarrier("at-49s"), 0);
    clock->advance(1s);
    ASSERT_TRUE(waitFor([&] { return pongs.empty() == 1; }));
    clock->advance(25s);
    ASSERT_TRUE(waitFor([&] { return pongs.empty() == 2; }));
    EXPECT_EQ(pongs.untilBarrier("at-75s"), 2);

    // Closed: the timer runs on but sends nothing.
    client->disconnect();
    ASSERT_TRUE(waitForCloses(*client, 1));
    clock->advance(25s);
    EXPECT_EQ(pongs.empty(), 2);
}

TEST_F(RealTimeConnectionTest, ReconnectDelaysGrowWithClosesAndStartOverAfterAConnect)
{
    struct Band {
        quint32 bound; // asked of the random source: upper - lower
        quint32 drawn;
        int delay; // seconds
    };
    const Band bands[] = {
        { 10, 9, 14 }, // close 1: 5 to 14
        { 60, 0, 60 }, // closes 2 and 3: 60 to 119
        { 60, 59, 119 },
        { 480, 0, 120 }, // closes 4 and 5: 120 to 599
        { 480, 479, 599 },
        { 500, 0, 500 }, // 6 and more: 500 to 999
        { 500, 499, 999 },
    };
    storeToken(QStringLiteral("tok"));
    service.realtime().refuseUpgrades(403);
    const auto client = makeClient();
    for (const Band &band : bands)
        random->push(band.drawn);

    client->connect();
    int closes = 0;
    for (const Band &band : bands) {
        SCOPED_TRACE(closes + 1);
        ASSERT_TRUE(waitForCloses(*client, ++closes));
        ASSERT_EQ(random->bounds().size(), std::size_t(closes));
        EXPECT_EQ(random->bounds().back(), band.bound);

        if (closes == int(std::size(bands)))
            service.realtime().refuseUpgrades(0);
        clock->advance(std::chrono::seconds(band.delay) - 1ms);
        EXPECT_FALSE(client->isConnecting());
        clock->advance(1ms);
        EXPECT_TRUE(client->isConnecting());
    }
    EXPECT_EQ(service.realtime().refusedCount(), int(std::size(bands)));

    // The eighth attempt is accepted, which starts the count over.
    ASSERT_TRUE(service.realtime().waitForConnections(1));
    ASSERT_TRUE(waitFor([&] { return client->isConnected(); }));
    EXPECT_EQ(client->errors(), 0);
    service.realtime().dropAll();
    ASSERT_TRUE(waitForCloses(*client, 1));
    EXPECT_EQ(random->bounds().back(), 10u);
}

TEST_F(RealTimeConnectionTest, ReconnectsAfterTheServerDropsTheSocket)
{
    storeToken(QStringLiteral("tok"));
    const auto client = makeClient();
    ASSERT_NO_FATAL_FAILURE(connectNow(*client));
    QWebSocket *socket = client->socket();

    service.realtime().dropAll();
    ASSERT_TRUE(waitForCloses(*client, 1));
    EXPECT_FALSE(client->isConnected());
    clock->advance(5s); // the lowest draw of the first band

    ASSERT_TRUE(service.realtime().waitForConnections(2));
    ASSERT_TRUE(waitFor([&] { return client->isConnected(); }));
    EXPECT_EQ(client->socket(), socket); // the same client, reopened
    EXPECT_EQ(service.realtime().connections().back().token(), QStringLiteral("tok"));
    EXPECT_EQ(client->errors(), 0);
}

TEST_F(RealTimeConnectionTest, ConnectDoesNothingWhileConnectingAndOnlyLogsWhenConnected)
{
    storeToken(QStringLiteral("tok"));
    service.realtime().holdUpgrades(true);
    const auto client = makeClient();
    LogCapture log;

    client->connect();
    ASSERT_TRUE(client->isConnecting());
    QWebSocket *socket = client->socket();
    client->connect();
    EXPECT_EQ(attempts(log), 1);
    EXPECT_EQ(client->socket(), socket);

    service.realtime().holdUpgrades(false);
    ASSERT_TRUE(waitFor([&] { return client->isConnected(); }));
    client->connect();
    EXPECT_EQ(attempts(log), 2);
    EXPECT_EQ(client->socket(), socket);
    EXPECT_FALSE(client->isConnecting());
    EXPECT_EQ(service.realtime().connectionCount(), 1);
}

TEST_F(RealTimeConnectionTest, DisconnectKeepsSocketAndTokenAndCountsAsAClose)
{
    storeToken(QStringLiteral("tok"));
    const auto client = makeClient();
    ASSERT_NO_FATAL_FAILURE(connectNow(*client));
    QWebSocket *socket = client->socket();

    client->disconnect();
    ASSERT_TRUE(waitForCloses(*client, 1));
    ASSERT_TRUE(waitFor([&] { return service.realtime().openCount() == 0; }));
    EXPECT_EQ(random->bounds(), std::vector<quint32> { 10 });

    // A new token in the keychain is not read: the kept socket reopens.
    storeToken(QStringLiteral("other"));
    ASSERT_NO_FATAL_FAILURE(connectNow(*client, 2));
    EXPECT_EQ(client->socket(), socket);
    EXPECT_EQ(service.realtime().connections().back().token(), QStringLiteral("tok"));
}

TEST_F(RealTimeConnectionTest, UserWithTheSameTokenChangesNothing)
{
    storeToken(QStringLiteral("tok"));
    const auto client = makeClient();
    ASSERT_NO_FATAL_FAILURE(connectNow(*client));
    QWebSocket *socket = client->socket();
    client->disconnect();
    ASSERT_TRUE(waitForCloses(*client, 1));

    announceUser();
    EXPECT_EQ(client->socket(), socket);
    EXPECT_FALSE(client->isConnecting());
    EXPECT_EQ(socket->state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(service.realtime().connectionCount(), 1);
}

TEST_F(RealTimeConnectionTest, UserWithANewTokenReplacesTheSocketAtOnce)
{
    storeToken(QStringLiteral("first"));
    const auto client = makeClient();
    ASSERT_NO_FATAL_FAILURE(connectNow(*client));
    QPointer<QWebSocket> old = client->socket();

    storeToken(QStringLiteral("second"));
    LogCapture log;
    announceUser();
    EXPECT_TRUE(client->isConnecting());
    EXPECT_NE(client->socket(), old.data());
    ASSERT_TRUE(service.realtime().waitForConnections(2));
    // The old socket's close is counted (a draw for its reconnect) whether it
    // comes before or after the new connect, which starts the count over.
    ASSERT_TRUE(waitFor([&] { return client->isConnected() && random->bounds().size() == 1; }));
    const auto connections = service.realtime().connections();
    EXPECT_FALSE(connections[0].open);
    EXPECT_EQ(connections[1].token(), QStringLiteral("second"));
    EXPECT_TRUE(waitFor([&] { return old.isNull(); })); // the replaced client is let go

    // The old socket's close scheduled a reconnect; it finds the new one up.
    const int before = attempts(log);
    clock->advance(5s);
    EXPECT_EQ(attempts(log), before + 1);
    EXPECT_FALSE(client->isConnecting()) << "no new socket was opened";
    EXPECT_EQ(service.realtime().connectionCount(), 2);
    EXPECT_TRUE(client->isConnected());
}

TEST_F(RealTimeConnectionTest, UserWithoutATokenClosesAndStaysIdle)
{
    storeToken(QStringLiteral("tok"));
    const auto client = makeClient();
    ASSERT_NO_FATAL_FAILURE(connectNow(*client));

    forgetToken();
    announceUser();
    ASSERT_TRUE(waitForCloses(*client, 1));
    ASSERT_TRUE(waitFor([&] { return service.realtime().openCount() == 0; }));
    clock->advance(15s); // past any delay of the first band
    EXPECT_FALSE(client->isConnecting());
    EXPECT_EQ(service.realtime().connectionCount(), 1);
}

TEST_F(RealTimeConnectionTest, SignOutClosesAndTheNextSignInConnectsWithTheNewToken)
{
    storeToken(QStringLiteral("first"));
    const auto client = makeClient();
    ASSERT_NO_FATAL_FAILURE(connectNow(*client));
    QWebSocket *socket = client->socket();

    Session::instance().announceSignedOut();
    forgetToken(); // the session's reset removes it
    ASSERT_TRUE(waitForCloses(*client, 1));
    ASSERT_TRUE(waitFor([&] { return service.realtime().openCount() == 0; }));
    EXPECT_EQ(client->socket(), socket); // kept, but no token is held for it

    clock->advance(15s);
    EXPECT_FALSE(client->isConnecting());
    EXPECT_EQ(service.realtime().connectionCount(), 1);

    storeToken(QStringLiteral("second"));
    announceUser();
    ASSERT_TRUE(service.realtime().waitForConnections(2));
    ASSERT_TRUE(waitFor([&] { return client->isConnected(); }));
    EXPECT_NE(client->socket(), socket);
    EXPECT_EQ(service.realtime().connections().back().token(), QStringLiteral("second"));
}

TEST_F(RealTimeConnectionTest, TheOldSocketsCloseLeavesTheNewAttemptConnecting)
{
    storeToken(QStringLiteral("first"));
    const auto client = makeClient();
    ASSERT_NO_FATAL_FAILURE(connectNow(*client));

    service.realtime().holdUpgrades(true);
    // Unsent data makes the old socket's close wait for the network, as on a
    // slow link, so that it ends only after the new attempt has begun.
    client->socket()->sendBinaryMessage(QByteArray(8 << 20, 'x'));
    storeToken(QStringLiteral("second"));
    announceUser();
    ASSERT_TRUE(client->isConnecting());
    // Usually the old socket is still closing here; on a busy machine its
    // close may already have been handled, which must leave the same state.
    ASSERT_TRUE(waitFor([&] { return client->errors() == 1; }));
    EXPECT_TRUE(client->isConnecting());

    // So a reconnect falling due meanwhile starts nothing of its own.
    LogCapture log;
    clock->advance(5s);
    EXPECT_EQ(attempts(log), 0);

    service.realtime().holdUpgrades(false);
    ASSERT_TRUE(waitFor([&] { return client->isConnected(); }));
    EXPECT_EQ(service.realtime().connectionCount(), 2);
    EXPECT_EQ(client->errors(), 0);
}

TEST_F(RealTimeConnectionTest, UserActionsFromAnotherThreadAreHandledOnTheMainThread)
{
    storeToken(QStringLiteral("tok"));
    const auto client = makeClient();
    std::thread announcer([] { announceUser(); });
    announcer.join();
    EXPECT_FALSE(client->isConnecting()); // not yet: moved to the main thread
    ASSERT_TRUE(service.realtime().waitForConnections(1));
    EXPECT_EQ(service.realtime().connections().front().token(), QStringLiteral("tok"));
}

} // namespace
