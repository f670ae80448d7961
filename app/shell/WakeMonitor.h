#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace orvanta {

// Tells when the computer woke from sleep: logind's PrepareForSleep(false)
// on the system bus. Without a system bus or logind it never fires; that is
// logged once.
class WakeMonitor : public QObject {
    Q_OBJECT
public:
    explicit WakeMonitor(std::function<void()> onWake, QObject *parent = nullptr);
    // On the given bus in place of the system bus.
    WakeMonitor(const QDBusConnection &bus, std::function<void()> onWake, QObject *parent = nullptr);

    // Whether the signal is subscribed.
    bool isWatching() const { return m_watching; }

private Q_SLOTS:
    void prepareForSleep(bool starting);

private:
    std::function<void()> m_onWake;
    bool m_watching = false;
};

} // namespace orvanta
