/*
 * Turns mouse input into dates for the event manager's delegate and runs box placement in locked
 * batches. Both dates are kept twice, as UTC QDateTime and as seconds, and the conversions to and
 * from relative locations work on the seconds. A press goes through relativeTimeLocationForPoint,
 * which a subclass must override for anything to be reported, and then through
 * calculateDateForRelativeTimeLocation. A drag runs begin, continue, end, and its state decides
 * which holders a relayout locks. Box lists hold QPointers, so a deleted box reads as null and is
 * skipped.
 */
#include "calendar/grid/SCKView.h"

#include "calendar/grid/SCKEventHolder.h"
#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventManagerDelegate.h"
#include "calendar/grid/SCKEventView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>
#include <memory>
#include <vector>

namespace orvanta {

namespace {

const QDateTime &gridReferenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

// Beyond this many seconds from the reference date no QDateTime is made from
// a location (about 3 million years either way).
constexpr double farthestGridSeconds = 1e14;

// Shared ownership keeps each holder alive until its unlock, even if its box is deleted during the
// batch. Boxes without a holder are left out.
std::vector<std::shared_ptr<SCKEventHolder>> holdersOfBoxes(const QList<SCKEventView *> &boxes)
{
    std::vector<std::shared_ptr<SCKEventHolder>> holders;
    for (SCKEventView *box : boxes) {
        if (auto holder = box->eventHolder())
            holders.push_back(std::move(holder));
    }
    return holders;
}

QList<SCKEventView *> liveBoxes(const QList<QPointer<SCKEventView>> &boxes)
{
    QList<SCKEventView *> list;
    list.reserve(boxes.size());
    for (const auto &box : boxes) {
        if (box)
            list.append(box);
    }
    return list;
}

} // namespace

double secondsSinceReferenceDate(const QDateTime &date)
{
    // NaN makes absoluteTimeInterval NaN as well, which both conversions then answer with an
    // invalid date or not found.
    if (!date.isValid())
        return std::nan("");
    return double(gridReferenceDate().msecsTo(date)) / 1000.0;
}

SCKView::SCKView(QWidget *parent)
    : QWidget(parent)
{
}

SCKView::~SCKView() = default;

SCKView *SCKView::create(QWidget *parent)
{
    return initialised(new SCKView(parent));
}

void SCKView::customInit()
{
    m_eventViews.clear();
    // Qt no longer erases the background before a paint, so paintEvent has to cover the whole
    // exposed rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SCKView::setStartDate(const QDateTime &date)
{
    m_startDate = date.toUTC();
    m_absoluteStartTimeRef = secondsSinceReferenceDate(m_startDate);
    update();
    Q_EMIT absoluteTimeIntervalChanged();
}

void SCKView::setEndDate(const QDateTime &date)
{
    m_endDate = date.toUTC();
    m_absoluteEndTimeRef = secondsSinceReferenceDate(m_endDate);
    update();
    Q_EMIT absoluteTimeIntervalChanged();
}

double SCKView::absoluteTimeInterval() const
{
    return m_absoluteEndTimeRef - m_absoluteStartTimeRef;
}

void SCKView::setColorMode(std::uint64_t mode)
{
    if (mode == m_colorMode)
        return;
    m_colorMode = mode;
    markBoxesForRedraw();
}

void SCKView::setSelectedEventView(SCKEventView *box)
{
    // The old selection must still be in place here: clearing is reported only if a box was
    // selected, so clearing twice reports once. The new selection is stored before didSelectEvent,
    // so a delegate that asks the view sees the new box.
    SCKEventManagerDelegate *delegate = m_eventManager ? m_eventManager->delegate() : nullptr;
    if (!box && m_selectedEventView && delegate)
        delegate->didClearSelection(m_eventManager);
    m_selectedEventView = box;
    markBoxesForRedraw();
    if (box && delegate) {
        if (const auto holder = box->eventHolder())
            delegate->didSelectEvent(m_eventManager, holder->representedObject());
    }
}

QList<SCKEventView *> SCKView::eventViews() const
{
    return liveBoxes(m_eventViews);
}

void SCKView::addEventView(SCKEventView *box)
{
    m_eventViews.append(box);
}

void SCKView::removeEventView(SCKEventView *box)
{
    // Only takes the box off the list; the widget itself is neither deleted nor hidden.
    m_eventViews.removeAll(box);
}

QDateTime SCKView::calculateDateForRelativeTimeLocation(SCKRelativeTimeLocation location) const
{
    if (!isFoundLocation(location))
        return {};
    // A NaN or infinite sum passes through trunc and is caught by the next test, before the cast
    // to an integer, which would be undefined for it.
    const double seconds = std::trunc(m_absoluteStartTimeRef + absoluteTimeInterval() * location);
    if (!std::isfinite(seconds) || std::fabs(seconds) > farthestGridSeconds)
        return {};
    // Integer division drops the remainder. With a start at 0 and a day's interval, location 0.4
    // is 34560 seconds, 38 whole quarter hours, so 34200 seconds or 9:30.
    const qint64 quarterHours = qint64(seconds) / 900;
    return gridReferenceDate().addSecs(quarterHours * 900);
}

SCKRelativeTimeLocation SCKView::calculateRelativeTimeLocationForDate(const QDateTime &date) const
{
    const double interval = absoluteTimeInterval();
    // Written as !(interval > 0) so that NaN, left by an invalid start or end date, is refused
    // along with empty and reversed intervals.
    if (!date.isValid() || !(interval > 0) || !std::isfinite(interval))
        return SCKRelativeTimeLocationNotFound;
    const double seconds = secondsSinceReferenceDate(date);
    if (seconds < m_absoluteStartTimeRef || seconds > m_absoluteEndTimeRef)
        return SCKRelativeTimeLocationNotFound;
    return (seconds - m_absoluteStartTimeRef) / interval;
}

SCKRelativeTimeLocation SCKView::relativeTimeLocationForPoint(const QPointF &point) const
{
    Q_UNUSED(point)
    return SCKRelativeTimeLocationNotFound;
}

void SCKView::beginDraggingEventView(SCKEventView *box)
{
    // The other boxes are listed once, at the start: a box added during the drag is not moved by
    // continueDraggingEventView and waits for the full relayout at the end.
    m_otherEventViews.clear();
    for (const auto &other : m_eventViews) {
        if (other && other != box)
            m_otherEventViews.append(other);
    }
    // From here on triggerRelayoutForEventViews locks only the other boxes' holders, since the
    // dragged one already holds the lock taken below.
    m_eventViewBeingDragged = box;
    if (const auto holder = box->eventHolder())
        holder->lock();
}

void SCKView::continueDraggingEventView(SCKEventView *box)
{
    Q_UNUSED(box)
    triggerRelayoutForEventViews(otherEventViews(), false);
    update();
}

void SCKView::endDraggingEventView(SCKEventView *box)
{
    // Must come before the full relayout below: with the drag over, that batch locks and unlocks
    // the manager's holders itself, and this drag's lock would otherwise still be held through it.
    if (const auto holder = box->eventHolder())
        holder->unlock();
    m_otherEventViews.clear();
    m_eventViewBeingDragged = nullptr;
    triggerRelayoutForAllEventViews();
    update();
}

QList<SCKEventView *> SCKView::otherEventViews() const
{
    return liveBoxes(m_otherEventViews);
}

void SCKView::beginRelayout()
{
    m_relayoutInProgress = true;
    Q_EMIT relayoutInProgressChanged(true);
}

void SCKView::endRelayout()
{
    m_relayoutInProgress = false;
    Q_EMIT relayoutInProgressChanged(false);
}

void SCKView::relayoutEventView(SCKEventView *box, bool animated)
{
    Q_UNUSED(box)
    Q_UNUSED(animated)
}

void SCKView::triggerRelayoutForEventViews(const QList<SCKEventView *> &boxes, bool animated)
{
    std::vector<std::shared_ptr<SCKEventHolder>> holders;
    // Outside a drag all managed holders are locked, not just those of the boxes to be placed, so
    // a partial relayout also holds back changes to the other events.
    if (m_eventViewBeingDragged)
        holders = holdersOfBoxes(otherEventViews());
    else if (m_eventManager)
        holders = m_eventManager->managedEventHolders();
    beginRelayout();
    for (const auto &holder : holders)
        holder->lock();
    // A box may leave while another is placed; the list is the caller's.
    QList<QPointer<SCKEventView>> guarded(boxes.cbegin(), boxes.cend());
    for (const auto &box : guarded) {
        if (box)
            relayoutEventView(box, animated);
    }
    // Unlocking comes before endRelayout, so changes replayed here still see relayoutInProgress()
    // as true. The same vector is used as for locking, which keeps the calls paired even if boxes
    // vanished in between.
    for (const auto &holder : holders)
        holder->unlock();
    endRelayout();
}

void SCKView::triggerRelayoutForAllEventViews()
{
    triggerRelayoutForEventViews(eventViews(), false);
}

void SCKView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
}

void SCKView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Clearing comes first, so the delegate hears didClearSelection before didClickBlankDate.
    setSelectedEventView(nullptr);
    const SCKRelativeTimeLocation location = relativeTimeLocationForPoint(event->position());
    SCKEventManagerDelegate *delegate = m_eventManager ? m_eventManager->delegate() : nullptr;
    if (isFoundLocation(location) && delegate)
        delegate->didClickBlankDate(m_eventManager, calculateDateForRelativeTimeLocation(location));
}

void SCKView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt's own would hand the second press on as a single one.
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    setSelectedEventView(nullptr);
}

void SCKView::mouseMoveEvent(QMouseEvent *event)
{
    // A move event has no button of its own, so the held buttons are tested. Each move with the
    // left one held reports a date, also when it rounds to the same quarter hour as the last.
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const SCKRelativeTimeLocation location = relativeTimeLocationForPoint(event->position());
    SCKEventManagerDelegate *delegate = m_eventManager ? m_eventManager->delegate() : nullptr;
    if (isFoundLocation(location) && delegate)
        delegate->didDragDate(m_eventManager, calculateDateForRelativeTimeLocation(location));
}

void SCKView::mouseReleaseEvent(QMouseEvent *event)
{
    // The release of a press the view took is the view's too.
    if (event->button() != Qt::LeftButton)
        QWidget::mouseReleaseEvent(event);
}

void SCKView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Box frames follow from the view's size, so a resize places them again, without animation.
    triggerRelayoutForAllEventViews();
}

void SCKView::markBoxesForRedraw()
{
    for (const auto &box : m_eventViews) {
        if (box)
            box->update();
    }
}

} // namespace orvanta
