#pragma once

#include "localservice/wire/HttpRequestParser.h"

#include <QObject>
#include <QTcpServer>

namespace orvanta::loopback {

class HttpConnection;
class HttpHandler;

// A small HTTP/1.1 server on loopback for test doubles: keep-alive,
// Content-Length and chunked request bodies, bounded request sizes, and
// answers that can be held back or replaced by a dropped connection.
// It and its connections live on the thread that created it.
class HttpServer : public QObject {
    Q_OBJECT
public:
    HttpServer(HttpHandler *handler, HttpRequestParser::Limits limits, QObject *parent = nullptr);
    ~HttpServer() override;

    // Listens on 127.0.0.1, on a port the system chooses for 0.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    // Stops listening and aborts every open connection.
    void close();

private:
    void acceptConnections();

    HttpHandler *m_handler;
    HttpRequestParser::Limits m_limits;
    QTcpServer m_server;
    int m_connections = 0;
    int m_sequence = 0;
};

} // namespace orvanta::loopback
