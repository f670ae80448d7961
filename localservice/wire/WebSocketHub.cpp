/*
 * Turns TCP sockets whose upgrade request was accepted into numbered websocket clients, and passes
 * their openings, messages and closings to the callbacks. A socket enters through take, waits in
 * the held list while upgrades are on hold, and comes back from the websocket server in
 * acceptPending, which files it under its id and wires its signals. The map and the held list keep
 * weak pointers, because a socket can be deleted while still listed. After shutdown the server
 * pointer is null, and take deletes whatever it is given.
 */
#include "localservice/wire/WebSocketHub.h"

#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace orvanta::loopback {

WebSocketHub::WebSocketHub(const QString &serverName, QObject *parent)
    : QObject(parent)
    , m_server(new QWebSocketServer(serverName, QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &WebSocketHub::acceptPending);
}

WebSocketHub::~WebSocketHub()
{
    shutdown();
}

void WebSocketHub::take(QTcpSocket *socket)
{
    if (!m_server) {
        delete socket;
        return;
    }
    socket->setParent(this); // until the websocket server takes it over
    if (m_hold) {
        m_held.emplace_back(socket);
        return;
    }
    m_server->handleConnection(socket); // reads the handshake still waiting in the socket
}

void WebSocketHub::holdUpgrades(bool hold)
{
    m_hold = hold;
    if (hold || !m_server)
        return;
    // Emptied before the loop, so handling a connection cannot change the list being walked.
    const auto held = std::exchange(m_held, {});
    for (const QPointer<QTcpSocket> &socket : held) {
        if (socket)
            m_server->handleConnection(socket);
    }
}

void WebSocketHub::acceptPending()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Ids start at 1, which leaves 0 free to mean every client in send.
        const int id = ++m_opened;
        m_sockets[id] = socket;
        if (onOpened)
            onOpened(id, socket->requestUrl());
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, id](const QByteArray &message) {
            if (onMessage)
                onMessage(id, message, true);
        });
        connect(socket, &QWebSocket::textMessageReceived, this, [this, id](const QString &message) {
            if (onMessage)
                onMessage(id, message.toUtf8(), false);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, id, socket] {
            if (onClosed)
                onClosed(id);
            m_sockets.erase(id);
            socket->deleteLater();
        });
    }
}

int WebSocketHub::send(int id, const QByteArray &message, bool binary)
{
    int sent = 0;
    for (auto &[socketId, socket] : m_sockets) {
        if (!socket || (id != 0 && socketId != id) || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        if (binary)
            socket->sendBinaryMessage(message);
        else
            socket->sendTextMessage(QString::fromUtf8(message));
        ++sent;
    }
    return sent;
}

void WebSocketHub::dropAll()
{
    // Copied: aborting emits disconnected, which edits the map.
    const auto sockets = m_sockets;
    for (const auto &[id, socket] : sockets) {
        if (socket)
            socket->abort();
    }
}

void WebSocketHub::shutdown()
{
    for (auto &[id, socket] : m_sockets) {
        if (socket) {
            // Cut off first: otherwise aborting would run the disconnected lambda, which reports
            // onClosed and erases from the map this loop is walking.
            socket->disconnect(this);
            socket->abort();
            delete socket;
        }
    }
    m_sockets.clear();
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {}))
        delete socket.data();
    // A second call, as from the destructor after an explicit shutdown, finds both containers
    // empty and deletes a null pointer, which does nothing.
    delete m_server;
    m_server = nullptr;
}

} // namespace orvanta::loopback
