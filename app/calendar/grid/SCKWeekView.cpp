/*
 * Lays out days as equal columns and hours as equal rows, and maps a point back to a time. The
 * dates determine the column count through countDays, while the delegate supplies the hours and
 * may ask for another day count, which is applied by moving the end date. yForHour is the one
 * vertical scale, shared by event boxes and unavailable ranges, and relativeTimeLocationForPoint
 * is its inverse. Zero rows or columns can occur, so each mapping checks for them before dividing.
 */
#include "calendar/grid/SCKWeekView.h"

#include "calendar/grid/SCKEventHolder.h"
#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventView.h"
#include "calendar/grid/SCKWeekViewDelegate.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/CalendarDates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {

// More days than any calendar shows, fewer than a day count overflows.
constexpr qint64 mostWeekViewDays = 100000;

} // namespace

SCKWeekView::SCKWeekView(QWidget *parent)
    : SCKGridView(parent)
{
}

SCKWeekView *SCKWeekView::create(QWidget *parent)
{
    return initialised(new SCKWeekView(parent));
}

void SCKWeekView::customInit()
{
    // The base runs first so that the week's own values, seven days from 0:00 to 21:00, are the
    // ones that remain.
    SCKGridView::customInit();
    setDayCount(7);
    m_dayStartPoint = SCKDayPoint(0, 0, 0);
    m_dayEndPoint = SCKDayPoint(21, 0, 0);
    setFirstHour(0);
    setHourCount(21);
    updateGeometry();
}

SCKWeekViewDelegate *SCKWeekView::weekDelegate() const
{
    // Null without a delegate, and also for one that implements only the grid's interface; the
    // hours and day count then stay as they are.
    return dynamic_cast<SCKWeekViewDelegate *>(delegate());
}

void SCKWeekView::countDays()
{
    // While one date is still unset the previous count stays, so the first of the two setters does
    // not disturb it.
    if (startDate().isValid() && endDate().isValid())
        setDayCount(daysUntil(endDate(), startDate()));
}

void SCKWeekView::setStartDate(const QDateTime &date)
{
    // The base must store the date first, because countDays reads it back.
    SCKGridView::setStartDate(date);
    countDays();
}

void SCKWeekView::setEndDate(const QDateTime &date)
{
    SCKGridView::setEndDate(date);
    countDays();
}

void SCKWeekView::readDefaultsFromDelegate()
{
    SCKGridView::readDefaultsFromDelegate();
    SCKWeekViewDelegate *delegate = weekDelegate();
    if (!delegate)
        return;
    const qint64 startHour = delegate->dayStartHour(this);
    const qint64 endHour = delegate->dayEndHour(this);
    m_dayStartPoint = SCKDayPoint(startHour, 0, 0);
    m_dayEndPoint = SCKDayPoint(endHour, 0, 0);
    setFirstHour(startHour);
    qint64 rows = 0;
    // A difference that overflows becomes 0 rows, which yForHour and relativeTimeLocationForPoint
    // answer with NaN and not found.
    setHourCount(__builtin_sub_overflow(endHour, startHour, &rows) ? 0 : rows);
    updateGeometry();
    if (const auto days = delegate->dayCount(this); days && *days != dayCount()) {
        // The column count is not set directly: setEndDate recounts it from the dates, so the two
        // cannot disagree. The clamp also keeps the narrowing to int from wrapping.
        setEndDate(dateByAddingDays(startDate(), int(std::clamp(*days, -mostWeekViewDays, mostWeekViewDays))));
        reload();
    }
    triggerRelayoutForAllEventViews();
}

