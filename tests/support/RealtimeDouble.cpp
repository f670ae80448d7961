/*
 * Lets a test watch and steer the realtime endpoint from its own thread. Queries and the refusal
 * status go through the shared state under its mutex, while whatever touches sockets is handed to
 * the host through run().
 */
#include "support/RealtimeDouble.h"

#include "support/HttpReply.h"
#include "support/ServiceDoubleHost.h"
#include "support/Wait.h"

#include <QJsonObject>

namespace orvanta::test {

RealtimeDouble::RealtimeDouble(std::shared_ptr<ServiceDoubleState> state, ServiceDoubleHost *host)
    : m_state(std::move(state))
    , m_host(host)
{
}

std::vector<RealtimeConnection> RealtimeDouble::connections() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->realtime;
}

int RealtimeDouble::connectionCount() const
{
    std::lock_guard lock(m_state->mutex);
    return int(m_state->realtime.size());
}

int RealtimeDouble::openCount() const
{
    std::lock_guard lock(m_state->mutex);
    return int(std::count_if(m_state->realtime.begin(), m_state->realtime.end(),
        [](const RealtimeConnection &connection) { return connection.open; }));
}

bool RealtimeDouble::waitForConnections(int count, std::chrono::milliseconds deadline) const
{
    // The count includes closed connections, so waiting for a reconnect after one dropped client
    // means waiting for 2. The mutex is taken afresh at each check, not held through the wait.
    return waitFor([&] { return connectionCount() >= count; }, deadline);
}

int RealtimeDouble::push(const QString &name, const QJsonValue &data, int connection)
{
    QJsonObject notice { { QStringLiteral("name"), name } };
    // Only undefined leaves the member out; a JSON null is sent as "data": null.
    if (!data.isUndefined())
        notice.insert(QStringLiteral("data"), data);
    return pushBinary(jsonBytes(notice), connection);
}

int RealtimeDouble::pushBinary(const QByteArray &message, int connection)
{
    int sent = 0;
    // The result is written by reference and returned right after, which relies on run() finishing
    // the block before it returns.
    m_host->run([&] { sent = m_host->send(connection, message, true); });
    return sent;
}

int RealtimeDouble::pushText(const QString &message, int connection)
{
    int sent = 0;
    m_host->run([&] { sent = m_host->send(connection, message.toUtf8(), false); });
    return sent;
}

void RealtimeDouble::dropAll()
{
    m_host->run([&] { m_host->dropRealtime(); });
}

void RealtimeDouble::refuseUpgrades(int status)
{
    // Only the stored status changes here; connections already open are left alone.
    std::lock_guard lock(m_state->mutex);
    m_state->upgradeRefusal = status;
}

void RealtimeDouble::holdUpgrades(bool hold)
{
    m_host->run([&] { m_host->holdUpgrades(hold); });
}

int RealtimeDouble::refusedCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->refusedUpgrades;
}

} // namespace orvanta::test
