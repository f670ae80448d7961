/*
 * Serves an account's calendar events in the form of the Google Calendar interface: a GET finds
 * events by their iCalUID, a PATCH records the account's own reply to an invitation. handle maps
 * the bearer token to an account and its owner, then works on that owner's event map by reference
 * while holding the state's mutex. Events in replies pass through shownEvent, which marks the
 * account's attendee entry on a copy, so the mark does not reach the stored event.
 */
#include "localservice/GoogleCalendarRoutes.h"

#include "localservice/wire/LoopbackBases.h"

#include <QJsonArray>
#include <QUrl>

namespace orvanta::localservice {

namespace {

using loopback::HttpReply;
using loopback::HttpRequest;

const QString eventsPath = QStringLiteral("v3/calendars/primary/events");

HttpReply calendarError(int status, const QString &message)
{
    return HttpReply::json(status,
        QJsonObject { { QStringLiteral("error"),
            QJsonObject { { QStringLiteral("code"), status }, { QStringLiteral("message"), message } } } });
}

// The event as the account sees it: its own attendee entry marked "self".
QJsonObject shownEvent(QJsonObject event, const QString &email)
{
    QJsonArray attendees = event.value(QLatin1String("attendees")).toArray();
    for (qsizetype i = 0; i < attendees.size(); ++i) {
        QJsonObject attendee = attendees[i].toObject();
        if (attendee.value(QLatin1String("email")).toString().compare(email, Qt::CaseInsensitive) == 0) {
            attendee.insert(QStringLiteral("self"), true);
            attendees[i] = attendee;
        }
    }
    event.insert(QStringLiteral("attendees"), attendees);
    return event;
}

bool isResponseStatus(const QJsonValue &value)
{
    // The match is exact and case-sensitive, so "Accepted" or a value that is not a string is
    // refused.
    static const QStringList known { QStringLiteral("accepted"), QStringLiteral("declined"),
        QStringLiteral("tentative"), QStringLiteral("needsAction"), QStringLiteral("needsResponse") };
    return value.isString() && known.contains(value.toString());
}

} // namespace

GoogleCalendarRoutes::GoogleCalendarRoutes(std::shared_ptr<LocalServiceState> state)
    : m_state(std::move(state))
{
}

std::optional<HttpReply> GoogleCalendarRoutes::handle(const HttpRequest &request) const
{
    const QString base = loopback::basePrefix(loopback::LoopbackBase::GoogleCalendar);
    if (!request.path.startsWith(base))
        return std::nullopt;
    const QString path = request.path.mid(base.size());
    const bool list = path == eventsPath;
    // Past eventsPath just one more segment is allowed: "v3/calendars/primary/events/e1" names an
    // event, "v3/calendars/primary/events/e1/x" does not.
    const bool one = path.startsWith(eventsPath + u'/') && !path.mid(eventsPath.size() + 1).contains(u'/');
    // Under the base prefix nullopt is no longer returned: a path or method not handled here gets
    // a 404.
    if (!(list && request.method == "GET") && !(one && request.method == "PATCH"))
        return calendarError(404, QStringLiteral("Not Found"));

    const QByteArray authorization = request.header("Authorization");
    std::lock_guard lock(m_state->mutex);
    QString accountId;
    QJsonObject account;
    UserRecords *owner = nullptr;
    if (authorization.startsWith("Bearer ")) {
        const auto token = m_state->providerTokens.find(QString::fromLatin1(authorization.mid(7)));
        if (token != m_state->providerTokens.end()) {
            accountId = token->second;
            owner = m_state->ownerOfAccount(accountId, &account);
        }
    }
    if (!owner)
        return calendarError(401, QStringLiteral("Request had invalid authentication credentials."));
    const QString email = account.value(QLatin1String("email")).toString();
    // An account with no events yet gets an empty map here, so a list comes out empty and a PATCH
    // ends in 404.
    std::map<QString, QJsonObject> &events = owner->calendarEvents[accountId];

    if (list) {
        const QString uid = request.queryItem(QStringLiteral("iCalUID"));
        QJsonArray items;
        for (const auto &[id, event] : events) {
            // Without an iCalUID in the query the list is empty rather than holding all events.
            if (!uid.isEmpty() && event.value(QLatin1String("iCalUID")).toString() == uid)
                items.append(shownEvent(event, email));
        }
        return HttpReply::json(200,
            QJsonObject { { QStringLiteral("kind"), QStringLiteral("calendar#events") },
                { QStringLiteral("summary"), email }, { QStringLiteral("items"), items } });
    }

    const QString id = QUrl::fromPercentEncoding(path.mid(eventsPath.size() + 1).toUtf8());
    const auto found = events.find(id);
    if (found == events.end())
        return calendarError(404, QStringLiteral("Not Found"));
    // A body that is no JSON object, or has no attendees array, also comes out as an empty array
    // and gets the 400.
    const QJsonArray changes = request.json.toObject().value(QLatin1String("attendees")).toArray();
    if (changes.isEmpty())
        return calendarError(400, QStringLiteral("attendees holds no entry"));
    // Changes go to a copy that is written back after the last entry has passed, so a refused
    // request leaves the stored event as it was.
    QJsonObject event = found->second;
    QJsonArray attendees = event.value(QLatin1String("attendees")).toArray();
    for (const QJsonValue &change : changes) {
        const QJsonObject entry = change.toObject();
        const QString address = entry.value(QLatin1String("email")).toString();
        // Only the account's own entry can be answered for.
        const bool own = address.isEmpty() ? entry.value(QLatin1String("self")).toBool()
                                           : address.compare(email, Qt::CaseInsensitive) == 0;
        // An entry of {"self": true, "responseStatus": "declined"} passes without an address. Once
        // an address is given it alone decides, and "self" is not looked at.
        if (!own || !isResponseStatus(entry.value(QLatin1String("responseStatus"))))
            return calendarError(400, QStringLiteral("an attendee entry that is not the account's own"));
        bool changed = false;
        for (qsizetype i = 0; i < attendees.size(); ++i) {
            QJsonObject attendee = attendees[i].toObject();
            if (attendee.value(QLatin1String("email")).toString().compare(email, Qt::CaseInsensitive) == 0) {
                // Only the response status is taken over; other fields of the sent entry are
                // ignored. If several entries are the account's own, the last one wins.
                attendee.insert(QStringLiteral("responseStatus"), entry.value(QLatin1String("responseStatus")));
                attendees[i] = attendee;
                changed = true;
            }
        }
        if (!changed)
            return calendarError(403, QStringLiteral("the account is not invited to this event"));
    }
    event.insert(QStringLiteral("attendees"), attendees);
    event.insert(QStringLiteral("updated"), m_state->now().toString(Qt::ISODateWithMs));
    found->second = event;
    return HttpReply::json(200, shownEvent(event, email));
}

} // namespace orvanta::localservice
