/*
 * Builds grid events over a title, a start, a length in minutes and a colour holder, and works out
 * ends and overlaps from them. The factories pick the alpha of the colour and whether the event
 * counts as existing; the constructor stores what it is given. Each call makes a new colour
 * holder, so recolouring one event leaves the others alone.
 */
#include "calendar/SCKCalendarEvent.h"

#include "controls/CalendarColor.h"
#include "controls/ColorPalette.h"

#include "Calendar/CalendarBackend.h"

#include "SupportingFiles/DisplayDates.h"

#include <cmath>

namespace orvanta {

namespace {

QColor calendarEventAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

std::shared_ptr<CalendarAccount> CalendarAccount::withColor(QColor color)
{
    return std::shared_ptr<CalendarAccount>(new CalendarAccount(calendarEventAlpha(std::move(color), 0.75)));
}

std::shared_ptr<CalendarAccount> CalendarAccount::withCalendarColor(QColor color)
{
    return std::shared_ptr<CalendarAccount>(new CalendarAccount(calendarEventAlpha(std::move(color), 0.2)));
}

SCKCalendarEvent::SCKCalendarEvent(
    QString title, double duration, QDateTime date, std::shared_ptr<SCKUser> user, bool existing)
    : m_existing(existing)
    , m_user(std::move(user))
    , m_title(std::move(title))
    , m_scheduledDate(std::move(date))
    , m_duration(duration)
{
}

std::shared_ptr<SCKCalendarEvent> SCKCalendarEvent::withTitle(QString title, double duration, QDateTime date)
{
    return std::make_shared<SCKCalendarEvent>(
        std::move(title), duration, std::move(date), CalendarAccount::withColor(ColorPalette::blue()), false);
}

std::shared_ptr<SCKCalendarEvent> SCKCalendarEvent::availability(QDateTime time, double duration)
{
    // The title is formatted before `time` is moved into the event on the next line.
    QString title = toTimeString(time);
    return withTitle(std::move(title), duration, std::move(time));
}

std::shared_ptr<SCKCalendarEvent> SCKCalendarEvent::fromEvent(const CalendarItem &item)
{
    if (item.allDay)
        return nullptr;
    // Milliseconds over 60000 keep part minutes: 45 minutes 30 seconds give 45.5.
    const double minutes = double(item.start.msecsTo(item.end)) / 60000;
    return std::make_shared<SCKCalendarEvent>(
        item.title, minutes, item.start, CalendarAccount::withCalendarColor(calendarColor(item.color)), true);
}

QDateTime SCKCalendarEvent::endDate() const
{
    // Converting a non-finite or out-of-range double to qint64 is undefined, so such lengths give
    // an invalid date. A length of 1e9 minutes is 6e13 ms, which fits.
    if (!std::isfinite(m_duration) || std::fabs(m_duration) > 1e9)
        return {};
    return m_scheduledDate.addMSecs(qint64(m_duration * 60 * 1000));
}

bool SCKCalendarEvent::conflictsWith(const SCKCalendarEvent &other) const
{
    const QDateTime mine = m_scheduledDate;
    const QDateTime theirs = other.m_scheduledDate;
    if (!mine.isValid() || !theirs.isValid())
        return false;
    // Both sides are in seconds. A 60 minute event at 10:00 reaches 3600: it conflicts with a
    // start at 10:30 (1800) but not with one at 11:00 (3600), as the test is strict.
    if (mine < theirs)
        return m_duration * 60 > double(mine.msecsTo(theirs)) / 1000;
    if (theirs < mine)
        return other.m_duration * 60 > double(theirs.msecsTo(mine)) / 1000;
    return true;
}

} // namespace orvanta
