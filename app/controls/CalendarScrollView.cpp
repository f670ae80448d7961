/*
 * Turns wheel events into horizontal swipes and hands other scrolling to QScrollArea. wheelEvent()
 * sorts events by phase: begin() fixes the direction from the first delta, and end() reports it.
 * Where events carry no phase, a timer restarted by each event stands in for the missing end.
 */
#include "controls/CalendarScrollView.h"

#include "Base/Dispatch/ThreadContext.h"
#include "Base/Dispatch/TimeSource.h"

#include <QGuiApplication>
#include <QWheelEvent>

namespace orvanta {

namespace {

bool platformReportsInversion()
{
    const QString platform = QGuiApplication::platformName();
    return platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("cocoa");
}

} // namespace

CalendarScrollView::CalendarScrollView(QWidget *parent)
    : QScrollArea(parent)
    , m_completion([](SwipeDirection) {})
    , m_reportsInversion(platformReportsInversion())
{
}

CalendarScrollView::~CalendarScrollView()
{
    // The pending timer's callback uses this, so it must not outlive the view.
    m_phaselessEnd.cancel();
}

void CalendarScrollView::onSwipe(std::function<void(SwipeDirection)> completion)
{
    m_completion = std::move(completion);
}

void CalendarScrollView::begin(const QWheelEvent &event, QPoint delta)
{
    // A delta of -30 gives left when event.inverted() is true; with it false on a platform that
    // reports inversion, it becomes 30 and gives right.
    double d = delta.x();
    // Natural scrolling off: the delta runs against the fingers.
    if (m_reportsInversion && !event.inverted())
        d = -d;
    m_direction = d < 0 ? SwipeDirection::left : SwipeDirection::right;
}

void CalendarScrollView::end()
{
    m_phaselessSwipe = false;
    const std::optional<SwipeDirection> direction = m_direction;
    // Cleared before the completion runs, so swipingDirection() is already empty inside it and a
    // second end() reports nothing.
    m_direction.reset();
    if (direction && m_completion)
        m_completion(*direction);
}

void CalendarScrollView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    switch (event->phase()) {
    case Qt::ScrollBegin:
        if (delta.x() != 0 && delta.y() == 0)
            begin(*event, delta);
        event->accept();
        return;
    case Qt::ScrollEnd:
        end();
        event->accept();
        return;
    case Qt::ScrollUpdate:
        if (m_direction) {
            event->accept();
            return;
        }
        QScrollArea::wheelEvent(event);
        return;
    case Qt::ScrollMomentum:
        QScrollArea::wheelEvent(event);
        return;
    case Qt::NoScrollPhase:
        break;
    }
    // Without phases: horizontal-only pixel deltas are a swipe that ends
    // once they stop coming.
    const QPoint pixels = event->pixelDelta();
    const bool horizontalOnly = !pixels.isNull() && pixels.x() != 0 && pixels.y() == 0;
    // Once a swipe runs, vertical and mixed deltas no longer scroll: they fall through, are
    // accepted and push the end back, and the direction stays as begin() set it.
    if (!horizontalOnly && !m_phaselessSwipe) {
        QScrollArea::wheelEvent(event);
        return;
    }
    if (!m_phaselessSwipe) {
        m_phaselessSwipe = true;
        begin(*event, pixels);
    }
    m_phaselessEnd.cancel();
    m_phaselessEnd = TimeSource::instance().schedule(ThreadContext::main(), phaselessSwipeEnd, [this] { end(); });
    event->accept();
}

} // namespace orvanta
