#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace orvanta::test {

// A session bus of the test's own (dbus-daemon), named by the process's
// DBUS_SESSION_BUS_ADDRESS while it lives. Make it before anything connects
// to a session bus.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    // A connection of its own to the bus, under a name not used before.
    QDBusConnection connect(const QString &name) const;

private:
    QProcess m_daemon;
    QString m_address;
    std::optional<QByteArray> m_savedAddress;
};

// The desktop's notification server as a recorder: it answers Notify with
// ids from 1, records Notify and CloseNotification, offers the capabilities
// it is given and reports a click when the test asks.
class RecordingNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notified {
        uint id = 0;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };

    RecordingNotificationServer(const PrivateSessionBus &bus, QStringList capabilities);
    ~RecordingNotificationServer() override;

    bool isRegistered() const { return m_registered; }
    // Sends ActionInvoked(id, key).
    void invokeAction(uint id, const QString &key = QStringLiteral("default"));

    std::vector<Notified> notified;
    std::vector<uint> closed;
    int capabilityQueries = 0;

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout);
    void CloseNotification(uint id);

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QString m_name;
    QDBusConnection m_connection;
    QStringList m_capabilities;
    bool m_registered = false;
};

// Listens for the launcher-entry signal on the bus.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    explicit LauncherListener(const PrivateSessionBus &bus);
    ~LauncherListener() override;

    bool isListening() const { return m_listening; }
    struct Update {
        QString uri;
        QVariantMap properties;
    };
    std::vector<Update> updates;

private Q_SLOTS:
    void update(const QString &uri, const QVariantMap &properties);

private:
    QString m_name;
    QDBusConnection m_connection;
    bool m_listening = false;
};

} // namespace orvanta::test
