#pragma once

#include "calendar/grid/SCKEvent.h"
#include "calendar/grid/SCKUser.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

namespace orvanta {

struct CalendarItem;

// The colour holder of one grid event: each event owns its own.
class CalendarAccount final : public SCKUser {
public:
    // The colour at alpha 0.75: the application's own boxes.
    static std::shared_ptr<CalendarAccount> withColor(QColor color);
    // The colour at alpha 0.2: events of the user's calendars, drawn pale.
    static std::shared_ptr<CalendarAccount> withCalendarColor(QColor color);

    QColor labelColor() const override { return m_color; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }

private:
    explicit CalendarAccount(QColor color)
        : m_color(std::move(color))
    {
    }
    QColor m_color;
};

// The event the calendar grid shows: the draft's invitation, a box the user
// placed, or a meeting time proposed to a recipient (an availability slot).
// The composer keeps the proposed times as a list of them and reads each
// one's start (a local date-time of the system zone) and length in minutes.
// Made only by the factories; type 0, since the grid runs in the users'
// colours. Main thread only.
class SCKCalendarEvent final : public SCKEvent {
public:
    // Drawn in the accent blue at alpha 0.75.
    static std::shared_ptr<SCKCalendarEvent> withTitle(QString title, double duration, QDateTime date);
    // As withTitle, titled with the start's short time of day.
    static std::shared_ptr<SCKCalendarEvent> availability(QDateTime time, double duration);
    // An event of the user's calendars, in its calendar's colour at alpha
    // 0.2, its length in minutes as a fraction; null for an all-day one.
    static std::shared_ptr<SCKCalendarEvent> fromEvent(const CalendarItem &item);

    SCKEventType eventType() const override { return 0; }
    std::shared_ptr<SCKUser> user() const override { return m_user; }
    QString title() const override { return m_title; }
    double duration() const override { return m_duration; }
    QDateTime scheduledDate() const override { return m_scheduledDate; }

    // Read from the user's calendars, rather than made by the application.
    bool isExisting() const { return m_existing; }
    // The start plus the length.
    QDateTime endDate() const;
    // Whether the two overlap: the earlier one's length reaches past the
    // later one's start (ending exactly there is no overlap); equal starts
    // always do.
    bool conflictsWith(const SCKCalendarEvent &other) const;

    SCKCalendarEvent(QString title, double duration, QDateTime date, std::shared_ptr<SCKUser> user, bool existing);

protected:
    void storeDuration(double minutes) override { m_duration = minutes; }
    void storeScheduledDate(const QDateTime &date) override { m_scheduledDate = date; }

private:
    bool m_existing = false;
    std::shared_ptr<SCKUser> m_user;
    QString m_title;
    QDateTime m_scheduledDate;
    double m_duration = 0;
};

using SCKCalendarEvents = std::vector<std::shared_ptr<SCKCalendarEvent>>;

} // namespace orvanta
