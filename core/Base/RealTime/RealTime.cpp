/*
 * Keeps one websocket to the realtime service and emits the events decoded from its binary
 * messages. A reachable network, a user loaded under a new token and the delay after each close
 * all lead to connect(), which reopens the current socket or builds one from the stored token.
 * didConnect() and didClose() then record the outcome. Connection state belongs to the main
 * thread, to which connect(), disconnect() and endSession() move themselves; the atomic
 * m_connected mirrors it for other threads. Deferred work holds m_self weakly, so it does nothing
 * once the object is gone.
 */
#include "Base/RealTime/RealTime.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Dispatch/RandomSource.h"
#include "Base/Dispatch/ThreadContext.h"
#include "Base/Network/ServiceBases.h"
#include "Base/Network/SessionToken.h"
#include "Base/Network/StagingMode.h"
#include "Base/Network/SystemReachabilityMonitor.h"
#include "Base/RealTime/RealTimeFrame.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/SystemLog.h"

#include <QSslSocket>
#include <QThreadPool>
#include <QWebSocket>

#include <cstdio>

namespace orvanta {

RealTime::ReconnectBand RealTime::reconnectBand(int errors)
{
    if (errors <= 1)
        return { 5, 15 };
    if (errors <= 3)
        return { 60, 120 };
    if (errors <= 5)
        return { 120, 600 };
    return { 500, 1000 };
}

std::unique_ptr<RealTime> RealTime::create(std::unique_ptr<ReachabilityMonitor> monitor)
{
    // std::function needs a copyable callable and a unique_ptr is not one, so a shared pointer
    // carries it. The function yields the monitor once; a second call would return null.
    auto held = std::make_shared<std::unique_ptr<ReachabilityMonitor>>(std::move(monitor));
    return std::unique_ptr<RealTime>(new RealTime([held] { return std::move(*held); }));
}

RealTime::RealTime(std::function<std::unique_ptr<ReachabilityMonitor>()> makeMonitor)
    : m_self(std::make_shared<RealTime *>(this))
{
    schedulePing();

    const std::weak_ptr<RealTime *> weak = m_self;
    orvanta::main([weak, makeMonitor = std::move(makeMonitor)] {
        if (const auto self = weak.lock())
            (*self)->attachMonitor(makeMonitor());
    });

    Session::instance()
        .subscribeNext([weak](const SessionChange &change) {
            // On the main thread the change is handled before the emitter goes on; from elsewhere
            // a copy of it is posted.
            if (isMainThread()) {
                if (const auto self = weak.lock())
                    (*self)->handleSessionChange(change);
                return;
            }
            orvanta::main([weak, change] {
                if (const auto self = weak.lock())
                    (*self)->handleSessionChange(change);
            });
        })
        .addTo(m_forever);
}

void RealTime::attachMonitor(std::unique_ptr<ReachabilityMonitor> monitor)
{
    m_reachability = std::move(monitor);
    // Without a monitor the client still connects on session changes and after closes.
    if (!m_reachability)
        return;
    const std::weak_ptr<RealTime *> weak = m_self;
    // Set before listening starts, so that no report finds the callback missing.
    m_reachability->setStatusCallback([weak](ReachabilityStatus status) {
        if (const auto self = weak.lock())
            (*self)->reachabilityChanged(status);
    });
    m_reachability->startListening();
    // The monitor reports changes only; the status it starts with counts too.
    reachabilityChanged(m_reachability->status());
}

void RealTime::loadTransportAhead()
{
    // Every socket asks for the default TLS configuration when it is made,
    // which loads the backend (a plugin and the TLS library's set-up) once.
    QThreadPool::globalInstance()->start([] { QSslSocket::supportsSsl(); });
}

RealTime::~RealTime()
{
    // Reset first: from here weak.lock() fails, so queued work cannot reach a partly destroyed
    // object.
    m_self.reset();
    m_forever.dispose();
    m_pingTimer.cancel();
    // The current socket joins the retired ones so that one loop deletes them all; the pointer is
    // null for those already gone. Signals are cut before the delete, so that closing a live
    // socket calls no handler.
    m_retired.push_back(m_socket);
    for (const QPointer<QWebSocket> &socket : m_retired) {
        if (socket) {
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
            delete socket.data();
        }
    }
}

QString RealTime::realTimeUrl()
{
    // The staging flag is read once, at the first call; setting it later leaves this address as it
    // was.
    static const QString url
        = serviceBaseUrl(IsStagingMode.load() ? ServiceBase::StagingRealtime : ServiceBase::Realtime);
    return url;
}

QString RealTime::websocketUrl()
{
    static const QString url = realTimeUrl() + QStringLiteral("v1/realtime/websocket?token=");
    return url;
}

QUrl RealTime::socketUrl(const QString &token)
{
    // Encoded, so that no character of the token can end the query item or
    // add another one.
    return QUrl(websocketUrl() + QString::fromLatin1(QUrl::toPercentEncoding(token)), QUrl::StrictMode);
}

void RealTime::updateConnected()
{
    // The socket may be examined only on its own thread. This release store pairs with the acquire
    // load in isConnected().
    m_connected.store(m_socket && m_socket->state() == QAbstractSocket::ConnectedState, std::memory_order_release);
}

std::optional<QString> RealTime::sessionToken()
{
    std::optional<QString> token = SessionToken::read();
    // An empty token counts as none, which lets an empty m_token mean that no token is held.
    if (token && token->isEmpty())
        return std::nullopt;
    return token;
}

void RealTime::schedulePing()
{
    const std::weak_ptr<RealTime *> weak = m_self;
    // Each timer fires once and sets the next, connected or not. m_pingTimer is replaced every
    // time, so the destructor cancels the one still pending.
    m_pingTimer = TimeSource::instance().schedule(ThreadContext::main(), pingInterval, [weak] {
        if (const auto self = weak.lock()) {
            (*self)->ping();
            (*self)->schedulePing();
        }
    });
}

void RealTime::reachabilityChanged(ReachabilityStatus status)
{
    // Other statuses do nothing: losing the network does not itself close the socket.
    if (status == ReachabilityStatus::reachableViaEthernetOrWiFi || status == ReachabilityStatus::reachableViaCellular)
        connect();
}

bool RealTime::handedToMainThread(void (RealTime::*step)())
{
    // On true the caller must return at once; the step then runs from its start on the main
    // thread, where this returns false.
    if (isMainThread())
        return false;
    const std::weak_ptr<RealTime *> weak = m_self;
    orvanta::main([weak, step] {
        if (const auto self = weak.lock())
            ((*self)->*step)();
    });
    return true;
}

void RealTime::connect()
{
    if (handedToMainThread(&RealTime::connect))
        return;
    if (m_isConnecting)
        return;
    qCInfo(systemLog) << "REALTIME - ATTEMPTING CONNECT";

    // Reopens the same socket at the same URL without reading the stored token again, so a new
    // token is picked up only after m_token has been cleared.
    if (m_socket && !m_token.isEmpty()) {
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_isConnecting = true;
            m_socket->open(m_url);
        }
        return;
    }

