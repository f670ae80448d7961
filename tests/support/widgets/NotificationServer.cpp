/*
 * Stands in for the desktop side of D-Bus: it starts a private dbus-daemon, then puts a
 * notification service and a signal listener on it. The bus object comes first, because the other
 * two connect through its address. Calls and signals from the program arrive as slots and are
 * appended to public vectors for the test to read, so the event loop must run for them to come in.
 */
#include "support/widgets/NotificationServer.h"

#include "support/Wait.h"

#include <atomic>

namespace orvanta::test {

namespace {

QString freshConnectionName(const char *what)
{
    // Qt keeps connections by name for the whole process, and a name in use would give back the
    // existing connection. Both classes share the counter: after "test-notifications-1" comes
    // "test-launcher-2".
    static std::atomic<int> made { 0 };
    return QStringLiteral("test-%1-%2").arg(QLatin1String(what)).arg(++made);
}

} // namespace

PrivateSessionBus::PrivateSessionBus()
{
    // Without forking, the daemon stays the child that QProcess watches and can stop; its address
    // is printed to descriptor 1, standard output, where it is read below.
    m_daemon.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    if (!m_daemon.waitForStarted())
        return;
    // Ends on a full line or on the daemon's exit, so a failed start need not use up the deadline.
    // The address then stays empty and isRunning() is false.
    if (!waitFor([&] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; })
        || !m_daemon.canReadLine())
        return;
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        m_savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_savedAddress)
        qputenv("DBUS_SESSION_BUS_ADDRESS", *m_savedAddress);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // Asks first, and kills only when the daemon has not ended within 10 seconds.
        if (!m_daemon.waitForFinished(10000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
}

QDBusConnection PrivateSessionBus::connect(const QString &name) const
{
    return QDBusConnection::connectToBus(m_address, name);
}

RecordingNotificationServer::RecordingNotificationServer(const PrivateSessionBus &bus, QStringList capabilities)
    : m_name(freshConnectionName("notifications"))
    , m_connection(bus.connect(m_name))
    , m_capabilities(std::move(capabilities))
{
    // The object is registered before the service name, so a client that sees the name finds the
    // object behind it. A failed step skips the rest and leaves m_registered false.
    m_registered = m_connection.isConnected()
        && m_connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        && m_connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

RecordingNotificationServer::~RecordingNotificationServer()
{
    m_connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    m_connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(m_name);
}

void RecordingNotificationServer::invokeAction(uint id, const QString &key)
{
    Q_EMIT ActionInvoked(id, key);
}

QStringList RecordingNotificationServer::GetCapabilities()
{
    ++capabilityQueries;
    return m_capabilities;
}

uint RecordingNotificationServer::Notify(const QString &appName, uint /*replacesId*/, const QString & /*appIcon*/,
    const QString &summary, const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
{
    // The id is the position in the list plus one: with two calls recorded, the next gets 3. A
    // call that replaces a notification is recorded as a new one too.
    const uint id = uint(notified.size() + 1);
    notified.push_back({ id, appName, summary, body, actions, hints, timeout });
    return id;
}

void RecordingNotificationServer::CloseNotification(uint id)
{
    closed.push_back(id);
    // Reason 3 is the notification specification's value for a close requested through
    // CloseNotification.
    Q_EMIT NotificationClosed(id, 3);
}

LauncherListener::LauncherListener(const PrivateSessionBus &bus)
    : m_name(freshConnectionName("launcher"))
    , m_connection(bus.connect(m_name))
{
    // The empty service name accepts the signal from any sender; path, interface and signal name
    // must still match.
    m_listening = m_connection.isConnected()
        && m_connection.connect(QString(), QStringLiteral("/org/orvanta/LauncherEntry"),
            QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"), this,
            SLOT(update(QString, QVariantMap)));
}

LauncherListener::~LauncherListener()
{
    QDBusConnection::disconnectFromBus(m_name);
}

void LauncherListener::update(const QString &uri, const QVariantMap &properties)
{
    updates.push_back({ uri, properties });
}

} // namespace orvanta::test
