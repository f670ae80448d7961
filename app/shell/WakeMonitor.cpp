/*
 * Subscribes to logind's sleep signal on a D-Bus connection and runs the given callback when the
 * signal reports that sleep has ended. The public constructor for normal use passes the system bus
 * to the other one, which does the subscribing and logs why a wake may go unnoticed.
 */
#include "shell/WakeMonitor.h"

#include "SupportingFiles/SystemLog.h"

#include <QDBusConnectionInterface>
#include <QDBusError>

namespace orvanta {

WakeMonitor::WakeMonitor(std::function<void()> onWake, QObject *parent)
    : WakeMonitor(QDBusConnection::systemBus(), std::move(onWake), parent)
{
}

WakeMonitor::WakeMonitor(const QDBusConnection &bus, std::function<void()> onWake, QObject *parent)
    : QObject(parent)
    , m_onWake(std::move(onWake))
{
    QDBusConnection connection(bus);
    // Returning here leaves m_watching false.
    if (!connection.isConnected()) {
        qCInfo(systemLog()) << "No system bus: a wake from sleep starts no sync";
        return;
    }
    // The slot is found by its text signature, so renaming prepareForSleep or changing its
    // parameter breaks the subscription at run time, not at compile time.
    m_watching = connection.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(prepareForSleep(bool)));
    if (!m_watching)
        qCInfo(systemLog()) << "Cannot watch logind for sleep:" << connection.lastError().message();
    else if (connection.interface()
        && !connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")))
        qCInfo(systemLog()) << "logind is not running: a wake from sleep starts no sync until it is";
}

void WakeMonitor::prepareForSleep(bool starting)
{
    // The signal comes twice per sleep: true before it, false after it. Only the second counts.
    if (!starting && m_onWake)
        m_onWake();
}

} // namespace orvanta
