// The service double's HTTP framing as seen on the wire, with a raw socket.
#include "support/ServiceDouble.h"
#include "support/Wait.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QTcpSocket>

using namespace orvanta::test;

namespace {

// A TCP client on the main thread that collects whatever the server sends.
class RawClient {
public:
    // Returns once the connection is up, so tests can write at once. EXPECT is used because the
    // ASSERT macros return from the function and cannot be used in a constructor.
    explicit RawClient(quint16 port)
    {
        // TCP may split an answer at any byte, so the pieces are joined into one buffer that is
        // never cleared. Later checks search or compare everything received since the connection
        // was made.
        QObject::connect(&m_socket, &QTcpSocket::readyRead, [this] { m_received += m_socket.readAll(); });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }));
    }

    // QTcpSocket buffers the bytes and sends them from the event loop, so a write is followed by a
    // wait before its effect is checked.
    void write(const QByteArray &bytes) { m_socket.write(bytes); }
    bool waitForReceived(const QByteArray &text)
    {
        return waitFor([&] { return m_received.contains(text); });
    }
    bool waitForClosed()
    {
        return waitFor([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; });
    }
    bool isOpen() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    const QByteArray &received() const { return m_received; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

} // namespace

TEST(ServiceDoubleWire, AnswersInTheFormHttpRequires)
{
    struct Case {
        const char *name;
        QByteArray request;
        QByteArray response;
        // Chooses how the test knows the answer is complete, and whether the connection should
        // still be open afterwards.
        bool closes;
    };
    const Case cases[] = {
        { "keep-alive by default", "GET /service/v1/me HTTP/1.1\r\nHost: h\r\n\r\n",
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: "
            "keep-alive\r\n\r\n{}",
            false },
        { "client asks to close", "GET /service/v1/me HTTP/1.1\r\nConnection: close\r\n\r\n",
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}",
            true },
        { "old version closes", "GET /service/v1/me HTTP/1.0\r\n\r\n",
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}",
            true },
        { "head has no body", "HEAD /service/v1/me HTTP/1.1\r\n\r\n",
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\n",
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServiceDouble service;
        // Takes the method from the request text: the first four bytes are "GET " or "HEAD", and
        // trimming removes the space after GET. A longer method would be cut off here.
        service.expect(c.request.left(4).trimmed(), "/service/v1/me").reply(200, "{}");
        RawClient client(service.port());
        client.write(c.request);
        // When the server closes, the end of the connection marks the end of the answer. A
        // kept-alive connection has no such end, so the test waits for the full expected text
        // instead.
        if (c.closes)
            EXPECT_TRUE(client.waitForClosed());
        else
            EXPECT_TRUE(client.waitForReceived(c.response));
        // Equality, not contains, so extra bytes count as an error. For HEAD this shows that the
        // two-byte body is left out although Content-Length still says 2.
        EXPECT_EQ(client.received(), c.response);
        EXPECT_EQ(client.isOpen(), !c.closes);
    }
}

TEST(ServiceDoubleWire, PipelinedRequestsWaitBehindAHeldAnswer)
{
    ServiceDouble service;
    // The expectation is kept in a variable because the answer is held until release() is called
    // on it.
    ServiceExpectation batch = service.expect("POST", "/service/v2/batch").reply(200, R"(["batch"])").held();
    service.expect("GET", "/service/v1/me").reply(200, R"(["me"])");

    RawClient client(service.port());
    // Both requests go out in one write, so the second is already on its way while the first is
    // unanswered. The chunk size 7 is the length of {"a":1}, and the zero chunk ends the body; a
    // wrong size would shift where the GET begins.
    client.write("POST /service/v2/batch HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "7\r\n{\"a\":1}\r\n0\r\n\r\n"
                 "GET /service/v1/me HTTP/1.1\r\n\r\n");
    // The first request has to be recorded before its answer is released, so that the answer is
    // really held while the GET waits behind it.
    ASSERT_TRUE(service.waitForRequests(1));
    batch.release();
    ASSERT_TRUE(client.waitForReceived(R"(["me"])"));

    // Answers leave in the order of the requests, on the one connection.
    const QByteArray received = client.received();
    EXPECT_LT(received.indexOf(R"(["batch"])"), received.indexOf(R"(["me"])"));
    EXPECT_EQ(received.count("HTTP/1.1 200 OK"), 2);
    const std::vector<HttpRequest> requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, R"({"a":1})");
    EXPECT_EQ(requests[0].json["a"].toInt(), 1);
    EXPECT_EQ(requests[1].connection, requests[0].connection);
}

TEST(ServiceDoubleWire, ExpectContinueGetsAnInterimAnswerBeforeTheBody)
{
    ServiceDouble service;
    service.expect("PUT", "/share/files/f1").reply(201);
    RawClient client(service.port());
    // Only the head is sent. The body is kept back until the interim answer has been seen, which
    // proves that the service does not wait for the five bytes first.
    client.write("PUT /share/files/f1 HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n");
    ASSERT_TRUE(client.waitForReceived("HTTP/1.1 100 Continue\r\n\r\n"));
    // A request is counted only when its body is complete, so the head alone leaves the count at
    // zero.
    EXPECT_EQ(service.requestCount(), 0);

    // Exactly the five bytes promised by Content-Length, which completes the request.
    client.write("bytes");
    ASSERT_TRUE(client.waitForReceived("HTTP/1.1 201 Created\r\n"));
    ASSERT_EQ(service.requestCount(), 1);
    EXPECT_EQ(service.requests()[0].body, "bytes");
}

TEST(ServiceDoubleWire, MalformedRequestFailsTheTestAndClosesTheConnection)
{
    ServiceDouble service;
    RawClient client(service.port());
    // Two Content-Length values that disagree, 1 and 2, leave the end of the body undefined. The
    // client is created before the macro so that the block holds just the write and the wait, and
    // the one failure it expects comes from the service.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(
        {
            client.write("POST /service/v1/me HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab");
            EXPECT_TRUE(client.waitForClosed());
        },
        "Malformed request on connection 1 to the service double: bad Content-Length");
    // The client still gets a proper answer before the connection closes, and the request is not
    // counted as received.
    EXPECT_TRUE(client.received().startsWith("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_TRUE(client.received().contains("Connection: close\r\n"));
    EXPECT_EQ(service.requestCount(), 0);
}
