// The service double's realtime websocket, driven by real websocket clients.
#include "support/ServiceDouble.h"
#include "support/Wait.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include <memory>

using namespace orvanta::test;

namespace {

// A websocket client on the main thread that keeps what it receives.
class SocketClient {
public:
    // The signal handlers are connected here, before any open(), so nothing that arrives during or
    // right after the handshake is missed.
    SocketClient()
    {
        QObject::connect(
            &socket, &QWebSocket::binaryMessageReceived, [this](const QByteArray &m) { binary.append(m); });
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &m) { text.append(m); });
        QObject::connect(
            &socket, &QWebSocket::pong, [this](quint64, const QByteArray &payload) { pongs.append(payload); });
        // QWebSocket::error names both a getter and a signal, so qOverload is needed to pick the
        // signal that carries the error code.
        QObject::connect(&socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
            [this](QAbstractSocket::SocketError e) { errors.append(e); });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { ++disconnects; });
    }

    // Waits until the handshake is complete, since QWebSocket reports ConnectedState only then.
    // This is the client's view of the connection; tests that look at several connections also
    // call waitForConnections() before reading the service's records. The same client can be
    // opened again after a disconnect, and its lists and counter keep their earlier contents.
    bool open(const QUrl &url)
    {
        socket.open(url);
        return waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; });
    }

    QWebSocket socket;
    QList<QByteArray> binary;
    QStringList text;
    QList<QByteArray> pongs;
    QList<QAbstractSocket::SocketError> errors;
    int disconnects = 0;
};

// The base URL must end in a slash, because the path is joined on as plain text. The token has to
// be percent-encoded by the caller where it holds reserved characters: "tok%2Ben" in the URL is
// read back by the service as "tok+en".
QUrl socketUrl(const ServiceDouble &service, ServiceDouble::Base base, const QString &token)
{
    // As the client builds it: the token appended unescaped.
    return QUrl(service.baseUrl(base).toString() + "v1/realtime/websocket?token=" + token);
}

} // namespace

TEST(ServiceDoubleRealtime, RecordsEachClientWithItsToken)
{
    ServiceDouble service;
    SocketClient production;
    SocketClient staging;
    ASSERT_TRUE(production.open(socketUrl(service, ServiceDouble::Base::Realtime, "tok%2Ben")));
    ASSERT_TRUE(staging.open(socketUrl(service, ServiceDouble::Base::StagingRealtime, "other")));
    // Both clients must be on record before the list is copied below, as that copy does not grow
    // when a later connection arrives.
    ASSERT_TRUE(service.realtime().waitForConnections(2));

    const std::vector<RealtimeConnection> connections = service.realtime().connections();
    ASSERT_EQ(connections.size(), 2u);
    // Ids start at 1 while the vector starts at 0, so the connection with id 1 is at index 0. The
    // production client opened first and so comes first.
    EXPECT_EQ(connections[0].id, 1);
    EXPECT_EQ(connections[0].url.path(), "/realtime/v1/realtime/websocket");
    EXPECT_EQ(connections[0].token(), "tok+en");
    EXPECT_FALSE(connections[0].staging);
    EXPECT_EQ(connections[1].token(), "other");
    EXPECT_TRUE(connections[1].staging);
    EXPECT_EQ(service.realtime().openCount(), 2);
    // Upgrades are not service requests.
    EXPECT_EQ(service.requestCount(), 0);

    production.socket.sendBinaryMessage("from client");
    production.socket.sendTextMessage("hello");
    // The binary message was sent before the text one and a websocket keeps message order, so once
    // the text is recorded the binary message must be there too. connections() is called afresh
    // because the copy taken above would never show the new messages.
    ASSERT_TRUE(waitFor([&] { return service.realtime().connections()[0].textMessages.size() == 1; }));
    EXPECT_EQ(service.realtime().connections()[0].binaryMessages, QList<QByteArray> { "from client" });
    EXPECT_EQ(service.realtime().connections()[0].textMessages, QStringList { "hello" });

    production.socket.close();
    // Closing lowers openCount() but leaves the record in the list, which is why index 0 can still
    // be read afterwards and index 1 still means the staging client.
    ASSERT_TRUE(waitFor([&] { return service.realtime().openCount() == 1; }));
    EXPECT_FALSE(service.realtime().connections()[0].open);
    EXPECT_TRUE(service.realtime().connections()[1].open);
}

