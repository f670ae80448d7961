/*
 * Runs the HTTP server and websocket hub of the service double on one thread. A request is
 * recorded and matched against the scripted routes; without a match it goes to the local service's
 * routes, if set, and failing those it gets a 500 and fails the test. Replies can be held back or
 * streamed in pieces, which the test's side drives through callbacks in the shared state that post
 * to this thread. The hub's events are written to the same state, whose mutex guards what both
 * threads touch.
 */
#include "support/ServiceDoubleHost.h"

#include "support/HttpConnection.h"
#include "support/HttpServer.h"

#include "localservice/GmailInterfaceRoutes.h"
#include "localservice/GoogleCalendarRoutes.h"
#include "localservice/LocalServiceRoutes.h"
#include "localservice/OutlookInterfaceRoutes.h"
#include "localservice/wire/WebSocketHub.h"

#include "Base/Dispatch/ThreadContext.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTcpSocket>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace orvanta::test {

namespace {

// The limit counts bytes, not characters, and the dots appear only when something was cut: a body
// of exactly 300 bytes is shown whole.
QString excerpt(const QByteArray &body)
{
    constexpr qsizetype shown = 300;
    QString text = QString::fromUtf8(body.left(shown));
    if (body.size() > shown)
        text += QStringLiteral("...");
    return text;
}

} // namespace

ServiceDoubleHost::ServiceDoubleHost(
    std::shared_ptr<ServiceDoubleState> state, QString realtimePath, QString stagingRealtimePath, QThread *thread)
    : m_context(std::make_unique<ThreadContext>(thread))
    , m_state(std::move(state))
    , m_realtimePath(std::move(realtimePath))
    , m_stagingRealtimePath(std::move(stagingRealtimePath))
{
    // Moved before start() creates any children, since a QObject's children must live on its own
    // thread.
    moveToThread(thread);
}

ServiceDoubleHost::~ServiceDoubleHost() = default;

// Call it on the host's thread, as it makes children of this object. When listening fails it
// returns false before the port and the callbacks are set.
bool ServiceDoubleHost::start()
{
    m_http = new HttpServer(this, HttpRequestParser::Limits {}, this);
    m_webSockets = new loopback::WebSocketHub(QStringLiteral("orvanta-service-double"), this);
    m_webSockets->onOpened = [this](int id, const QUrl &url) {
        std::lock_guard lock(m_state->mutex);
        RealtimeConnection connection;
        connection.id = id;
        connection.url = url;
        connection.staging = url.path(QUrl::FullyEncoded) == m_stagingRealtimePath;
        m_state->realtime.push_back(std::move(connection));
    };
    m_webSockets->onMessage = [this](int id, const QByteArray &message, bool binary) {
        std::lock_guard lock(m_state->mutex);
        if (binary)
            record(id)->binaryMessages.append(message);
        else
            record(id)->textMessages.append(QString::fromUtf8(message));
    };
    m_webSockets->onClosed = [this](int id) {
        std::lock_guard lock(m_state->mutex);
        record(id)->open = false;
    };
    if (!m_http->listen())
        return false;
    m_port = m_http->port();
    std::lock_guard lock(m_state->mutex);
    // Posted, because connections may be touched only on this thread. A release asked for while a
    // request is being handled thus waits until that request has been put in m_held.
    m_state->releaseHeld
        = [this](std::shared_ptr<ServiceRoute> route) { m_context->post([this, route] { releaseHeld(route); }); };
    m_state->stream = [this](std::shared_ptr<ServiceRoute> route, QByteArray piece, bool end) {
        m_context->post([this, route, piece, end] { stream(route, piece, end); });
    };
    return true;
}

