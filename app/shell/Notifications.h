#pragma once

#include "Observables/CompositeDisposable.h"
#include "User/PreferenceSettings.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvanta {

class DockTile;
class UserNotificationCenter;
struct RealTimeNotification;

// Keeps the launcher badge in step with the inbox and the user's dock-count
// setting, and turns the realtime service's notifications into desktop
// notifications by this device's settings. One per process, made at launch
// and never released; a test makes its own over its own tile and centre.
//
// Realtime events are moved to the main thread, where each starts an
// incremental history sync and is then delivered or not: without a thread
// always, without user info; "track" by the tracking setting (first: only
// when the event says first), "mail" by the mail setting, any other type
// (letter case counts) never. The thread store's actions, debounced 0.2 s,
// recount the badge. Main thread only.
class Notifications : public QObject {
public:
    static Notifications &sharedInstance();
    Notifications(DockTile &tile, UserNotificationCenter &center);
    ~Notifications() override;

    // Recounts the inbox by the signed-in user's setting and writes the
    // badge; without a user or preferences the badge stays as it is.
    void updateBadge();

    // The badge for a setting and the count it asks for (none: no count).
    struct Badge {
        QString label;
        bool shown = false;
    };
    static Badge badgeFor(DockCount setting, qint64 count);

    static constexpr double badgeDebounceSeconds = 0.2;

private:
    void handle(const RealTimeNotification &notification);
    void notifyTracking(const RealTimeNotification &notification, const QVariantMap &userInfo);
    void notifyMail(const RealTimeNotification &notification, const QVariantMap &userInfo);
    void deliver(const QString &title, const QString &message, const std::optional<QVariantMap> &userInfo);

    DockTile &m_tile;
    UserNotificationCenter &m_center;
    CompositeDisposable m_forever;
};

} // namespace orvanta
