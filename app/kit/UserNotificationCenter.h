#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QDBusPendingCallWatcher;

namespace orvanta {

// One notification for the desktop: its title, its text and what a click
// on it reports (nothing when absent).
struct UserNotification {
    QString title;
    QString informativeText;
    std::optional<QVariantMap> userInfo;
};

// The desktop's notification server (org.freedesktop.Notifications on the
// session bus) as the application's notification centre. Each delivery is
// a separate, silent entry whose click is reported: the title is the
// summary, the text the body (escaped where the server reads markup, so
// received text never becomes markup), both cut and with control and
// direction characters made visible. The user info of the last keptLimit
// entries is kept by the server's id; a click ("ActionInvoked" with
// "default") on one of them calls didActivate, on any other id nothing.
// The server's capabilities are asked once before the first delivery.
// Without a bus or a server nothing is delivered, and that is logged once
// until a delivery succeeds again. Main thread only.
class UserNotificationCenter : public QObject {
    Q_OBJECT
public:
    // Over the session bus; made on first use, never destroyed.
    static UserNotificationCenter &defaultUserNotificationCenter();
    explicit UserNotificationCenter(const QDBusConnection &bus, QObject *parent = nullptr);
    ~UserNotificationCenter() override;

    // A click on one of ours: its user info (empty when it had none).
    std::function<void(const QVariantMap &userInfo)> didActivate;

    // Whether clicks are followed: a bus was there to listen on.
    bool isWatching() const { return m_watching; }

    void deliver(const UserNotification &notification);
    // Closes every entry still kept and forgets them.
    void removeAllDeliveredNotifications();

    // The ids the server gave, oldest first.
    std::vector<uint> deliveredIds() const;
    // Deliveries handed over and not yet answered, or waiting for the
    // server's capabilities.
    int pendingCount() const { return m_pending + int(m_waiting.size()); }

    // The text as shown: the first limit characters (never half a surrogate
    // pair) and "…" when longer; C0 controls (but a line break, where
    // multiline) as their visible pictures, other control and direction
    // characters as "<U+XXXX>".
    static QString shownText(const QString &text, qsizetype limit, bool multiline);

    static constexpr qsizetype titleLimit = 200;
    static constexpr qsizetype bodyLimit = 1000;
    static constexpr std::size_t keptLimit = 200;

private Q_SLOTS:
    void actionInvoked(uint id, const QString &key);

private:
    void askCapabilities();
    void send(const UserNotification &notification);
    void reportFailure(const QString &what);
    void keep(uint id, const QVariantMap &userInfo);

    QDBusConnection m_bus;
    bool m_watching = false;
    std::optional<QStringList> m_capabilities;
    bool m_asking = false;
    std::vector<UserNotification> m_waiting;
    std::deque<uint> m_order;
    std::map<uint, QVariantMap> m_kept;
    int m_pending = 0;
    bool m_reported = false;
};

} // namespace orvanta
