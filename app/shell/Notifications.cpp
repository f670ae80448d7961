/*
 * Feeds the badge and the desktop notifications from two separate streams. Realtime events are
 * copied, moved to the main thread and passed to handle(), which chooses by thread, type and
 * preference whether deliver() is reached. Thread store actions lead to updateBadge(), which reads
 * the user, the setting and the count anew each time, so no count is kept between runs. Both
 * subscriptions live in m_forever and end with the object.
 */
#include "shell/Notifications.h"

#include "kit/DockTile.h"
#include "kit/UserNotificationCenter.h"
#include "state/AppGlobals.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/RealTime/RealTime.h"
#include "History/HistorySync.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "User/Preferences.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QPointer>

namespace orvanta {

Notifications &Notifications::sharedInstance()
{
    // Made on the first call and held by pointer, so no destructor runs at process exit, when
    // other statics it uses may already be gone.
    static auto *const notifications
        = new Notifications(DockTile::sharedInstance(), UserNotificationCenter::defaultUserNotificationCenter());
    return *notifications;
}

Notifications::Notifications(DockTile &tile, UserNotificationCenter &center)
    : m_tile(tile)
    , m_center(center)
{
    // Both callbacks can be queued past this object's life; the guarded pointer then reads null
    // and they do nothing.
    QPointer<Notifications> self(this);
    m_forever.add(RealTime::sharedInstance().subscribe([self](const RealTimeEvent &event) {
        if (event.kind() != RealTimeEvent::Case::notification || !event.notificationValue())
            return;
        // Copied by value because the lambda runs later, when the event reference may no longer be
        // valid.
        const RealTimeNotification notification = *event.notificationValue();
        app::main([self, notification] {
            if (self)
                self->handle(notification);
        });
    }));
    // A burst gives one recount: ten actions 50 ms apart update the badge once, 0.2 s after the
    // tenth.
    m_forever.add(ThreadStore::instance()
                      .debounce(durationFromSeconds(badgeDebounceSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribe([self](const auto &) {
                          if (self)
                              self->updateBadge();
                      }));
}

Notifications::~Notifications()
{
    m_forever.dispose();
}

Notifications::Badge Notifications::badgeFor(DockCount setting, qint64 count)
{
    // The empty result has no label and shown false, so writing it takes down an earlier badge.
    // With a count of 12, bool_ gives a bullet and the remaining settings give "12".
    if (setting == DockCount::none || count <= 0)
        return {};
    if (setting == DockCount::bool_)
        return { QStringLiteral("\u2022"), true };
    return { QString::number(count), true };
}

void Notifications::updateBadge()
{
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr;
    if (!preferences)
        return;
    const DockCount setting = preferences->settings().dockCount;
    // Stays 0 for none, which skips the store query and still clears the badge below.
    qint64 count = 0;
    if (setting != DockCount::none) {
        // For all, the read state is left open; any other setting asks for read == false, so bool_
        // shows its bullet for unread threads.
        const std::optional<bool> read = setting == DockCount::all ? std::nullopt : std::optional(false);
        count = ThreadStore::instance().count(MailBox(MailBox::Kind::inbox), read, false);
    }
    const Badge badge = badgeFor(setting, count);
    m_tile.setBadgeLabel(badge.label);
    m_tile.setShowsApplicationBadge(badge.shown);
}

void Notifications::handle(const RealTimeNotification &notification)
{
    // Runs before any choice below, so an event that shows nothing still brings the history up to
    // date.
    HistorySync::sharedInstance().sync(false, std::nullopt);
    if (!notification.thread) {
        deliver(notification.title, notification.message, std::nullopt);
        return;
    }
    const QVariantMap userInfo { { QStringLiteral("thread"), *notification.thread } };
    if (notification.type == QLatin1String("track"))
        notifyTracking(notification, userInfo);
    else if (notification.type == QLatin1String("mail"))
        notifyMail(notification, userInfo);
}

void Notifications::notifyTracking(const RealTimeNotification &notification, const QVariantMap &userInfo)
{
    switch (Preferences::sharedPreferences()->trackingNotifications()) {
    case TrackingNotifications::All:
        deliver(notification.title, notification.message, userInfo);
        break;
    case TrackingNotifications::First:
        // An event that doesn't say whether it is the first counts as not first.
        if (notification.first.value_or(false))
            deliver(notification.title, notification.message, userInfo);
        break;
    case TrackingNotifications::None:
        break;
    }
}

void Notifications::notifyMail(const RealTimeNotification &notification, const QVariantMap &userInfo)
{
    if (Preferences::sharedPreferences()->mailNotifications() == MailNotifications::New)
        deliver(notification.title, notification.message, userInfo);
}

void Notifications::deliver(const QString &title, const QString &message, const std::optional<QVariantMap> &userInfo)
{
    m_center.deliver(UserNotification { title, message, userInfo });
}

} // namespace orvanta
