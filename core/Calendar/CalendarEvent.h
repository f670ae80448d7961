#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

struct CalendarItem;

// The user's reply to an invitation. The raw values are also the texts
// Google Calendar takes as an attendee's reply.
enum class CalendarEventStatus { accepted, declined, tentative, needsResponse };

QString rawValue(CalendarEventStatus status);
// Exactly one of the four raw values (case-sensitive); none otherwise.
std::optional<CalendarEventStatus> calendarEventStatusFromRawValue(const QString &text);
QString googleValue(CalendarEventStatus status);

// One meeting: from its stored JSON form, from an item of a local calendar or
// from a Google Calendar event resource. No constructor fails: what a source
// lacks, or gives as a value of another kind, keeps the default below.
struct CalendarEvent {
    CalendarEvent() = default;
    // The stored form; "apiId" is not part of it.
    explicit CalendarEvent(const QJsonObject &json);
    // A local calendar's item: its attendees' names in order, nameless ones
    // left out; the reply stays needsResponse.
    CalendarEvent(const CalendarItem &item, const QString &accountId, const std::optional<QString> &threadId);
    // A Google Calendar event resource. Attendees and replies are not read;
    // an all-day event (dates without "dateTime") keeps no start or end.
    // lastModified is the moment of reading.
    static CalendarEvent fromGoogle(
        const QJsonObject &resource, const QString &accountId, const std::optional<QString> &threadId);

    QJsonObject json() const;
    // The start as a full time stamp with its length in brackets: "(1h 30m)",
    // "(45m)", "(2h)"; a length under a minute or negative gives "()". Empty
    // without a start or an end.
    QString timestamp() const;

    QString uid;
    std::optional<QString> apiId;
    std::optional<QString> accountId;
    std::optional<QString> threadId;
    QString name;
    std::optional<QString> description;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    std::optional<QDateTime> lastModified;
    QStringList participants;
    CalendarEventStatus status = CalendarEventStatus::needsResponse;
};

// The parenthesised length of timestamp(), from a length in seconds.
QString calendarEventLengthText(double seconds);

} // namespace orvanta
