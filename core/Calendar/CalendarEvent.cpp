/*
 * Turns the three sources of a meeting (stored JSON, a CalendarItem, a Google event resource) into
 * one CalendarEvent, and that back into JSON for storage and text for display. One table of reply
 * texts serves both reading and writing, so a status written by json() reads back as the same
 * status. A source value that is missing leaves the default standing. timestamp() joins the
 * formatted start to the length from calendarEventLengthText().
 */
#include "Calendar/CalendarEvent.h"

#include "Base/Dispatch/TimeSource.h"
#include "Calendar/CalendarBackend.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"

#include <QJsonArray>

#include <cmath>

namespace orvanta {

namespace {

// A new enumerator needs its row here: without one rawValue() runs past the table into
// Q_UNREACHABLE(). The texts end up in stored records, so changing one makes older records fall
// back to needsResponse.
constexpr struct {
    CalendarEventStatus status;
    const char *raw;
} calendarEventStatuses[] = {
    { CalendarEventStatus::accepted, "accepted" },
    { CalendarEventStatus::declined, "declined" },
    { CalendarEventStatus::tentative, "tentative" },
    { CalendarEventStatus::needsResponse, "needsResponse" },
};

// A Google resource's "start" or "end": only a timed moment counts.
std::optional<QDateTime> googleMoment(const QJsonObject &resource, QStringView key)
{
    const std::optional<QJsonObject> moment = jsonObject(resource, key);
    if (!moment)
        return std::nullopt;
    // An all-day resource holds "date" in place of "dateTime", so it gives nothing here.
    return jsonDate(*moment, u"dateTime");
}

} // namespace

QString rawValue(CalendarEventStatus status)
{
    for (const auto &entry : calendarEventStatuses) {
        if (entry.status == status)
            return QString::fromLatin1(entry.raw);
    }
    Q_UNREACHABLE();
}

std::optional<CalendarEventStatus> calendarEventStatusFromRawValue(const QString &text)
{
    for (const auto &entry : calendarEventStatuses) {
        if (text == QLatin1String(entry.raw))
            return entry.status;
    }
    return std::nullopt;
}

QString googleValue(CalendarEventStatus status)
{
    return rawValue(status);
}

CalendarEvent::CalendarEvent(const QJsonObject &json)
{
    if (auto value = jsonString(json, u"uid"))
        uid = *value;
    apiId = jsonString(json, u"apiId");
    accountId = jsonString(json, u"accountId");
    threadId = jsonString(json, u"threadId");
    if (auto value = jsonString(json, u"name"))
        name = *value;
    description = jsonString(json, u"description");
    start = jsonDate(json, u"start");
    end = jsonDate(json, u"end");
    lastModified = jsonDate(json, u"lastModified");
    if (auto value = jsonStringArray(json, u"participants"))
        participants = *value;
    // An unknown text leaves the status at needsResponse instead of failing the whole event.
    if (auto value = jsonString(json, u"status")) {
        if (auto read = calendarEventStatusFromRawValue(*value))
            status = *read;
    }
}

CalendarEvent::CalendarEvent(
    const CalendarItem &item, const QString &accountId_, const std::optional<QString> &threadId_)
    : uid(item.uid)
    , accountId(accountId_)
    , threadId(threadId_)
    , name(item.title)
    , description(item.notes)
    , start(item.start)
    , end(item.end)
    , lastModified(item.lastModified)
{
    for (const CalendarAttendee &attendee : item.attendees) {
        if (attendee.name)
            participants.append(*attendee.name);
    }
}

CalendarEvent CalendarEvent::fromGoogle(
    const QJsonObject &resource, const QString &accountId, const std::optional<QString> &threadId)
{
    CalendarEvent event;
    event.accountId = accountId;
    event.threadId = threadId;
    // CalendarStore::parseAttachment() weighs this moment against a local event's lastModified;
    // left unset, the cached event would lose to any local one.
    event.lastModified = TimeSource::instance().currentDateTime();
    event.apiId = jsonString(resource, u"id");
    if (auto value = jsonString(resource, u"iCalUID"))
        event.uid = *value;
    if (auto value = jsonString(resource, u"summary"))
        event.name = *value;
    event.description = jsonString(resource, u"description");
    event.start = googleMoment(resource, u"start");
    event.end = googleMoment(resource, u"end");
    return event;
}

QJsonObject CalendarEvent::json() const
{
    // These four keys are written even when empty; the optional ones follow only when set, so an
    // absent value reads back as absent and not as an empty text. apiId is not written, and
    // CalendarStore::respond() gets it from a fresh lookup.
    QJsonObject json {
        { QStringLiteral("uid"), uid },
        { QStringLiteral("name"), name },
        { QStringLiteral("participants"), QJsonArray::fromStringList(participants) },
        { QStringLiteral("status"), rawValue(status) },
    };
    if (accountId)
        json.insert(QStringLiteral("accountId"), *accountId);
    if (threadId)
        json.insert(QStringLiteral("threadId"), *threadId);
    if (description)
        json.insert(QStringLiteral("description"), *description);
    if (start)
        json.insert(QStringLiteral("start"), toISO8601String(*start));
    if (end)
        json.insert(QStringLiteral("end"), toISO8601String(*end));
    if (lastModified)
        json.insert(QStringLiteral("lastModified"), toISO8601String(*lastModified));
    return json;
}

QString calendarEventLengthText(double seconds)
{
    // Whole hours round down; what remains is cut towards zero, so a negative
    // length shows nothing.
    const double hours = std::floor(seconds / 3600);
    // 5400 seconds give 1 hour, 1800 remaining and 30 minutes: " (1h 30m)". 7230 give 2 hours and
    // 30 remaining, under a minute: " (2h)". For -90 the hours are -1 and the remainder keeps its
    // sign at -90, so neither branch adds anything and " ()" is left.
    const double remaining = std::trunc(std::fmod(seconds, 3600));
    const qint64 minutes = qint64(std::trunc(remaining / 60));
    QString text = QStringLiteral(" (");
    if (hours >= 1) {
        text += QString::number(qint64(hours)) + QLatin1Char('h');
        if (remaining >= 60)
            text += QLatin1Char(' ') + QString::number(minutes) + QLatin1Char('m');
    } else if (remaining >= 60) {
        text += QString::number(minutes) + QLatin1Char('m');
    }
    text += QLatin1Char(')');
    return text;
}

QString CalendarEvent::timestamp() const
{
    if (!start || !end)
        return {};
    // Milliseconds keep the fraction, which the length text then cuts: 59.9 seconds still count as
    // under a minute.
    const double seconds = double(start->msecsTo(*end)) / 1000.0;
    return toFullTimeStampString(*start, true, true) + calendarEventLengthText(seconds);
}

} // namespace orvanta
