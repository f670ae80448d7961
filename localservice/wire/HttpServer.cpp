/*
 * Accepts loopback connections and gives each socket an HttpConnection child that uses the same
 * handler, limits and sequence counter.
 */
#include "localservice/wire/HttpServer.h"

#include "localservice/wire/HttpConnection.h"

#include <QTcpSocket>

namespace orvanta::loopback {

HttpServer::HttpServer(HttpHandler *handler, HttpRequestParser::Limits limits, QObject *parent)
    : QObject(parent)
    , m_handler(handler)
    , m_limits(limits)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::acceptConnections);
}

HttpServer::~HttpServer()
{
    // Connections hold a pointer to m_sequence, so they must go before the members do; QObject
    // would delete them only afterwards.
    close();
}

bool HttpServer::listen(quint16 port)
{
    return m_server.listen(QHostAddress::LocalHost, port);
}

void HttpServer::close()
{
    m_server.close();
    // findChildren() returns its own list, so deleting children does not disturb the loop.
    for (HttpConnection *connection : findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly)) {
        connection->abort();
        delete connection;
    }
}

void HttpServer::acceptConnections()
{
    // Several sockets may be waiting by the time this runs, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection())
        new HttpConnection(socket, ++m_connections, &m_sequence, m_handler, m_limits, this);
}

} // namespace orvanta::loopback