double SCKWeekView::yForHour(qint64 hour, qint64 minute) const
{
    if (hourCount() <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    const QRectF content = contentRect();
    // With firstHour 8, 12 rows, a content height of 720 and a top of 36, 9:30 lies at 1.5 * 720 /
    // 12 + 36 = 126. Hours outside the rows give a y outside the content.
    return (double(minute) / 60 + double(hour) - double(firstHour())) * content.height() / double(hourCount())
        + content.y();
}

QRectF SCKWeekView::rectForUnavailableTimeRange(const SCKUnavailableTimeRange &range) const
{
    if (dayCount() <= 0)
        return {};
    const QRectF content = contentRect();
    const double columnWidth = content.width() / double(dayCount());
    // The clamps leave bad values just outside 0 to 23 and 0 to 59, where a plain narrowing could
    // turn a huge number into a valid time. The times are tested on the first shown day; the
    // weekday only picks the column.
    const auto start = dateAtTime(startDate(), int(std::clamp<qint64>(range.startHour(), -1, 24)),
        int(std::clamp<qint64>(range.startMinute(), -1, 60)));
    const SCKRelativeTimeLocation rs
        = start ? calculateRelativeTimeLocationForDate(*start) : SCKRelativeTimeLocationNotFound;
    if (!isFoundLocation(rs))
        return {};
    // Minutes may go negative and the hours make up for it: 12:45 to 14:15 is -30 * 60 + 2 * 3600
    // = 5400 seconds.
    const double span
        = double(range.endMinute() - range.startMinute()) * 60 + double(range.endHour() - range.startHour()) * 3600;
    const SCKRelativeTimeLocation re = std::isfinite(span) && std::fabs(span) < 1e9
        ? calculateRelativeTimeLocationForDate(start->addSecs(qint64(span)))
        : SCKRelativeTimeLocationNotFound;
    const double top = yForHour(range.startHour(), range.startMinute());
    // A range whose end is not found runs down to the bottom of the view's geometry;
    // QRect::bottom() is one less than top plus height, hence the + 1.
    const double bottom
        = isFoundLocation(re) ? yForHour(range.endHour(), range.endMinute()) : double(geometry().bottom() + 1);
    const QRectF place(double(range.weekday()) * columnWidth + content.x(), top, columnWidth, bottom - top);
    // Catches the NaN that yForHour returns for zero rows, and coordinates too large to paint.
    for (const double value : { place.x(), place.y(), place.width(), place.height() }) {
        if (!std::isfinite(value) || std::fabs(value) > 1e6)
            return {};
    }
    return place;
}

void SCKWeekView::relayoutEventView(SCKEventView *box, bool animated)
{
    const auto holder = box->eventHolder();
    SCKEventManager *manager = eventManager();
    if (!holder || !manager || dayCount() <= 0)
        return;
    const QRectF content = contentRect();
    const double columnWidth = content.width() / double(dayCount());
    // Whole calendar days, not a share of the interval: a day of 23 or 25
    // hours would put a late event in the next column.
    const double column = holder->cachedScheduleDate().isValid()
        ? double(daysUntil(holder->cachedScheduleDate(), startDate()))
        : std::numeric_limits<double>::quiet_NaN();
    const SCKDayPoint start(holder->cachedScheduleDate());
    // The minutes may pass 59: 10:45 plus 90 minutes is 10 hours and 135 minutes, which yForHour
    // puts at 12.25, the same place as 12:15.
    const SCKDayPoint end(start.hour(), start.minute() + holder->cachedDuration(), start.second());
    const double top = yForHour(start.hour(), start.minute());
    const double height = yForHour(end.hour(), end.minute()) - top;
    const auto [position, conflictCount] = manager->conflictPlaceOfEventHolder(*holder);
    // Conflicting events share the column side by side: in a 140 wide column with a count of 2,
    // position 1 is 70 wide and starts 70 in. A count of 0 takes the full width and avoids
    // dividing by zero.
    const double width = conflictCount == 0 ? columnWidth : columnWidth / double(conflictCount);
    const QRectF frame(double(position) * width + column * columnWidth + content.x(), top, width, height);
    placeEventView(box, frame, animated);
}

SCKRelativeTimeLocation SCKWeekView::relativeTimeLocationForPoint(const QPointF &point) const
{
    const QRectF content = contentRect();
    if (!content.contains(point) || dayCount() <= 0 || hourCount() <= 0 || !(content.height() > 0))
        return SCKRelativeTimeLocationNotFound;
    // QRectF::contains accepts the right edge, where this gives dayCount(), one past the last
    // column; the conversion at the end refuses dates after the end date.
    const qint64 day = qint64(std::floor((point.x() - content.x()) / (content.width() / double(dayCount()))));
    // The row's time of day on that column's day, so that a day of 23 or 25
    // hours takes its clock times where they are.
    const double seconds
        = (double(firstHour()) * 60 + (point.y() - content.y()) * double(hourCount()) * 60 / content.height()) * 60;
    if (!std::isfinite(seconds) || seconds < 0 || seconds > 1e7)
        return SCKRelativeTimeLocationNotFound;
    const qint64 whole = qint64(seconds);
    // Rows may run past midnight: 25:30 is 91800 seconds, which becomes one day further and 5400
    // seconds, or 1:30.
    const qint64 dayShift = whole / 86400;
    const qint64 inDay = whole % 86400;
    const QDateTime dayDate = dateByAddingDays(startDate(), int(day + dayShift));
    const auto date = dateAtTime(dayDate, int(inDay / 3600), int(inDay % 3600 / 60));
    if (!date)
        return SCKRelativeTimeLocationNotFound;
    // Adds back the seconds and milliseconds that the hour and minute left out, so the location
    // follows the pointer smoothly.
    return calculateRelativeTimeLocationForDate(
        date->addMSecs(qint64((double(inDay % 60) + (seconds - double(whole))) * 1000)));
}

void SCKWeekView::increaseWeekOffset()
{
    // Moves by seven days whatever number of days is shown.
    shiftDays(7);
}

void SCKWeekView::decreaseWeekOffset()
{
    shiftDays(-7);
}

void SCKWeekView::resetWeekOffset()
{
    const QDateTime start = startOfWeek(TimeSource::instance().currentDateTime());
    SCKWeekViewDelegate *delegate = weekDelegate();
    const auto days = delegate ? delegate->dayCount(this) : std::nullopt;
    const QDateTime end
        = dateByAddingDays(start, int(std::clamp<qint64>(days.value_or(7), -mostWeekViewDays, mostWeekViewDays)));
    // Both dates are set before reload, so the events are fetched for the finished interval and
    // not for a new start with the old end.
    setStartDate(start);
    setEndDate(end);
    reload();
}

} // namespace orvanta
