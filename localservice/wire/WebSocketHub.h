#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <map>
#include <vector>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace orvanta::loopback {

// The websocket side of a loopback server: takes the sockets whose upgrade
// request the HTTP server accepted, finishes their handshake and keeps the
// open clients, numbered from 1 in the order they opened. Lives on the
// server's thread, like the HTTP server it sits beside.
class WebSocketHub : public QObject {
public:
    explicit WebSocketHub(const QString &serverName, QObject *parent = nullptr);
    ~WebSocketHub() override;

    // Called on the hub's thread as clients come and go.
    std::function<void(int id, const QUrl &requestUrl)> onOpened;
    std::function<void(int id, const QByteArray &message, bool binary)> onMessage;
    std::function<void(int id)> onClosed;

    // A socket whose upgrade request was accepted, its handshake still unread.
    void take(QTcpSocket *socket);
    // While held, taken sockets wait unanswered; releasing answers them in order.
    void holdUpgrades(bool hold);
    // Sends to the open client with that id, or to every one for 0; returns
    // how many it went to.
    int send(int id, const QByteArray &message, bool binary);
    // Aborts every open client (each reports onClosed).
    void dropAll();
    // Ends every client and stops taking new ones, without reporting.
    void shutdown();

private:
    void acceptPending();

    QWebSocketServer *m_server = nullptr;
    std::map<int, QPointer<QWebSocket>> m_sockets;
    std::vector<QPointer<QTcpSocket>> m_held;
    bool m_hold = false;
    int m_opened = 0;
};

} // namespace orvanta::loopback
