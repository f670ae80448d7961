#pragma once

#include "localservice/wire/HttpReply.h"
#include "localservice/wire/HttpRequest.h"

#include <optional>

class QTcpSocket;

namespace orvanta::loopback {

class HttpConnection;

// What an HttpServer asks of its owner. Every call comes on the server's thread.
class HttpHandler {
public:
    virtual ~HttpHandler() = default;

    // A whole request arrived. Answer it with connection->respond(), now or
    // later; the connection reads no further request until then.
    virtual void handleRequest(HttpConnection *connection, const HttpRequest &request) = 0;
    // The first request on a connection asks to become a websocket. Nothing
    // accepts it and hands the socket to takeUpgrade(); a reply refuses it.
    virtual std::optional<HttpReply> checkUpgrade(const HttpRequest &request) = 0;
    virtual void takeUpgrade(QTcpSocket *socket) = 0;
    // The client sent something that is not HTTP; the connection answers
    // with an error status and closes.
    virtual void reportMalformed(int connection, const QString &error) = 0;
    // The client closed the connection while its request waited for an answer.
    virtual void reportAbandoned(const HttpRequest &request) = 0;
};

} // namespace orvanta::loopback
