#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace orvanta {

// One calendar of the user's: an identifier that stays the same across
// launches, its title and the title of the source (account, folder) that
// holds it.
struct LocalCalendar {
    QString calendarIdentifier;
    QString title;
    QString sourceTitle;
    // The file's COLOR as written (a CSS colour name, or "#" and hex
    // digits), else one of eight fixed colours picked by the identifier.
    QString color;

    bool operator==(const LocalCalendar &) const = default;
};

struct CalendarAttendee {
    std::optional<QString> name;
    // The address is one of the signed-in user's mailboxes.
    bool isCurrentUser = false;
    // "mailto:" and the address; empty when the attendee has none.
    QUrl url;

    bool operator==(const CalendarAttendee &) const = default;
};

// One event of a local calendar, or one instance of a recurring one.
struct CalendarItem {
    QString calendarIdentifier;
    // Its calendar's colour.
    QString color;
    // The iCalendar UID, shared by every instance of a recurring event.
    QString uid;
    QString title;
    std::optional<QString> notes;
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    std::optional<QDateTime> lastModified;
    std::vector<CalendarAttendee> attendees;
};

// The user's local calendars, in place of the platform's event store.
//
// requestAccess() answers once, on any thread (the caller's included).
// The other calls run on the caller's thread and read what is there now;
// whether access was granted is the caller's business.
class CalendarBackend {
public:
    virtual ~CalendarBackend() = default;

    virtual void requestAccess(std::function<void(bool granted)> completion) = 0;
    virtual std::vector<LocalCalendar> calendars() = 0;
    // The events and instances that overlap [start, end), of the given
    // calendars (an empty list gives none) or, with no list, of all.
    virtual std::vector<CalendarItem> events(
        const QDateTime &start, const QDateTime &end, const std::optional<std::vector<LocalCalendar>> &calendars)
        = 0;
    // The events whose UID is uid, as their files hold them (a recurring
    // event once, with its first start).
    virtual std::vector<CalendarItem> itemsWithExternalIdentifier(const QString &uid) = 0;
};

} // namespace orvanta