void ServiceDoubleHost::shutdown()
{
    {
        // Cleared first, so that no further release or stream piece is posted while the servers
        // are taken down.
        std::lock_guard lock(m_state->mutex);
        m_state->releaseHeld = nullptr;
        m_state->stream = nullptr;
    }
    m_held.clear();
    m_streams.clear();
    if (m_webSockets)
        m_webSockets->shutdown();
    delete m_webSockets;
    m_webSockets = nullptr;
    delete m_http; // aborts its connections
    m_http = nullptr;
    // Sockets still waiting for a deferred delete go now, on their own thread.
    const QObjectList children = this->children();
    // Deleting one child may delete another. The copied list keeps the loop valid, and a guarded
    // pointer to a child already gone is null, which delete ignores.
    const QList<QPointer<QObject>> remaining(children.begin(), children.end());
    for (const QPointer<QObject> &child : remaining)
        delete child.data();
}

void ServiceDoubleHost::run(const std::function<void()> &fn)
{
    // Posting to its own thread and then waiting would block for ever, so the function is called
    // directly.
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    m_context->post([&] {
        fn();
        // Notifying under the lock keeps the waiter from returning, and so destroying the
        // condition variable, while it is still in use here.
        std::lock_guard lock(mutex);
        done = true;
        finished.notify_one();
    });
    std::unique_lock lock(mutex);
    // The flag covers the case where the function finishes before the wait begins.
    finished.wait(lock, [&] { return done; });
}

void ServiceDoubleHost::handleRequest(HttpConnection *connection, const HttpRequest &request)
{
    std::shared_ptr<ServiceRoute> route;
    HttpReply reply;
    ServiceRoute::Handler handler;
    bool hold = false;
    QStringList pending;
    std::shared_ptr<localservice::LocalServiceRoutes> local;
    std::shared_ptr<localservice::GmailInterfaceRoutes> localGmail;
    std::shared_ptr<localservice::OutlookInterfaceRoutes> localOutlook;
    std::shared_ptr<localservice::GoogleCalendarRoutes> localCalendar;
    {
        // Everything needed is copied out under the lock and the answer is made after it, so a
        // handler can call methods of the double that take the same mutex.
        std::lock_guard lock(m_state->mutex);
        local = m_state->local;
        localGmail = m_state->localGmail;
        localOutlook = m_state->localOutlook;
        localCalendar = m_state->localCalendar;
        m_state->requests.push_back(request);
        route = m_state->match(request);
        if (route) {
            ++route->calls;
            reply = route->reply;
            handler = route->handler;
            hold = route->held && !route->released;
        } else {
            pending = m_state->pending();
        }
    }

    // Scripted routes come first, so a test can override single paths of the local service. The
    // four route sets are asked in turn until one gives an answer.
    if (!route && local) {
        std::optional<HttpReply> answer = local->handle(request);
        if (!answer)
            answer = localGmail->handle(request);
        if (!answer)
            answer = localOutlook->handle(request);
        if (!answer)
            answer = localCalendar->handle(request);
        if (answer) {
            connection->respond(*answer);
            return;
        }
    }
    if (!route) {
        ADD_FAILURE() << "Unexpected request to the service double: " << request.summary().toStdString()
                      << (request.body.isEmpty() ? "" : " with body ") << excerpt(request.body).toStdString()
                      << (pending.isEmpty() ? "" : "; still expected: ")
                      << pending.join(QStringLiteral(", ")).toStdString();
        connection->respond(HttpReply::json(500,
            QJsonObject {
                { QStringLiteral("description"), QStringLiteral("unexpected request ") + request.summary() } }));
        return;
    }
    // A handler's reply replaces the route's fixed one, and is made at once even if it is then
    // held.
    if (handler)
        reply = handler(request);
    // Noted before the reply goes out, so pieces sent later find the connection. One route may
    // have several connections, and each of them gets the piece.
    if (reply.kind() == HttpReply::Kind::Streamed)
        m_streams.emplace_back(connection, route);
    if (hold)
        m_held.push_back({ connection, route, std::move(reply) });
    else
        connection->respond(reply);
}

