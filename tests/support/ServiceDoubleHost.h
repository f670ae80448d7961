#pragma once

#include "support/HttpConnection.h"
#include "support/HttpHandler.h"
#include "support/HttpRequestParser.h"
#include "support/HttpServer.h"
#include "support/ServiceDoubleState.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QThread;

namespace orvanta {
class ThreadContext;
}

namespace orvanta::loopback {
class WebSocketHub;
}

namespace orvanta::test {

// The part of a ServiceDouble that lives on its server thread: the HTTP
// server, the websocket endpoint and the answers held back. Everything
// here runs on that thread; other threads come in through run().
class ServiceDoubleHost : public QObject, public HttpHandler {
public:
    // The two paths are where the realtime endpoint accepts websockets.
    // Made on the test's thread and moved to thread, where it then lives.
    ServiceDoubleHost(
        std::shared_ptr<ServiceDoubleState> state, QString realtimePath, QString stagingRealtimePath, QThread *thread);
    ~ServiceDoubleHost() override;

    bool start();
    quint16 port() const { return m_port; }
    void shutdown();

    // Runs fn on the server thread and waits for it.
    void run(const std::function<void()> &fn);

    // Sends one message to the open realtime client with that id, or to every
    // one for 0; returns how many it went to. Server thread only.
    int send(int connection, const QByteArray &message, bool binary);
    void dropRealtime();
    // Sends a frame of the local state to the realtime clients signed in as
    // that user. Server thread only.
    void deliverLocalFrame(const QString &userId, const QByteArray &frame);
    // While held, accepted upgrade requests wait unanswered; releasing answers
    // them in order. Server thread only.
    void holdUpgrades(bool hold);

    void handleRequest(HttpConnection *connection, const HttpRequest &request) override;
    std::optional<HttpReply> checkUpgrade(const HttpRequest &request) override;
    void takeUpgrade(QTcpSocket *socket) override;
    void reportMalformed(int connection, const QString &error) override;
    void reportAbandoned(const HttpRequest &request) override;

private:
    struct Held {
        QPointer<HttpConnection> connection;
        std::shared_ptr<ServiceRoute> route;
        HttpReply reply;
    };

    void releaseHeld(const std::shared_ptr<ServiceRoute> &route);
    void stream(const std::shared_ptr<ServiceRoute> &route, const QByteArray &piece, bool end);
    RealtimeConnection *record(int id); // call locked

    // Work from other threads reaches the server thread through a queue of
    // our own under a mutex, which thread checkers can follow.
    std::unique_ptr<ThreadContext> m_context;
    std::shared_ptr<ServiceDoubleState> m_state;
    const QString m_realtimePath;
    const QString m_stagingRealtimePath;
    HttpServer *m_http = nullptr;
    loopback::WebSocketHub *m_webSockets = nullptr;
    std::vector<Held> m_held;
    // Connections whose streamed answer is under way, with their route.
    std::vector<std::pair<QPointer<HttpConnection>, std::shared_ptr<ServiceRoute>>> m_streams;
    quint16 m_port = 0;
};

} // namespace orvanta::test