    const std::optional<QString> token = sessionToken();
    if (!token)
        return;
    const QUrl url = socketUrl(*token);
    if (!url.isValid())
        return;

    // Set only once token and URL have passed: returning early with the flag set would make later
    // calls stop at the check above.
    m_isConnecting = true;
    m_token = *token;
    m_url = url;
    if (m_socket)
        closeSocket();

    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest);
    m_socket = socket;
    // Filled by the error signal, read by the close that follows it.
    const auto lastError = std::make_shared<std::optional<QString>>();
    const std::weak_ptr<RealTime *> weak = m_self;
    QObject::connect(socket, &QWebSocket::connected, socket, [weak] {
        if (const auto self = weak.lock())
            (*self)->didConnect();
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket, [weak](const QByteArray &message) {
        if (const auto self = weak.lock())
            (*self)->didReceiveBinary(message);
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
        [socket, lastError](QAbstractSocket::SocketError) { *lastError = socket->errorString(); });
    QObject::connect(socket, &QWebSocket::disconnected, socket, [weak, socket, lastError] {
        // Taken and cleared, because a reopened socket keeps these handlers and a later close
        // without an error must not repeat the old one.
        const std::optional<QString> error = std::exchange(*lastError, std::nullopt);
        if (const auto self = weak.lock())
            (*self)->didClose(socket, error);
    });
    // Text messages carry nothing for us.
    socket->open(url);
    updateConnected();
}

void RealTime::disconnect()
{
    if (handedToMainThread(&RealTime::disconnect))
        return;
    // A socket still connecting has no one to say goodbye to: a close would
    // write its frame to a connection not yet made.
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->close();
    else if (m_socket)
        m_socket->abort();
    updateConnected();
}

void RealTime::endSession()
{
    if (handedToMainThread(&RealTime::endSession))
        return;
    // Cleared before closing, so that the connect() following the close looks up the stored token
    // instead of reopening the old URL.
    m_token.clear();
    disconnect();
}

void RealTime::closeSocket()
{
    QWebSocket *old = m_socket;
    // Cleared before close(), so that didClose() sees a replaced socket and deletes it even if the
    // signal comes during that call.
    m_socket = nullptr;
    std::erase_if(m_retired, [](const QPointer<QWebSocket> &socket) { return socket.isNull(); });
    // An unconnected socket has no close still to come, so didClose() would not delete it.
    if (old->state() == QAbstractSocket::UnconnectedState) {
        old->deleteLater(); // its close, if any, has been handled
        return;
    }
    m_retired.push_back(old);
    old->close(); // deleted by didClose
}

void RealTime::ping()
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->ping(QByteArray());
}

