#include "rows/SwipeScrollView.h"

#include "Base/Dispatch/ThreadContext.h"
#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/NumberHelpers.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

bool platformReportsInversion()
{
    const QString platform = QGuiApplication::platformName();
    return platform.startsWith(QLatin1String("wayland")) || platform == QLatin1String("cocoa");
}

double seconds(const QWheelEvent &event)
{
    return double(event.timestamp()) / 1000.0;
}

} // namespace

SwipeScrollView::SwipeScrollView(QWidget *parent)
    : ScrollView(parent)
    , m_horizontalScroller(new Scroller(Qt::Horizontal, this))
    , m_reportsInversion(platformReportsInversion())
{
    // As the vertical one: the real bar takes no room, ours lies over the
    // content and draws only its knob.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row's content is as wide as the row.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    QScrollBar *bar = horizontalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this] { widenRange(); });
    connect(bar, &QScrollBar::valueChanged, m_horizontalScroller, &QScrollBar::setValue);
    connect(m_horizontalScroller, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    widenRange();
    placeHorizontalScroller();
}

SwipeScrollView::~SwipeScrollView()
{
    m_phaselessEnd.cancel();
}

int SwipeScrollView::contentX() const
{
    return horizontalScrollBar()->value();
}

void SwipeScrollView::prepareForReuse()
{
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void SwipeScrollView::resizeEvent(QResizeEvent *event)
{
    ScrollView::resizeEvent(event);
    widenRange();
    placeHorizontalScroller();
}

void SwipeScrollView::widenRange()
{
    // The scroll area keeps the content inside the view; a swipe slides it up
    // to a view's width out either way, revealing what lies behind the row.
    if (m_widening)
        return;
    m_widening = true;
    QScrollBar *bar = horizontalScrollBar();
    const int width = viewport()->width();
    const int maximum = std::max(0, widget() ? widget()->width() - width : 0);
    bar->setRange(-width, maximum + width);
    bar->setPageStep(width);
    m_horizontalScroller->setRange(bar->minimum(), bar->maximum());
    m_horizontalScroller->setPageStep(width);
    m_widening = false;
}

void SwipeScrollView::placeHorizontalScroller()
{
    const QRect area = viewport()->geometry();
    const int thickness = Scroller::knobThickness + 2;
    m_horizontalScroller->setGeometry(area.left(), area.bottom() + 1 - thickness, area.width(), thickness);
    m_horizontalScroller->raise();
}

SwipeScrollView::Deltas SwipeScrollView::scrollingDeltas(const QWheelEvent &event)
{
    const QPoint delta = event.pixelDelta().isNull() ? event.angleDelta() : event.pixelDelta();
    return Deltas { double(delta.x()), double(delta.y()) };
}

ScrollDirection SwipeScrollView::directionOf(const Deltas &deltas)
{
    return deltas.x != 0 && deltas.y == 0 ? ScrollDirection::horizontal : ScrollDirection::vertical;
}

void SwipeScrollView::began(const QWheelEvent &event)
{
    const Deltas deltas = scrollingDeltas(event);
    if (deltas.x == 0 && deltas.y == 0) {
        // Not moved yet: the first moving event decides.
        m_scrollDirection = ScrollDirection::none;
        m_startPending = true;
        m_pendingContentX = contentX();
        m_pendingTime = seconds(event);
        return;
    }
    m_startPending = false;
    m_scrollDirection = directionOf(deltas);
    if (m_scrollDirection == ScrollDirection::horizontal) {
        m_initialContentX = contentX();
        m_timeBegan = seconds(event);
    }
}

void SwipeScrollView::changed(const QWheelEvent &event)
{
    if (m_scrollDirection != ScrollDirection::none)
        return;
    const Deltas deltas = scrollingDeltas(event);
    if (m_startPending && deltas.x == 0 && deltas.y == 0)
        return;
    m_scrollDirection = directionOf(deltas);
    if (m_startPending && m_scrollDirection == ScrollDirection::horizontal) {
        m_initialContentX = m_pendingContentX;
        m_timeBegan = m_pendingTime;
    }
    m_startPending = false;
}

void SwipeScrollView::ended(double timestamp)
{
    m_startPending = false;
    // Timestamps are whole milliseconds: compared as such, exactly 0.2 s is
    // not held, which a difference of seconds in floating point can make it.
    const bool held = std::llround((timestamp - m_timeBegan) * 1000) > std::llround(heldSeconds * 1000);
    if (SwipeScrollViewDelegate *target = delegate())
        target->swipeEnded(held);
}

void SwipeScrollView::wheelEvent(QWheelEvent *event)
{
    switch (event->phase()) {
    case Qt::ScrollBegin:
        began(*event);
        route(event);
        return;
    case Qt::ScrollUpdate:
        changed(*event);
        route(event);
        return;
    case Qt::ScrollEnd:
        if (!m_swipingEnabled) {
            event->accept();
            return;
        }
        ended(seconds(*event));
        route(event);
        return;
    case Qt::ScrollMomentum:
    case Qt::NoScrollPhase:
        phaseless(event);
        return;
    }
    event->accept();
}

void SwipeScrollView::phaseless(QWheelEvent *event)
{
    const QPoint pixels = event->pixelDelta();
    const bool horizontalPixels = !pixels.isNull() && pixels.x() != 0 && pixels.y() == 0;
    if (event->phase() == Qt::NoScrollPhase && (m_phaselessSwipe || horizontalPixels)) {
        // A trackpad without phases: the swipe lasts while its events come.
        if (m_phaselessSwipe) {
            changed(*event);
        } else {
            m_phaselessSwipe = true;
            began(*event);
        }
        m_lastPhaselessTime = seconds(*event);
        m_phaselessEnd.cancel();
        m_phaselessEnd = TimeSource::instance().schedule(ThreadContext::main(), phaselessSwipeEnd, [this] {
            m_phaselessSwipe = false;
            if (m_swipingEnabled)
                ended(m_lastPhaselessTime);
        });
        route(event);
        return;
    }
    const Deltas deltas = scrollingDeltas(*event);
    if (deltas.y != 0 && deltas.x == 0) {
        passToList(*event);
        ScrollView::wheelEvent(event);
        event->accept();
        return;
    }
    // Anything sideways without phases is dropped, so the row never coasts.
    event->accept();
}

void SwipeScrollView::route(QWheelEvent *event)
{
    const Deltas deltas = scrollingDeltas(*event);
    event->accept();
    if (deltas.y != 0 && deltas.x == 0 && m_scrollDirection == ScrollDirection::vertical) {
        // On to the list, untouched; the row does not move.
        passToList(*event);
        return;
    }
    if (!m_swipingEnabled)
        return;
    swipe(event, deltas.x);
}

void SwipeScrollView::passToList(const QWheelEvent &event)
{
    // Qt sends the rest of a gesture to the widget that took its first event
    // (this view), so the enclosing widgets are asked here, innermost first,
    // until one takes it.
    for (QWidget *target = parentWidget(); target; target = target->parentWidget()) {
        QWheelEvent copy(target->mapFromGlobal(event.globalPosition()), event.globalPosition(), event.pixelDelta(),
            event.angleDelta(), event.buttons(), event.modifiers(), event.phase(), event.inverted(), event.source(),
            event.pointingDevice());
        copy.setTimestamp(event.timestamp());
        copy.setAccepted(true);
        if (QCoreApplication::sendEvent(target, &copy) && copy.isAccepted())
            return;
        if (target->isWindow())
            return;
    }
}

void SwipeScrollView::swipe(QWheelEvent *event, double delta)
{
    const double width = viewport()->width();
    // Nothing to measure the resistance against.
    if (width <= 0)
        return;
    const double offset = m_initialContentX - contentX();
    if (offset == 0) {
        if (SwipeScrollViewDelegate *target = delegate()) {
            if (delta > 0 && !target->shouldSwipeRight())
                return;
            if (delta < 0 && !target->shouldSwipeLeft())
                return;
        }
    }
    // Natural scrolling off: the deltas run against the fingers.
    if (m_reportsInversion && !event->inverted())
        delta = -delta;
    // Moving away from where the gesture began gets harder the further it goes.
    if (offset * delta >= 0) {
        const double factor = std::max(0.8 - std::abs(offset) / width, 0.05);
        delta = absCeil(factor * delta);
    }
    if (delta > 80)
        delta = 5;
    QScrollBar *bar = horizontalScrollBar();
    const double target = std::clamp(double(bar->value()) - delta, double(bar->minimum()), double(bar->maximum()));
    bar->setValue(int(target));
}

} // namespace orvanta
