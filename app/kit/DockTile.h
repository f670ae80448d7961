#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

namespace orvanta {

// The application's launcher tile: its badge, a label and whether it shows.
// Every change is sent to the desktop's launcher as the launcher-entry
// signal "Update" for "application://orvanta.desktop", which carries numbers
// only: a label of decimal digits goes as "count" with "count-visible", any
// other label (the "•" of unread mail) as "urgent"; a hidden badge sends
// both off. Without a session bus nothing is sent, which is logged once.
// Main thread only.
class DockTile {
public:
    // Over the session bus; made on first use, never destroyed.
    static DockTile &sharedInstance();
    explicit DockTile(const QDBusConnection &bus);

    QString badgeLabel() const { return m_label; }
    void setBadgeLabel(const QString &label);
    bool showsApplicationBadge() const { return m_shown; }
    void setShowsApplicationBadge(bool shown);

    // The signal's properties for a label and visibility.
    static QVariantMap launcherProperties(const QString &label, bool shown);

    static constexpr QLatin1StringView applicationUri { "application://orvanta.desktop" };
    static constexpr QLatin1StringView objectPath { "/org/orvanta/LauncherEntry" };
    static constexpr QLatin1StringView interfaceName { "com.canonical.Unity.LauncherEntry" };

private:
    void send();

    QDBusConnection m_bus;
    QString m_label;
    bool m_shown = false;
    bool m_reported = false;
};

} // namespace orvanta
