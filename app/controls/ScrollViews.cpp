/*
 * Lays a thin, self-painted scroller over a scroll area's content, and adds a scroll area that
 * passes wheel events on and a plain white window. ScrollView hides its own bar but leaves it in
 * charge of range and value: signals carry both to the overlay, and carry the overlay's value back
 * when its knob is dragged. No layout manages the overlay, so it is placed again after a resize.
 */
#include "controls/ScrollViews.h"

#include <QPainter>
#include <QStyleOptionSlider>
#include <QWheelEvent>

namespace orvanta {

Scroller::Scroller(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
}

void Scroller::paintEvent(QPaintEvent *)
{
    // An empty range means nothing to scroll, and then no knob is drawn.
    if (maximum() <= minimum())
        return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect knob = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The knob sits one pixel in from the far edge: in a scroller 9 wide it starts at 9 - 7 - 1 =
    // 1.
    const QRectF shape = orientation() == Qt::Vertical
        ? QRectF(width() - knobThickness - 1, knob.top() + 1, knobThickness, knob.height() - 2)
        : QRectF(knob.left() + 1, height() - knobThickness - 1, knob.width() - 2, knobThickness);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawRoundedRect(shape, knobThickness / 2.0, knobThickness / 2.0);
}

ScrollView::ScrollView(QWidget *parent)
    : QScrollArea(parent)
    , m_scroller(new Scroller(Qt::Vertical, this))
{
    // The real bar takes no room; ours lies over the content and follows it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, m_scroller, &QScrollBar::setRange);
    connect(bar, &QScrollBar::valueChanged, m_scroller, &QScrollBar::setValue);
    // The two bars set each other, but valueChanged is emitted only on a real change, so the
    // exchange ends by itself.
    connect(m_scroller, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    // The range signal does not carry the page step, which sets the knob's length, so it is copied
    // separately.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { m_scroller->setPageStep(verticalScrollBar()->pageStep()); });
    placeScroller();
}

void ScrollView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    placeScroller();
}

void ScrollView::placeScroller()
{
    const QRect area = viewport()->geometry();
    const int thickness = Scroller::knobThickness + 2;
    // QRect::right() is one short of the edge, hence the 1: an area 200 wide from 0 puts the 9
    // wide scroller at 191.
    m_scroller->setGeometry(area.right() + 1 - thickness, area.top(), thickness, area.height());
    m_scroller->raise();
}

void PassiveScrollView::wheelEvent(QWheelEvent *event)
{
    event->ignore(); // on to the parent widget
}

bool PassiveScrollView::viewportEvent(QEvent *event)
{
    // Wheel events land on the viewport first. Stopped here, they do not reach the base's
    // scrolling, and Qt offers them to the parents.
    if (event->type() == QEvent::Wheel) {
        event->ignore();
        return false;
    }
    return QScrollArea::viewportEvent(event);
}

LoginWindow::LoginWindow(QWidget *parent)
    : QWidget(parent)
{
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Qt::white);
    setPalette(colors);
    setAutoFillBackground(true);
}

} // namespace orvanta
