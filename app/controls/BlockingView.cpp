#include "controls/BlockingView.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace orvanta {

BlockingView::BlockingView(QWidget *parent)
    : DesignableView(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    // A cursor of its own: views below cannot change it through the overlay.
    setCursor(Qt::ArrowCursor);
}

void BlockingView::mousePressEvent(QMouseEvent *event)
{
    // Other buttons get a view's default handling.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        DesignableView::mousePressEvent(event);
}

void BlockingView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        DesignableView::mouseReleaseEvent(event);
}

void BlockingView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        DesignableView::mouseDoubleClickEvent(event);
}

void BlockingView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

void BlockingView::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

} // namespace orvanta
