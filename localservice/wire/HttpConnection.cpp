/*
 * Carries one client connection from raw socket bytes to written replies. The first head is only
 * peeked at, because a websocket upgrade leaves with the socket and its unread bytes. Otherwise
 * input gathers in m_buffer, the parser cuts requests from it, and the handler gets the next one
 * only after respond() has cleared m_awaitingReply. Once m_closing is set, no further request is
 * parsed and later input is thrown away.
 */
#include "localservice/wire/HttpConnection.h"

#include "localservice/wire/HttpHandler.h"

#include <QJsonObject>
#include <QTcpSocket>

namespace orvanta::loopback {

namespace {

// The header may list several protocols, as in "h2c, websocket", so each part is trimmed and
// compared on its own.
bool isWebSocketUpgrade(const HttpRequest &request)
{
    for (const QByteArray &protocol : request.header("Upgrade").split(',')) {
        if (protocol.trimmed().compare("websocket", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool expectsContinue(const HttpRequest &request)
{
    return request.version == "HTTP/1.1" && request.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0;
}

} // namespace

// The socket becomes a child and is deleted with this object. The sequence counter and the handler
// stay the caller's and must outlive the connection.
HttpConnection::HttpConnection(
    QTcpSocket *socket, int id, int *sequence, HttpHandler *handler, HttpRequestParser::Limits limits, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_id(id)
    , m_sequence(sequence)
    , m_handler(handler)
    , m_limits(limits)
    , m_parser(limits)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readIncoming);
    connect(socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
    // Bytes that arrived before the connect above may not signal again, so a read is queued.
    // Queued, it runs only after the constructor is done and the caller has its pointer.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::readIncoming, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::readIncoming()
{
    if (!m_socket)
        return;
    if (m_closing) {
        m_socket->readAll();
        return;
    }
    if (!m_firstHeadChecked && !checkFirstHead())
        return;
    m_buffer += m_socket->readAll();
    processBuffer();
}

// Looks at the first request's head without consuming it, so that a
// websocket upgrade can be handed over with its handshake still unread.
// Returns whether to go on reading the connection as HTTP.
bool HttpConnection::checkFirstHead()
{
    QByteArray peeked = m_socket->peek(m_socket->bytesAvailable());
    HttpRequestParser probe(m_limits);
    const HttpRequestParser::Status status = probe.parse(peeked);
    // A failed parse does not wait: the bytes are still in the socket, so processBuffer meets the
    // same error and answers it.
    if (!probe.headComplete() && status != HttpRequestParser::Status::Failed)
        return false; // wait for the rest of the head
    m_firstHeadChecked = true;
    if (status == HttpRequestParser::Status::Failed || !isWebSocketUpgrade(probe.request()))
        return true;

    const std::optional<HttpReply> refusal = m_handler->checkUpgrade(probe.request());
    if (!refusal) {
        QTcpSocket *socket = m_socket;
        // Both steps come before the handover. Still connected, later socket signals would reach
        // this object; still its child, the socket would be deleted with it.
        socket->disconnect(this);
        socket->setParent(nullptr); // this connection is about to go
        m_socket = nullptr;
        m_handler->takeUpgrade(socket);
        deleteLater();
        return false;
    }
    m_socket->readAll();
    m_socket->write(refusal->head(false) + refusal->body());
    closeAfterWriting();
    return false;
}

void HttpConnection::processBuffer()
{
    // A handler may call respond() from inside handleRequest. The loop below then carries on by
    // itself, and a nested pass must not parse the same buffer.
    if (m_processing)
        return;
    m_processing = true;
    while (m_socket && !m_awaitingReply && !m_closing) {
        const HttpRequestParser::Status status = m_parser.parse(m_buffer);
        if (status == HttpRequestParser::Status::Incomplete) {
            // The client holds its body back until it gets this. The flag stops a second one while
            // the body arrives in pieces.
            if (m_parser.headComplete() && !m_continueSent && expectsContinue(m_parser.request())) {
                m_continueSent = true;
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            break;
        }
        if (status == HttpRequestParser::Status::Failed) {
            failMalformed();
            break;
        }
        m_current = m_parser.takeRequest();
        m_current.connection = m_id;
        m_current.sequence = ++*m_sequence;
        m_continueSent = false;
        // Must be set before the handler runs, since respond() ignores a reply when nothing is
        // awaited.
        m_awaitingReply = true;
        m_handler->handleRequest(this, m_current); // may answer before it returns
    }
    m_processing = false;
}

void HttpConnection::respond(const HttpReply &reply)
{
    if (!m_awaitingReply || !m_socket)
        return;
    // Cleared first, so a second reply to the same request is ignored.
    m_awaitingReply = false;
    const bool keepAlive = !m_current.wantsClose();
    switch (reply.kind()) {
    case HttpReply::Kind::Drop:
        abort();
        return;
    case HttpReply::Kind::HeadersThenDrop:
        m_socket->write(reply.head(true) + reply.body());
        closeAfterWriting();
        return;
    case HttpReply::Kind::Streamed:
        // Closed at its end, so nothing the client sends meanwhile is read.
        m_socket->write(reply.head(false));
        m_streaming = true;
        m_closing = true;
        return;
    case HttpReply::Kind::Answer:
        m_socket->write(reply.head(keepAlive));
        // A HEAD request gets the headers of the answer without its body.
        if (m_current.method != "HEAD")
            m_socket->write(reply.body());
        break;
    }
    if (!keepAlive) {
        closeAfterWriting();
        return;
    }
    // A reply released later resumes requests the client pipelined meanwhile.
    if (!m_buffer.isEmpty() && !m_processing)
        QMetaObject::invokeMethod(this, &HttpConnection::processBuffer, Qt::QueuedConnection);
}

void HttpConnection::sendPiece(const QByteArray &piece)
{
    if (m_streaming && m_socket)
        m_socket->write(piece);
}

void HttpConnection::endStream()
{
    if (!m_streaming)
        return;
    m_streaming = false;
    closeAfterWriting();
}

// The flag is cleared before the socket is aborted, because that can emit disconnected, and
// onDisconnected would then report the dropped request as abandoned.
void HttpConnection::abort()
{
    m_awaitingReply = false;
    m_closing = true;
    if (m_socket)
        m_socket->abort();
    deleteLater();
}

// Writes to the socket itself: no request is in hand, so respond() would ignore the reply.
void HttpConnection::failMalformed()
{
    m_handler->reportMalformed(m_id, m_parser.error());
    const HttpReply reply
        = HttpReply::json(m_parser.errorStatus(), QJsonObject { { QStringLiteral("description"), m_parser.error() } });
    m_socket->write(reply.head(false) + reply.body());
    closeAfterWriting();
}

void HttpConnection::closeAfterWriting()
{
    m_closing = true;
    if (m_socket)
        m_socket->disconnectFromHost(); // writes what is pending first
}

// A request is reported as abandoned only if the client left before its reply.
void HttpConnection::onDisconnected()
{
    if (m_awaitingReply) {
        m_awaitingReply = false;
        m_handler->reportAbandoned(m_current);
    }
    m_closing = true;
    deleteLater();
}

} // namespace orvanta::loopback