void RealTime::handleSessionChange(const SessionChange &change)
{
    switch (change.kind) {
    case SessionChange::Kind::userLoaded: {
        const std::optional<QString> token = sessionToken();
        if (!token) {
            if (!m_token.isEmpty()) {
                m_token.clear();
                disconnect();
            }
            return;
        }
        // Loading a user again under the same token leaves the connection alone.
        if (*token == m_token)
            return;
        disconnect();
        // With the old token still held, connect() would reopen the old address instead of
        // building a socket for the new one.
        m_token.clear();
        connect();
        return;
    }
    case SessionChange::Kind::signingOut:
        return; // the socket lasts as long as the session
    case SessionChange::Kind::signedOut:
        endSession();
        return;
    }
}

void RealTime::didConnect()
{
    m_isConnecting = false;
    qCInfo(systemLog) << "REALTIME - CONNECTED";
    // The next close counts as the first again and draws from the shortest band.
    m_errors = 0;
    updateConnected();
}

void RealTime::didReceiveBinary(const QByteArray &message)
{
    m_isConnecting = false;
    if (const std::optional<RealTimeEvent> event = RealTimeFrame::decode(message))
        emit(*event);
}

void RealTime::didClose(QWebSocket *closed, const std::optional<QString> &error)
{
    // A socket already replaced says nothing about the attempt under way.
    if (closed == m_socket)
        m_isConnecting = false;
    else
        closed->deleteLater();
    updateConnected();

    QString line = QStringLiteral("(\"REALTIME-DISCONNECTED\", %1)").arg(error ? *error : QStringLiteral("nil"));
    // The check matters: QString::replace() with an empty search text inserts the replacement
    // around every character. The encoded form is replaced too, since the URL carries it: "a/b"
    // appears there as "a%2Fb".
    if (!m_token.isEmpty()) {
        line.replace(m_token, QStringLiteral("<token>"));
        line.replace(QString::fromLatin1(QUrl::toPercentEncoding(m_token)), QStringLiteral("<token>"));
    }
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);

    ++m_errors;
    const ReconnectBand band = reconnectBand(m_errors);
    // On the third close the band is 60 to 120, so uniform(60) adds 0 to 59 and the delay is 60 to
    // 119 seconds.
    const int delaySeconds = band.lower + int(RandomSource::instance().uniform(quint32(band.upper - band.lower)));
    const std::weak_ptr<RealTime *> weak = m_self;
    // A connection made meanwhile does not cancel this; connect() then finds the socket connected
    // or opening and opens nothing.
    orvanta::delay(delaySeconds, [weak] {
        if (const auto self = weak.lock())
            (*self)->connect();
    });
}

} // namespace orvanta
