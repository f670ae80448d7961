#pragma once

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/ReachabilityMonitor.h"
#include "Base/Network/Session.h"
#include "Base/RealTime/RealTimeEvent.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/Publisher.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

// The process-wide bus of realtime events, and the client of the realtime
// service's websocket that feeds it.
//
// Any component may subscribe, and any component may emit an event itself to
// make its followers run at once; subscribers get each event synchronously on
// the emitting thread. Notices from the wire are decoded by RealTimeFrame and
// emitted on the main thread.
//
// The client keeps one websocket open for the signed-in user, authenticated by
// the session token (SessionToken) in the URL's "token" query
// item, percent-encoded, since the service's handshake reads it there; so
// neither the URL nor the token is ever logged or dumped. States:
//
//   idle        no socket, or a closed one with no token held; connect() leaves
//               it when the keychain holds a token
//   connecting  isConnecting(): an open was started and not yet answered; left
//               by the connected or closed callback, or any binary message
//   connected   pinged every 25 s (virtual time in tests)
//   waiting     after every close (also one this object asked for): connect()
//               runs again after a random delay that grows with errors(), the
//               closes since the last successful connect (see reconnectBand)
//
// It connects when the reachability monitor reports the network reachable and
// follows the Session: a user loaded under a new session token replaces the
// socket, a sign-out closes it. Everything here runs on the main thread; calls from other threads
// are moved there. Undecodable or unknown messages are dropped silently and
// leave the connection alone.
class RealTime : public Publisher<RealTimeEvent> {
public:
    static constexpr Duration pingInterval = std::chrono::seconds(25);

    // Delays after a close are drawn from lower to upper - 1 whole seconds.
    struct ReconnectBand {
        int lower;
        int upper;
    };
    // The band for the number of closes since the last connect (from 1):
    // 1: 5-15, 2-3: 60-120, 4-5: 120-600, 6 and more: 500-1000.
    static ReconnectBand reconnectBand(int errors);

    // Created on first use, from any thread, never destroyed; its
    // reachability monitor (the system's) is made on the main thread.
    static RealTime &sharedInstance();
    // An instance of its own over monitor (or none). Make and destroy it on the
    // main thread.
    static std::unique_ptr<RealTime> create(std::unique_ptr<ReachabilityMonitor> monitor);
    // Loads the sockets' TLS backend on a pool thread, so the first socket,
    // made on the main thread at sign-in, does not wait for the load there.
    static void loadTransportAhead();
    ~RealTime() override;

    // The realtime base (ServiceBase::Realtime, or the staging one), and the
    // websocket address up to the token; both fixed at their first use.
    static QString realTimeUrl();
    static QString websocketUrl();
    // The address for token, the token percent-encoded.
    static QUrl socketUrl(const QString &token);

    // Opens the connection unless it is open or being opened.
    void connect();
    // Closes the current socket normally. Socket and token are kept, so a later
    // connect() opens the same address again.
    void disconnect();
    // A ping frame with an empty payload, only while the socket is connected.
    void ping();
    // The signed-in session ends, whether or not a sign-out is announced:
    // the socket is closed and its token forgotten, as at a sign-out. Any
    // thread; the close is made on the main thread.
    void endSession();

    // The current socket, null when none was built yet. Main thread only; the
    // connection is up when it exists and its state is ConnectedState.
    QWebSocket *socket() const { return m_socket; }
    // Whether the connection is up, as of the main thread's last look; for
    // callers on any thread.
    bool isConnected() const { return m_connected.load(std::memory_order_acquire); }
    bool isConnecting() const { return m_isConnecting; }
    int errors() const { return m_errors; }

private:
    // Off the main thread, step is handed to it (run there if this is still
    // alive) and true returned; on it, false.
    bool handedToMainThread(void (RealTime::*step)());
    // makeMonitor runs on the main thread's next turn: the system's monitor
    // loads its backend there, and a process whose main thread never turns
    // (a benchmark) loads none.
    explicit RealTime(std::function<std::unique_ptr<ReachabilityMonitor>()> makeMonitor);

    void attachMonitor(std::unique_ptr<ReachabilityMonitor> monitor);

    void schedulePing();
    void reachabilityChanged(ReachabilityStatus status);
    void handleSessionChange(const SessionChange &change);
    static std::optional<QString> sessionToken();
    // Lets the socket go: closed now, deleted once its close has been handled.
    void closeSocket();
    // After every change of the socket or its state.
    void updateConnected();

    // The websocket's callbacks, on the main thread.
    void didConnect();
    void didReceiveBinary(const QByteArray &message);
    void didClose(QWebSocket *closed, const std::optional<QString> &error);

    // Held weakly by timers, reconnects and callbacks: a client gone away
    // (tests only) is left alone.
    std::shared_ptr<RealTime *> m_self;
    CompositeDisposable m_forever;
    CancelHandle m_pingTimer;
    std::unique_ptr<ReachabilityMonitor> m_reachability;

    QPointer<QWebSocket> m_socket;
    // Replaced sockets whose close is still under way; each deletes itself
    // once its close has been handled.
    std::vector<QPointer<QWebSocket>> m_retired;
    QUrl m_url;
    int m_errors = 0;
    QString m_token;
    bool m_isConnecting = false;
    std::atomic<bool> m_connected = false;
};

} // namespace orvanta
