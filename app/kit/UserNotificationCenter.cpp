/*
 * Sends desktop notifications over D-Bus and routes clicks back to the application. deliver()
 * either sends at once or queues the notification and asks the server for its capabilities; the
 * reply sets m_capabilities and empties the queue through send(). A successful Notify reply brings
 * the server's id, under which keep() stores the user info, and actionInvoked() looks it up there
 * when a click arrives. A failed Notify clears m_capabilities, so the next delivery starts with
 * the question again.
 */
#include "kit/UserNotificationCenter.h"

#include "SupportingFiles/ShownNames.h"
#include "SupportingFiles/SystemLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace orvanta {

namespace {

const QString serverName = QStringLiteral("org.freedesktop.Notifications");
const QString serverPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage serverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(serverName, serverPath, serverName, method);
}

} // namespace

UserNotificationCenter &UserNotificationCenter::defaultUserNotificationCenter()
{
    static auto *const center = new UserNotificationCenter(QDBusConnection::sessionBus());
    return *center;
}

UserNotificationCenter::UserNotificationCenter(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    // A closed entry stays kept: a server may report the close before the
    // click that caused it.
    m_watching = m_bus.connect(
        serverName, serverPath, serverName, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
}

UserNotificationCenter::~UserNotificationCenter() = default;

// Cuts first and substitutes afterwards, so the result can be longer than limit: one control
// character may grow to eight.
QString UserNotificationCenter::shownText(const QString &text, qsizetype limit, bool multiline)
{
    qsizetype end = std::min(text.size(), limit);
    // With "ab" followed by an emoji and a limit of 3, the size is 4 and end starts at 3, just
    // after the high half; stepping back to 2 gives "ab…".
    if (end > 0 && end < text.size() && text.at(end - 1).isHighSurrogate())
        --end;
    QString shown;
    shown.reserve(end + 16);
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == u'\n' && multiline) {
            shown.append(c);
        } else if (u < 0x20) {
            // A tab, 0x09, becomes U+2409; a line break in a title becomes U+240A.
            shown.append(QChar(char16_t(0x2400 + u)));
        } else if (u == 0x7F) {
            shown.append(QChar(char16_t(0x2421)));
        } else if ((u >= 0x80 && u < 0xA0) || isDirectionControl(u)) {
            // 0x9B is padded to four digits as "<U+009b>", and toUpper() makes it "<U+009B>".
            shown.append(QStringLiteral("<U+%1>").arg(uint(u), 4, 16, QLatin1Char('0')).toUpper());
        } else {
            shown.append(c);
        }
    }
    if (end < text.size())
        shown.append(QChar(char16_t(0x2026)));
    return shown;
}

void UserNotificationCenter::deliver(const UserNotification &notification)
{
    if (!m_bus.isConnected()) {
        reportFailure(QStringLiteral("no session bus"));
        return;
    }
    if (m_capabilities) {
        send(notification);
        return;
    }
    // Held until the server says whether it reads markup; bounded, as a
    // server may take its time to answer.
    if (m_waiting.size() >= keptLimit)
        m_waiting.erase(m_waiting.begin());
    m_waiting.push_back(notification);
    askCapabilities();
}

void UserNotificationCenter::askCapabilities()
{
    // One question at a time: deliveries made meanwhile only join m_waiting and are sent by the
    // same reply.
    if (m_asking)
        return;
    m_asking = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(serverCall(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QStringList> reply = *call;
        // Emptied before the error check: when the question fails, the held notifications are
        // dropped rather than retried.
        std::vector<UserNotification> waiting;
        waiting.swap(m_waiting);
        if (reply.isError()) {
            reportFailure(reply.error().name());
            return; // asked again at the next delivery
        }
        // Set before the loop, since send() reads it to decide on escaping.
        m_capabilities = reply.value();
        for (const UserNotification &notification : waiting)
            send(notification);
    });
}

void UserNotificationCenter::send(const UserNotification &notification)
{
    const bool markup = m_capabilities && m_capabilities->contains(QStringLiteral("body-markup"));
    // Cut before escaping, so the limit counts characters of the text and an entity is never cut
    // in half.
    QString body = shownText(notification.informativeText, bodyLimit, true);
    if (markup)
        body = body.toHtmlEscaped();
    QDBusMessage call = serverCall(QStringLiteral("Notify"));
    // Argument order and types must match the Notify signature. The 0 replaces no earlier entry,
    // and -1 leaves the expiry time to the server.
    call << QStringLiteral("Orvanta") << uint(0) << QString() << shownText(notification.title, titleLimit, false)
         << body << QStringList { QStringLiteral("default"), QString() }
         << QVariantMap { { QStringLiteral("desktop-entry"), QStringLiteral("orvanta") },
                { QStringLiteral("suppress-sound"), true } }
         << int(-1);
    ++m_pending;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // Copied for the lambda, as the referenced notification may be gone when the answer comes.
    const QVariantMap userInfo = notification.userInfo.value_or(QVariantMap());
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, userInfo](QDBusPendingCallWatcher *answer) {
        answer->deleteLater();
        --m_pending;
        const QDBusPendingReply<uint> reply = *answer;
        if (reply.isError()) {
            // The server may have gone: its capabilities are asked anew.
            m_capabilities.reset();
            reportFailure(reply.error().name());
            return;
        }
        m_reported = false;
        keep(reply.value(), userInfo);
    });
}

void UserNotificationCenter::keep(uint id, const QVariantMap &userInfo)
{
    // An id the server hands out again gets new user info but keeps its old place, so m_order
    // holds no duplicates and matches the keys of m_kept.
    if (m_kept.count(id) == 0)
        m_order.push_back(id);
    m_kept[id] = userInfo;
    while (m_order.size() > keptLimit) {
        m_kept.erase(m_order.front());
        m_order.pop_front();
    }
}

void UserNotificationCenter::reportFailure(const QString &what)
{
    if (m_reported)
        return;
    m_reported = true;
    qCInfo(systemLog()) << "Desktop notifications are not delivered:" << what;
}

void UserNotificationCenter::removeAllDeliveredNotifications()
{
    for (const uint id : m_order) {
        QDBusMessage call = serverCall(QStringLiteral("CloseNotification"));
        call << id;
        m_bus.asyncCall(call);
    }
    m_order.clear();
    m_kept.clear();
}

std::vector<uint> UserNotificationCenter::deliveredIds() const
{
    return { m_order.begin(), m_order.end() };
}

void UserNotificationCenter::actionInvoked(uint id, const QString &key)
{
    if (key != QLatin1String("default"))
        return;
    const auto found = m_kept.find(id);
    if (found == m_kept.end())
        return; // not ours, or forgotten
    // A copy, because didActivate may clear m_kept and take the found entry with it.
    const QVariantMap userInfo = found->second;
    if (didActivate)
        didActivate(userInfo);
}

} // namespace orvanta
