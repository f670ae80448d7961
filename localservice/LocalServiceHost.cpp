/*
 * Puts an HTTP server and a web socket hub in front of one shared LocalServiceState. A request is
 * offered to four groups of routes in turn, and the first answer is sent. A socket passes
 * checkUpgrade(), goes to the hub through takeUpgrade() and is tied to a user in m_clients when it
 * opens; the frames the state announces for that user then reach it through deliver(). m_clients
 * is used on the host's own thread, while the state may announce from another, so frames are
 * passed over to the host's thread first.
 */
#include "localservice/LocalServiceHost.h"

#include "localservice/DemoArrival.h"
#include "localservice/DemoOpen.h"
#include "localservice/DemoSeed.h"

#include "localservice/wire/HttpConnection.h"
#include "localservice/wire/HttpServer.h"
#include "localservice/wire/LoopbackBases.h"
#include "localservice/wire/WebSocketHub.h"

#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <cstdio>

namespace orvanta::localservice {

using loopback::HttpReply;
using loopback::HttpRequest;
using loopback::LoopbackBase;

LocalServiceHost::LocalServiceHost(std::shared_ptr<LocalServiceState> state, QObject *parent)
    : QObject(parent)
    , log([](const QString &line) { std::fprintf(stderr, "%s\n", qPrintable(line)); })
    , m_state(state)
    , m_routes(state)
    , m_gmail(state)
    , m_outlook(state)
    , m_googleCalendar(state)
{
    loopback::HttpRequestParser::Limits limits;
    limits.body = bodyLimit;
    m_http = new loopback::HttpServer(this, limits, this);
    m_webSockets = new loopback::WebSocketHub(QStringLiteral("orvanta-local-service"), this);
    m_webSockets->onOpened = [this](int id, const QUrl &url) {
        const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        // The record found by the token is used only under this lock; the timers below keep a copy
        // of the user's ID instead. A socket whose token names no user gets no entry in m_clients
        // and so receives no frames.
        std::lock_guard lock(m_state->mutex);
        const UserRecords *user = m_state->userBySession(token);
        if (!user)
            return;
        m_clients[id] = user->id;
        // A delay of 0 turns the demo arrival off. The flag is set when the timer starts, so a
        // second window or a reconnect of the demo user does not bring the mail twice.
        if (m_arrivalSeconds > 0 && !m_arrivalScheduled
            && user->user.value(QLatin1String("email")).toString() == DemoSeed::demoEmail()) {
            m_arrivalScheduled = true;
            // The host is the timer's context, so nothing runs once it is destroyed. The work
            // starts from the event loop, after the lock held here is released.
            QTimer::singleShot(std::chrono::seconds(m_arrivalSeconds), this, [this, userId = user->id] {
                if (!DemoArrival::land(*m_state, userId, QDateTime::currentDateTimeUtc()))
                    log(QStringLiteral("demo arrival: the demo user has no Gmail-style mailbox"));
            });
        }
        if (m_openSeconds > 0 && !m_openScheduled
            && user->user.value(QLatin1String("email")).toString() == DemoSeed::demoEmail()) {
            m_openScheduled = true;
            QTimer::singleShot(std::chrono::seconds(m_openSeconds), this, [this, userId = user->id] {
                if (!DemoOpen::open(*m_state, userId, m_state->now()))
                    log(QStringLiteral("demo open: the demo user has no tracked message read three times"));
            });
        }
    };
    m_webSockets->onClosed = [this](int id) { m_clients.erase(id); };
    // Frames are announced on the thread that handled the change.
    QPointer<LocalServiceHost> self(this);
    m_state->setFrameSink([self](const QString &userId, const QByteArray &frame) {
        if (!self)
            return;
        // Runs deliver() at once when the change was made on the host's thread and queues it there
        // otherwise.
        QMetaObject::invokeMethod(self.data(), [self, userId, frame] {
            if (self)
                self->deliver(userId, frame);
        });
    });
}

LocalServiceHost::~LocalServiceHost()
{
    // The state is shared and may live on, so it lets go of the sink before the sockets and the
    // server are shut down.
    m_state->setFrameSink(nullptr);
    m_webSockets->shutdown();
    m_http->close();
}

bool LocalServiceHost::listen(quint16 port)
{
    if (!m_http->listen(port))
        return false;
    // Taken from the server and not from the argument, and left as it was when listening fails.
    m_port = m_http->port();
    return true;
}

void LocalServiceHost::deliver(const QString &userId, const QByteArray &frame)
{
    // A user with several open sockets gets the frame on each; with none, it is dropped here and
    // not kept for later.
    for (const auto &[id, user] : m_clients) {
        if (user == userId)
            m_webSockets->send(id, frame, true);
    }
}

void LocalServiceHost::handleRequest(loopback::HttpConnection *connection, const HttpRequest &request)
{
    // The order counts: a later group sees a request only if those before it gave nullopt, so a
    // path that two of them know belongs to the earlier one.
    std::optional<HttpReply> reply = m_routes.handle(request);
    if (!reply)
        reply = m_gmail.handle(request);
    if (!reply)
        reply = m_outlook.handle(request);
    if (!reply)
        reply = m_googleCalendar.handle(request);
    if (!reply) {
        log(QStringLiteral("not served: %1 %2").arg(QString::fromLatin1(request.method), request.path));
        reply = HttpReply::json(
            501, QJsonObject { { QStringLiteral("error"), QStringLiteral("not served by the local service") } });
    }
    log(QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(request.method), request.path).arg(reply->status()));
    connection->respond(*reply);
}