TEST(ServiceDoubleRealtime, PushesNoticesAsBinaryJsonMessages)
{
    ServiceDouble service;
    SocketClient first;
    SocketClient second;
    ASSERT_TRUE(first.open(socketUrl(service, ServiceDouble::Base::Realtime, "a")));
    ASSERT_TRUE(second.open(socketUrl(service, ServiceDouble::Base::Realtime, "b")));
    ASSERT_TRUE(service.realtime().waitForConnections(2));

    // The return value is the number of clients the notice went to, here both open ones. The later
    // calls that pass a connection id as last argument reach one client and return 1.
    EXPECT_EQ(service.realtime().push("HistoryUpdated", QJsonObject { { "id", "h1" }, { "team", "t1" } }), 2);
    EXPECT_EQ(service.realtime().push("MeUpdated"), 2);
    // Id 2 is the second client, since it opened after the first. An explicit null is passed to
    // tell it apart from the call above, which gives no data at all.
    EXPECT_EQ(service.realtime().push("ContactUpdated", QJsonValue(QJsonValue::Null), 2), 1);
    EXPECT_EQ(service.realtime().pushBinary("not json", 1), 1);
    EXPECT_EQ(service.realtime().pushText(R"({"name":"MeUpdated"})"), 2);
    // The text message is pushed last to both clients, so its arrival shows that the binary
    // messages before it have been delivered and can be counted without another wait.
    ASSERT_TRUE(waitFor([&] { return first.text.size() == 1 && second.text.size() == 1; }));

    // Three of the four binary pushes reach each client: the two sent to everyone plus the one
    // addressed to it. For the first client that is "not json", for the second ContactUpdated. The
    // size is asserted because the next lines index into the list.
    ASSERT_EQ(first.binary.size(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(first.binary[0]).object(),
        (QJsonObject { { "name", "HistoryUpdated" }, { "data", QJsonObject { { "id", "h1" }, { "team", "t1" } } } }));
    // A notice pushed without data has no "data" key, whereas the null passed for ContactUpdated
    // appears as "data": null in the second client's last message.
    EXPECT_EQ(QJsonDocument::fromJson(first.binary[1]).object(), (QJsonObject { { "name", "MeUpdated" } }));
    EXPECT_EQ(first.binary[2], "not json");
    ASSERT_EQ(second.binary.size(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(second.binary[2]).object(),
        (QJsonObject { { "name", "ContactUpdated" }, { "data", QJsonValue::Null } }));
    EXPECT_EQ(first.text, QStringList { R"({"name":"MeUpdated"})" });
}

TEST(ServiceDoubleRealtime, AnswersPings)
{
    ServiceDouble service;
    SocketClient client;
    ASSERT_TRUE(client.open(socketUrl(service, ServiceDouble::Base::Realtime, "a")));
    client.socket.ping();
    client.socket.ping("payload");
    // Each pong carries back the payload of its ping, so comparing the list checks both the number
    // of answers and their order.
    ASSERT_TRUE(waitFor([&] { return client.pongs.size() == 2; }));
    EXPECT_EQ(client.pongs, (QList<QByteArray> { "", "payload" }));
}

TEST(ServiceDoubleRealtime, DropAllBreaksEveryConnection)
{
    ServiceDouble service;
    SocketClient first;
    SocketClient second;
    ASSERT_TRUE(first.open(socketUrl(service, ServiceDouble::Base::Realtime, "a")));
    ASSERT_TRUE(second.open(socketUrl(service, ServiceDouble::Base::StagingRealtime, "b")));
    ASSERT_TRUE(service.realtime().waitForConnections(2));

    service.realtime().dropAll();
    // Both clients are waited for, so the errors and counts below are read only after each side
    // has seen the break.
    ASSERT_TRUE(waitFor([&] { return first.disconnects == 1 && second.disconnects == 1; }));
    // No closing handshake: the client sees the connection break.
    EXPECT_EQ(first.errors, QList<QAbstractSocket::SocketError> { QAbstractSocket::RemoteHostClosedError });
    EXPECT_EQ(service.realtime().openCount(), 0);
    // With no connection open a push is not an error; it reaches nobody and returns 0.
    EXPECT_EQ(service.realtime().push("MeUpdated"), 0);

    // Clients may come back.
    ASSERT_TRUE(first.open(socketUrl(service, ServiceDouble::Base::Realtime, "a")));
    // connectionCount() includes connections that have ended: two dropped plus the new one make 3,
    // while openCount() sees only the new one.
    EXPECT_EQ(service.realtime().connectionCount(), 3);
    EXPECT_EQ(service.realtime().openCount(), 1);
}

TEST(ServiceDoubleRealtime, RefusedUpgradesFailUntilAcceptedAgain)
{
    ServiceDouble service;
    service.realtime().refuseUpgrades(401);
    SocketClient client;
    // The socket is opened directly because SocketClient::open() would wait for a connected state
    // that a refused upgrade never reaches. The error list is the sign that the attempt is over.
    client.socket.open(socketUrl(service, ServiceDouble::Base::Realtime, "expired"));
    ASSERT_TRUE(waitFor([&] { return !client.errors.isEmpty(); }));
    EXPECT_NE(client.socket.state(), QAbstractSocket::ConnectedState);
    // A refused upgrade is counted on its own and leaves no connection record, so the accepted
    // client further down is found at index 0.
    EXPECT_EQ(service.realtime().refusedCount(), 1);
    EXPECT_EQ(service.realtime().connectionCount(), 0);

    // Zero switches refusing off again; other values are the HTTP status to refuse with, such as
    // the 401 above.
    service.realtime().refuseUpgrades(0);
    ASSERT_TRUE(client.open(socketUrl(service, ServiceDouble::Base::Realtime, "fresh")));
    ASSERT_TRUE(service.realtime().waitForConnections(1));
    EXPECT_EQ(service.realtime().connections()[0].token(), "fresh");
}

TEST(ServiceDoubleRealtime, UpgradeToAnotherPathFailsTheTest)
{
    ServiceDouble service;
    SocketClient client;
    // The macro passes only if exactly one non-fatal failure with this text is raised while the
    // block runs, on whichever thread. The wait must therefore stay inside the block, or the
    // failure could come after the macro has stopped listening. If the wait itself failed, that
    // would be a second failure and break the check too.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            client.socket.open(QUrl(service.baseUrl(ServiceDouble::Base::Realtime).toString() + "v2/socket"));
            EXPECT_TRUE(waitFor([&] { return !client.errors.isEmpty(); }));
        },
        "Websocket upgrade to an unknown path of the service double: GET /realtime/v2/socket");
    EXPECT_EQ(service.realtime().connectionCount(), 0);
}
