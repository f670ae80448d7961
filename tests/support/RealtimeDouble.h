#pragma once

#include "support/RealtimeConnection.h"
#include "support/Wait.h"

#include <QJsonValue>

#include <chrono>
#include <memory>
#include <vector>

namespace orvanta::test {

class ServiceDoubleHost;
struct ServiceDoubleState;

// The realtime websocket endpoint of a ServiceDouble, on the paths
// "v1/realtime/websocket" under its production and staging realtime bases.
// It accepts every upgrade unless told to refuse, records each client's URL
// and messages, answers pings, and pushes notices on demand. Callable from
// any thread.
class RealtimeDouble {
public:
    static constexpr int allConnections = 0;

    std::vector<RealtimeConnection> connections() const;
    int connectionCount() const; // accepted so far, open or not
    int openCount() const;
    // Runs the main event loop until that many clients have connected in all.
    bool waitForConnections(int count, std::chrono::milliseconds deadline = eventDeadline) const;

    // Sends a binary message holding {"name": name, "data": data} ("data"
    // left out when undefined) to one open client or to all; returns how
    // many it went to.
    int push(const QString &name, const QJsonValue &data = QJsonValue(QJsonValue::Undefined),
        int connection = allConnections);
    // Any bytes as one binary message, or any text as one text message.
    int pushBinary(const QByteArray &message, int connection = allConnections);
    int pushText(const QString &message, int connection = allConnections);
    // Closes every client's socket at once, without a closing handshake.
    void dropAll();

    // Answers later upgrade requests with this status instead of accepting
    // them; 0 accepts again.
    void refuseUpgrades(int status);
    int refusedCount() const;
    // While held, upgrade requests get no answer, so their clients stay
    // connecting; releasing (false) answers the waiting ones.
    void holdUpgrades(bool hold);

private:
    friend class ServiceDouble;
    RealtimeDouble(std::shared_ptr<ServiceDoubleState> state, ServiceDoubleHost *host);

    std::shared_ptr<ServiceDoubleState> m_state;
    ServiceDoubleHost *m_host;
};

} // namespace orvanta::test
