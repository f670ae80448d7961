/*
 * Lays out a single column of hours whose first hour and row count are derived again whenever the
 * start or end date is set. Vertical places are fractions of the content height, turned into
 * pixels for boxes and unavailable ranges and back into fractions for points. Boxes that conflict
 * split the column's width by the place the event manager gives them.
 */
#include "calendar/grid/SCKDayView.h"

#include "calendar/grid/SCKEventHolder.h"
#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventView.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/CalendarDates.h"

#include <cmath>

namespace orvanta {

SCKDayView::SCKDayView(QWidget *parent)
    : SCKGridView(parent)
{
}

SCKDayView *SCKDayView::create(QWidget *parent)
{
    return initialised(new SCKDayView(parent));
}

void SCKDayView::customInit()
{
    SCKGridView::customInit();
    setDayCount(1);
    setFirstHour(0);
    setHourCount(23);
}

void SCKDayView::countHours()
{
    const double seconds = std::trunc(absoluteTimeInterval());
    // The cast drops a part hour, so 9000 seconds count as 2 hours. The clamp keeps the cast in
    // range, and an interval that is not finite counts as no hours.
    setHourCount(std::isfinite(seconds) ? qint64(std::clamp(seconds / 3600, -1e6, 1e6)) : 0);
}

void SCKDayView::setStartDate(const QDateTime &date)
{
    SCKGridView::setStartDate(date);
    setFirstHour(clockTimeOf(date).hour);
    countHours();
}

void SCKDayView::setEndDate(const QDateTime &date)
{
    SCKGridView::setEndDate(date);
    countHours();
    // Rows are only ever raised here, so that the hours fill the content: 8 hours in a height of
    // 600 need at least 75 each. The count is tested first to keep zero out of the division.
    if (hourCount() > 0 && hourHeight() < contentRect().height() / double(hourCount()))
        setHourHeight(contentRect().height() / double(hourCount()));
}

QRectF SCKDayView::rectForUnavailableTimeRange(const SCKUnavailableTimeRange &range) const
{
    const QRectF content = contentRect();
    // Clamping before the cast to int stops a huge value from wrapping into a plausible time. Hour
    // 30 becomes 24 and -5 becomes -1, both still outside 0 to 23.
    const auto start = dateAtTime(startDate(), int(std::clamp<qint64>(range.startHour(), -1, 24)),
        int(std::clamp<qint64>(range.startMinute(), -1, 60)));
    const SCKRelativeTimeLocation rs
        = start ? calculateRelativeTimeLocationForDate(*start) : SCKRelativeTimeLocationNotFound;
    // Without a place for the start there is nothing to draw from, so the rectangle is empty.
    if (!isFoundLocation(rs))
        return {};
    const auto end = dateAtTime(startDate(), int(std::clamp<qint64>(range.endHour(), -1, 24)),
        int(std::clamp<qint64>(range.endMinute(), -1, 60)));
    const SCKRelativeTimeLocation re
        = end ? calculateRelativeTimeLocationForDate(*end) : SCKRelativeTimeLocationNotFound;
    // A location of 0.25 in content 800 high that begins at 20 gives y = 220.
    const double y = rs * content.height() + content.y();
    const double height = isFoundLocation(re) ? (re - rs) * content.height() : geometry().bottom() + 1 - y;
    return QRectF(content.x(), y, content.width(), height);
}

void SCKDayView::relayoutEventView(SCKEventView *box, bool animated)
{
    const auto holder = box->eventHolder();
    SCKEventManager *manager = eventManager();
    // A box without a holder or manager stays where it is.
    if (!holder || !manager)
        return;
    const QRectF content = contentRect();
    const auto [position, conflictCount] = manager->conflictPlaceOfEventHolder(*holder);
    // In content 300 wide, position 1 of 3 gets a width of 100 at an offset of 100. A count of
    // zero takes the full width and avoids the division.
    const double width = conflictCount == 0 ? content.width() : content.width() / double(conflictCount);
    const QRectF frame(content.x() + double(position) * width,
        content.y() + holder->cachedRelativeStart() * content.height(), width,
        holder->cachedRelativeLength() * content.height());
    placeEventView(box, frame, animated);
}

SCKRelativeTimeLocation SCKDayView::relativeTimeLocationForPoint(const QPointF &point) const
{
    const QRectF content = contentRect();
    // Points outside the content have no time, and an empty height would divide by zero. QRectF
    // counts its edges as inside, so the bottom edge gives 1.
    if (!content.contains(point) || !(content.height() > 0))
        return SCKRelativeTimeLocationNotFound;
    return (point.y() - content.y()) / content.height();
}

void SCKDayView::increaseDayOffset()
{
    shiftDays(1);
}

void SCKDayView::decreaseDayOffset()
{
    shiftDays(-1);
}

void SCKDayView::resetDayOffset()
{
    // Both hours are read before the setters below replace the dates. Minutes are dropped: a start
    // at 8:30 resets to 8:00.
    const int from = clockTimeOf(startDate()).hour;
    const int to = clockTimeOf(endDate()).hour;
    const QDateTime now = TimeSource::instance().currentDateTime();
    const QDateTime start = dateAtTime(now, from, 0).value_or(now);
    // From 22 to 6 the end falls on tomorrow; from 8 to 18 it stays on today.
    const QDateTime endDay = to < from ? dateByAddingDays(now, 1) : now;
    setStartDate(start);
    setEndDate(dateAtTime(endDay, to, 0).value_or(endDay));
    reload();
}

} // namespace orvanta