void ServiceDoubleHost::stream(const std::shared_ptr<ServiceRoute> &route, const QByteArray &piece, bool end)
{
    for (const auto &[connection, streamed] : m_streams) {
        if (streamed != route || !connection)
            continue;
        if (end)
            connection->endStream();
        else
            connection->sendPiece(piece);
    }
    // Ending forgets the route's connections; a later request to the same route starts a new
    // entry.
    if (end)
        std::erase_if(m_streams, [&](const auto &entry) { return entry.second == route; });
}

void ServiceDoubleHost::releaseHeld(const std::shared_ptr<ServiceRoute> &route)
{
    std::vector<Held> release;
    std::erase_if(m_held, [&](Held &held) {
        if (held.route != route)
            return false;
        release.push_back(std::move(held));
        return true;
    });
    // Answered only after leaving m_held, so nothing that a reply sets off can disturb the search
    // above.
    for (Held &held : release) {
        if (held.connection)
            held.connection->respond(held.reply);
    }
}

void ServiceDoubleHost::reportAbandoned(const HttpRequest &request)
{
    Q_UNUSED(request);
    std::lock_guard lock(m_state->mutex);
    ++m_state->abandoned;
}

void ServiceDoubleHost::reportMalformed(int connection, const QString &error)
{
    ADD_FAILURE() << "Malformed request on connection " << connection
                  << " to the service double: " << error.toStdString();
}

// An empty result lets the handshake go on; a reply refuses it. A refusal status of 0 means
// accept, while 503, for example, answers 503 and adds one to the refused count.
std::optional<HttpReply> ServiceDoubleHost::checkUpgrade(const HttpRequest &request)
{
    std::unique_lock lock(m_state->mutex);
    if (request.path != m_realtimePath && request.path != m_stagingRealtimePath) {
        lock.unlock();
        ADD_FAILURE() << "Websocket upgrade to an unknown path of the service double: "
                      << request.summary().toStdString();
        return HttpReply::empty(404);
    }
    if (m_state->upgradeRefusal != 0) {
        ++m_state->refusedUpgrades;
        return HttpReply::json(m_state->upgradeRefusal,
            QJsonObject { { QStringLiteral("description"), QStringLiteral("refused by the test") } });
    }
    return std::nullopt;
}

void ServiceDoubleHost::takeUpgrade(QTcpSocket *socket)
{
    if (!m_webSockets) {
        // The socket has been handed over, so without a hub to take it, it is deleted here.
        delete socket;
        return;
    }
    m_webSockets->take(socket);
}

void ServiceDoubleHost::holdUpgrades(bool hold)
{
    if (m_webSockets)
        m_webSockets->holdUpgrades(hold);
}

// Ids start at 1 and follow the order in which onOpened appends records, so id 3 is at index 2.
// Call it with the state's mutex held.
RealtimeConnection *ServiceDoubleHost::record(int id)
{
    return &m_state->realtime[std::size_t(id - 1)];
}

void ServiceDoubleHost::deliverLocalFrame(const QString &userId, const QByteArray &frame)
{
    std::vector<int> receivers;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->local)
            return;
        for (const RealtimeConnection &connection : m_state->realtime) {
            if (connection.open)
                receivers.push_back(connection.id);
        }
    }
    for (int id : receivers) {
        // The token is copied under the state's mutex, which is let go before the local service's
        // mutex is taken, so the two are not held together here.
        QString token;
        {
            std::lock_guard lock(m_state->mutex);
            token = record(id)->token();
        }
        std::lock_guard lock(m_state->local->state()->mutex);
        const localservice::UserRecords *user = m_state->local->state()->userBySession(token);
        // A client whose token belongs to no user, or to another one, gets nothing.
        if (user && user->id == userId)
            send(id, frame, true);
    }
}

int ServiceDoubleHost::send(int connection, const QByteArray &message, bool binary)
{
    // Gives 0 when there is no hub, as after shutdown().
    return m_webSockets ? m_webSockets->send(connection, message, binary) : 0;
}

void ServiceDoubleHost::dropRealtime()
{
    if (m_webSockets)
        m_webSockets->dropAll();
}

} // namespace orvanta::test