std::optional<HttpReply> LocalServiceHost::checkUpgrade(const HttpRequest &request)
{
    // nullopt lets the upgrade go on and a reply refuses it. The path is tested first, so a wrong
    // path gives 404 even to a client that is not signed in.
    const bool realtime = request.path == loopback::realtimeSocketPath(LoopbackBase::Realtime)
        || request.path == loopback::realtimeSocketPath(LoopbackBase::StagingRealtime);
    if (!realtime) {
        log(QStringLiteral("websocket refused: %1 404").arg(request.path));
        return HttpReply::json(404, QJsonObject { { QStringLiteral("error"), QStringLiteral("no websocket here") } });
    }
    if (!m_routes.realtimeUser(request)) {
        log(QStringLiteral("websocket refused: %1 401").arg(request.path));
        return HttpReply::json(401, QJsonObject { { QStringLiteral("error"), QStringLiteral("not signed in") } });
    }
    log(QStringLiteral("websocket %1 101").arg(request.path));
    return std::nullopt;
}

void LocalServiceHost::takeUpgrade(QTcpSocket *socket)
{
    m_webSockets->take(socket);
}

void LocalServiceHost::reportMalformed(int connection, const QString &error)
{
    log(QStringLiteral("malformed request on connection %1: %2").arg(connection).arg(error));
}

void LocalServiceHost::reportAbandoned(const HttpRequest &request)
{
    log(QStringLiteral("client left before the answer: %1 %2").arg(QString::fromLatin1(request.method), request.path));
}

// Builds one NAME=value line for each base address, then those for the certificate file, the mail
// domain and the help page. The help page is resolved as a relative address: a base path of /web/
// gives /web/help/teams, while /web without the last slash would give /help/teams.
QByteArray readyFileText(quint16 port, const QString &imapCaFile)
{
    QByteArray text;
    for (LoopbackBase base : loopback::allLoopbackBases)
        text += loopback::baseVariable(base) + '=' + loopback::baseUrl(base, port).toEncoded() + '\n';
    text += "ORVANTA_IMAP_CA_FILE=" + imapCaFile.toUtf8() + '\n';
    text += "ORVANTA_MAIL_DOMAIN=" + LocalServiceState::mailDomain().toUtf8() + '\n';
    // The teams article of the help centre, one of this service's pages.
    text += "ORVANTA_TEAMS_HELP_URL="
        + loopback::baseUrl(LoopbackBase::AccountWeb, port).resolved(QUrl(QStringLiteral("help/teams"))).toEncoded()
        + '\n';
    return text;
}

} // namespace orvanta::localservice
