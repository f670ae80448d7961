/*
 * Draws one event as a rounded box and turns mouse input on it into selecting, clicking, moving or
 * resizing. The holder supplies the title, label colour and cached times. A drag writes to that
 * cache and has the calendar view lay out the box again; the event itself is written at the
 * release, once the delegate has not refused, and otherwise the old values return. m_actionContext
 * carries the gesture from press to release: its status stays none until a drag begins, then is
 * moving or resizing. Frames pass through applyFrame, which hides the box when one cannot be
 * placed.
 */
#include "calendar/grid/SCKEventView.h"

#include "calendar/grid/SCKEventHolder.h"
#include "calendar/grid/SCKEventManager.h"
#include "calendar/grid/SCKEventManagerDelegate.h"
#include "calendar/grid/SCKTextField.h"
#include "calendar/grid/SCKView.h"
#include "kit/LayoutConstant.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVariantAnimation>

#include <cmath>

namespace orvanta {

namespace {

// A frame with a coordinate or size beyond one million either way is treated like one with NaN or
// infinity. This also keeps the conversion to whole pixels in applyFrame inside the range of int.
constexpr double farthestBoxCoordinate = 1e6;
constexpr double labelInset = 4;

QColor boxCalibrated(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}

QColor boxWithAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

bool frameIsPlaceable(const QRectF &frame)
{
    for (const double value : { frame.x(), frame.y(), frame.width(), frame.height() }) {
        if (!std::isfinite(value) || std::fabs(value) > farthestBoxCoordinate)
            return false;
    }
    return true;
}

} // namespace

SCKEventView::SCKEventView(QWidget *parent)
    : QWidget(parent)
    , m_innerLabel(new SCKTextField(this))
{
    // Moves must arrive without a button held, so that mouseMoveEvent can show the resize cursor
    // over the strip at the bottom.
    setMouseTracking(true);
    placeLabel();
}

SCKEventView::~SCKEventView() = default;

// An invalid colour marks a type that has none of its own. paintEvent tests for it and falls back
// to type 0.
QColor SCKEventView::colorForEventType(std::uint64_t type)
{
    switch (type) {
    case 0:
        return boxCalibrated(0.6, 0.9, 0.6);
    case 1:
        return boxCalibrated(1.0, 0.86, 0.29);
    case 2:
        return boxCalibrated(0.66, 0.82, 1.0);
    case SCKEventTypeSpecial:
        return boxCalibrated(1.0, 0.4, 0.1);
    default:
        return {};
    }
}

// Each stroke is its fill with 0.1 taken from every channel: 1.0, 0.86, 0.29 becomes 0.9, 0.76,
// 0.19. A type added to one of the two switches needs an entry in the other, or it is drawn with
// the other colour of type 0.
QColor SCKEventView::strokeColorForEventType(std::uint64_t type)
{
    switch (type) {
    case 0:
        return boxCalibrated(0.5, 0.8, 0.5);
    case 1:
        return boxCalibrated(0.9, 0.76, 0.19);
    case 2:
        return boxCalibrated(0.56, 0.72, 0.9);
    case SCKEventTypeSpecial:
        return boxCalibrated(0.9, 0.3, 0.0);
    default:
        return {};
    }
}

void SCKEventView::setEventHolder(std::shared_ptr<SCKEventHolder> holder)
{
    m_eventHolder = std::move(holder);
    // The title is copied into the label here, not bound to it. The label is then placed again
    // because its height follows the text.
    m_innerLabel->setText(m_eventHolder ? m_eventHolder->cachedTitle() : QString());
    placeLabel();
}

void SCKEventView::animateFrame(const QRectF &frame)
{
    if (m_frameAnimation)
        m_frameAnimation->stop();
    // Without a usable frame at both ends there is nothing to interpolate, so the box jumps, or is
    // hidden if the new frame is the bad one.
    if (!frameIsPlaceable(frame) || !isPlaced()) {
        setFrame(frame);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(m_frame);
    animation->setEndValue(frame);
    animation->setDuration(int(kit::LayoutConstant::animatorSeconds * 1000));
    // Steps go through applyFrame, as setFrame would stop the animation. Because applyFrame also
    // updates m_frame, an animation interrupted after some steps leaves the frame last shown
    // there, and the next one starts from it.
    connect(animation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { applyFrame(value.toRectF()); });
    m_frameAnimation = animation;
    m_frame = frame;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SCKEventView::setFrame(const QRectF &frame)
{
    // A running animation would overwrite the new frame at its next step.
    if (m_frameAnimation)
        m_frameAnimation->stop();
    applyFrame(frame);
}

void SCKEventView::applyFrame(const QRectF &frame)
{
    // Stored even when it cannot be placed, so isPlaced answers false and the next animateFrame
    // jumps instead of animating.
    m_frame = frame;
    if (!frameIsPlaceable(frame)) {
        hide();
        return;
    }
    setGeometry(frame.toRect());
    show();
}

bool SCKEventView::isPlaced() const
{
    return frameIsPlaceable(m_frame);
}

SCKView *SCKEventView::rootView() const
{
    // Null once the manager has retired the box, because retiring takes its parent away.
    return qobject_cast<SCKView *>(parentWidget());
}

void SCKEventView::placeLabel()
{
    const double width = std::max(0.0, double(this->width()) - 2 * labelInset);
    const double room = std::max(0.0, double(height()) - labelInset);
    // A box of 100 by 40 leaves the label 92 by 36. Text 16 high gets 16, text 60 high is held to
    // 36, and when no height is known for the width the label takes all the room.
    const int natural = width > 0 ? m_innerLabel->heightForWidth(int(width)) : 0;
    m_innerLabel->setGeometry(
        int(labelInset), int(labelInset), int(width), int(natural > 0 ? std::min(room, double(natural)) : room));
}

void SCKEventView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLabel();
}

void SCKEventView::setLabelColor(const QColor &color)
{
    // paintEvent calls this, and a new palette makes the label ask for another paint. Without the
    // test, painting could keep triggering itself.
    if (m_innerLabel->palette().color(QPalette::WindowText) == color)
        return;
    QPalette palette = m_innerLabel->palette();
    palette.setColor(QPalette::WindowText, color);
    m_innerLabel->setPalette(palette);
}

void SCKEventView::paintEvent(QPaintEvent *)
{
    SCKView *root = rootView();
    SCKEventManager *manager = root ? root->eventManager() : nullptr;
    SCKEventManagerDelegate *delegate = manager ? manager->delegate() : nullptr;
    const auto event = m_eventHolder ? m_eventHolder->representedObject() : nullptr;
    const bool selected = root && root->selectedEventView() == this;

    QColor fill;
    QColor stroke;
    QColor text = QApplication::palette().color(QPalette::WindowText);
    // The colours come from the first case that applies: inactive by the delegate's answer, then
    // the user's label colour in a non-zero colour mode, then the event type. No answer from the
    // delegate means active.
    if (delegate && event && delegate->shouldShowEventInactive(manager, event).value_or(false)) {
        fill = QColor(238, 238, 238);
        stroke = QColor(126, 143, 159);
        text = stroke;
    } else if (root && root->colorMode() != 0) {
        fill = m_eventHolder ? m_eventHolder->cachedUserLabelColor() : QColor();
        if (!fill.isValid())
            fill = Qt::gray;
        stroke = boxCalibrated(fill.redF() - 0.1, fill.greenF() - 0.1, fill.blueF() - 0.1);
        const bool editable = delegate && event && delegate->shouldEditEvent(manager, event).value_or(false);
        text = editable ? QColor(Qt::white) : boxWithAlpha(fill, 1);
    } else {
        const std::uint64_t type = event ? event->eventType() : 0;
        fill = colorForEventType(type);
        stroke = strokeColorForEventType(type);
        if (!fill.isValid())
            fill = colorForEventType(0);
        if (!stroke.isValid())
            stroke = strokeColorForEventType(0);
    }
    if (selected && m_actionContext.status == SCKActionContext::moving) {
        fill = boxWithAlpha(fill, 0.2);
        if (m_eventHolder && m_eventHolder->cachedUserLabelColor().isValid())
            text = boxWithAlpha(m_eventHolder->cachedUserLabelColor(), 1);
    }
    bool outOfView = false;
    if (root) {
        const QRectF content = root->contentRect();
        // As a QRectF the bottom is top plus height: 100 and 50 give 150, where QRect::bottom
        // would give 149. A box that ends exactly at the content's edge is therefore still in
        // view.
        const QRectF placed = geometry();
        outOfView = placed.top() < content.top() || placed.bottom() > content.bottom();
    }
    // This sets the alpha and does not multiply it: a box being moved outside the content ends at
    // 0.1, not at 0.2 times 0.1.
    if (outOfView)
        fill = boxWithAlpha(fill, 0.1);
    setLabelColor(text);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double lineWidth = selected ? 3 : 0.65;
    QPen pen(stroke, lineWidth);
    if (outOfView) {
        // Qt measures dashes in pen widths, so dividing by the width gives dashes of 2 pixels and
        // gaps of 1 for both the thin and the selected pen.
        pen.setDashPattern({ 2 / lineWidth, 1 / lineWidth });
        pen.setDashOffset(1 / lineWidth);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 3, 3);
    painter.fillPath(shape, fill);
    painter.strokePath(shape, pen);
}

void SCKEventView::press(QMouseEvent *event, bool singleClick)
{
    m_actionContext = {};
    m_pressed = true;
    // Kept in the box's own coordinates. It serves three times: for the distance that starts a
    // drag, for choosing between resize and move, and as the grab offset of a move.
    m_pressPosition = event->position();
    if (SCKView *root = rootView(); root && root->selectedEventView() != this)
        root->setSelectedEventView(this);
    m_actionContext.singleClick = singleClick;
}

void SCKEventView::showMenu(QMouseEvent *event)
{
    SCKView *root = rootView();
    if (root && root->selectedEventView() != this)
        root->setSelectedEventView(this);
    SCKEventManager *manager = root ? root->eventManager() : nullptr;
    SCKEventManagerDelegate *delegate = manager ? manager->delegate() : nullptr;
    if (!delegate || !m_eventHolder)
        return;
    // popup returns at once and the box takes no ownership, so the delegate has to keep the menu
    // alive while it is shown.
    if (QMenu *menu = delegate->menuForEvent(manager, m_eventHolder->representedObject()))
        menu->popup(event->globalPosition().toPoint());
}

void SCKEventView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        showMenu(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    press(event, true);
}

void SCKEventView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click selects, and is no single click.
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    press(event, false);
}

void SCKEventView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_pressed) {
        if (event->position().y() >= height() - resizeStripHeight)
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    // A trembling click stays a click.
    if (m_actionContext.status == SCKActionContext::none
        && (event->position() - m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    drag(event);
}

void SCKEventView::drag(QMouseEvent *event)
{
    SCKView *root = rootView();
    SCKEventManager *manager = root ? root->eventManager() : nullptr;
    if (!root || !m_eventHolder)
        return;
    SCKEventManagerDelegate *delegate = manager ? manager->delegate() : nullptr;
    // Only an explicit false forbids the drag; an empty optional does not equal false, so no
    // answer allows it.
    if (delegate && delegate->shouldEditEvent(manager, m_eventHolder->representedObject()) == false)
        return;
    if (m_actionContext.status == SCKActionContext::none) {
        // The place of the press decides, not the present pointer, and it decides once: the status
        // then holds until the release. A press in the bottom strip resizes, one higher up moves.
        if (m_pressPosition.y() >= height() - resizeStripHeight) {
            m_actionContext.status = SCKActionContext::resizing;
            m_actionContext.oldDuration = m_eventHolder->cachedDuration();
            m_actionContext.lastDuration = m_actionContext.oldDuration;
            m_actionContext.newDuration = m_actionContext.oldDuration;
            root->beginDraggingEventView(this);
        } else {
            m_actionContext.status = SCKActionContext::moving;
            m_actionContext.oldRelativeStart = m_eventHolder->cachedRelativeStart();
            m_actionContext.newRelativeStart = m_actionContext.oldRelativeStart;
            m_actionContext.oldDateRef = secondsSinceReferenceDate(m_eventHolder->cachedScheduleDate());
            m_actionContext.internalDelta = m_pressPosition.y();
            root->beginDraggingEventView(this);
        }
    }
    if (m_actionContext.status == SCKActionContext::resizing)
        parseDurationDrag(event);
    else
        parseContentDrag(event);
    root->relayoutEventView(this, false);
    root->continueDraggingEventView(this);
}

void SCKEventView::parseDurationDrag(QMouseEvent *event)
{
    SCKView *root = rootView();
    const QPointF pointer = mapTo(root, event->position());
    const SCKRelativeTimeLocation location = root->relativeTimeLocationForPoint(pointer);
    if (!isFoundLocation(location))
        return;
    const QDateTime end = root->calculateDateForRelativeTimeLocation(location);
    const QDateTime start = m_eventHolder->cachedScheduleDate();
    if (!end.isValid() || !start.isValid())
        return;
    // Whole minutes, cut towards zero: from 09:00 to 09:47:50 is 47. A pointer above the start
    // gives a negative number.
    qint64 minutes = start.secsTo(end) / 60;
    if (minutes == m_actionContext.lastDuration)
        return;
    // Five minutes is the shortest length a drag yields: with a start of 09:00, a pointer at 09:03
    // or above the start gives 5.
    if (minutes < 5) {
        minutes = 5;
    } else {
        // The pointer's y is measured from the top of the box, so it is the new height itself.
        setFrame(QRectF(m_frame.x(), m_frame.y(), m_frame.width(), event->position().y()));
        m_eventHolder->setCachedDuration(minutes);
    }
    m_actionContext.newDuration = minutes;
    m_innerLabel->setText(QStringLiteral("%1 min").arg(minutes));
    m_actionContext.lastDuration = minutes;
}

void SCKEventView::parseContentDrag(QMouseEvent *event)
{
    SCKView *root = rootView();
    const QPointF pointer = mapTo(root, event->position());
    // Keeps the grabbed spot under the pointer: pressed 12 pixels below the top and now at 212 in
    // the view, the box starts at 200.
    double top = pointer.y() - m_actionContext.internalDelta;
    SCKRelativeTimeLocation location = root->relativeTimeLocationForPoint(QPointF(pointer.x(), top));
    if (!isFoundLocation(location)) {
        // Above the content: the box sticks to the first shown hour.
        if (top >= root->height() / 2.0)
            return;
        top = root->contentRect().top();
        location = root->relativeTimeLocationForPoint(QPointF(pointer.x(), top));
        if (!isFoundLocation(location))
            return;
    }
    const SCKRelativeTimeLocation end = root->relativeTimeLocationForPoint(QPointF(pointer.x(), top + height()));
    // The cache is written only after both ends are found, so its start and end come from the same
    // pointer position. If the bottom of the box has no location, the last good place stays.
    if (!isFoundLocation(end))
        return;
    m_eventHolder->setCachedRelativeStart(location);
    m_eventHolder->setCachedRelativeEnd(end);
    m_eventHolder->setCachedScheduleDate(root->calculateDateForRelativeTimeLocation(location));
    m_actionContext.newRelativeStart = location;
}

void SCKEventView::release()
{
    SCKView *root = rootView();
    SCKEventManager *manager = root ? root->eventManager() : nullptr;
    SCKEventManagerDelegate *delegate = manager ? manager->delegate() : nullptr;
    // The holder and the gesture are copied and the members cleared first. Whatever the delegate
    // and the event's setters set off below then finds the box idle, and the holder stays alive to
    // the end.
    const std::shared_ptr<SCKEventHolder> holder = m_eventHolder;
    const SCKEventPointer event = holder ? holder->representedObject() : nullptr;
    const SCKActionContext context = m_actionContext;
    m_actionContext = {};
    m_pressed = false;
    if (!root || !holder) {
        update();
        return;
    }

    if (context.status == SCKActionContext::moving) {
        const QDateTime newDate = root->calculateDateForRelativeTimeLocation(context.newRelativeStart);
        // An invalid date refuses the move without asking the delegate. No delegate, or no answer
        // from it, allows the move.
        const bool allowed = newDate.isValid()
            && (!delegate
                || delegate->shouldChangeDateOfEvent(manager, event, event->scheduledDate(), newDate).value_or(true));
        if (!allowed) {
            // oldDateRef counts seconds from the start of 2001 in UTC, so 86400 stands for 2
            // January 2001. Only the cache needs restoring, because the drag has not touched the
            // event.
            holder->setCachedScheduleDate(
                QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).addMSecs(qint64(context.oldDateRef * 1000)));
            holder->recalculateRelativeValues();
            root->relayoutEventView(this, true);
            root->endDraggingEventView(this);
        } else {
            // The holder would otherwise react to the new date by itself. Ignored changes are not
            // recorded either, so the cache is set by hand below, before all boxes are laid out
            // once.
            holder->stopObservingRepresentedObjectChanges();
            event->setScheduledDate(newDate);
            holder->resumeObservingRepresentedObjectChanges();
            // A move that never reached a place left the cache at the old,
            // uncut start.
            holder->setCachedScheduleDate(newDate);
            holder->recalculateRelativeValues();
            root->triggerRelayoutForAllEventViews();
            root->endDraggingEventView(this);
        }
    } else if (context.status == SCKActionContext::resizing) {
        const QString title = holder->cachedTitle();
        // Replaces the minutes shown during the resize with the title again.
        m_innerLabel->setText(title.isEmpty() ? QStringLiteral("?") : title);
        const bool allowed = !delegate
            || delegate->shouldChangeLengthOfEvent(manager, event, context.oldDuration, context.newDuration)
                   .value_or(true);
        if (!allowed) {
            holder->stopObservingRepresentedObjectChanges();
            holder->setCachedDuration(context.oldDuration);
            holder->resumeObservingRepresentedObjectChanges();
            holder->recalculateRelativeValues();
            root->relayoutEventView(this, true);
            root->endDraggingEventView(this);
        } else {
            // Changes are not ignored here, in contrast to a move, so the new length can reach the
            // holder through its observer.
            event->setDuration(double(context.newDuration));
            holder->recalculateRelativeValues();
            root->triggerRelayoutForAllEventViews();
            root->endDraggingEventView(this);
        }
    } else if (context.singleClick && delegate) {
        // Reached only when no drag began. A double click reports one click: its first release
        // comes with singleClick true, its second with false.
        delegate->didClickEvent(manager, event);
    }
    update();
}

void SCKEventView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::RightButton)
            update();
        return;
    }
    if (!m_pressed)
        return;
    release();
}

} // namespace orvanta
