/*
 * Paints an optional background and border and tracks whether the pointer is inside. Look setters
 * mark the view as having a look and ask for a repaint; until one has run, paintEvent draws
 * nothing. Enter and leave events, and the pointer checks after a move or resize, all go through
 * setHovered, which calls pointerEntered or pointerExited only when the state changes.
 */
#include "controls/DesignableView.h"

#include <QCursor>
#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvanta {

DesignableView::DesignableView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
}

QColor DesignableView::backgroundColor() const
{
    return m_hasLook ? m_backgroundColor : QColor();
}

void DesignableView::setBackgroundColor(const QColor &color)
{
    m_hasLook = true;
    m_backgroundColor = color;
    update();
}

void DesignableView::setCornerRadius(double radius)
{
    m_hasLook = true;
    m_cornerRadius = radius;
    update();
}

void DesignableView::setBorderColor(const QColor &color)
{
    m_hasLook = true;
    m_borderColor = color;
    update();
}

void DesignableView::setBorderWidth(double width)
{
    m_hasLook = true;
    m_borderWidth = width;
    update();
}

void DesignableView::setIsCircle(bool)
{
    setCornerRadius(width() / 2.0);
}

void DesignableView::setHoverColor(const QColor &color)
{
    m_hoverColor = color;
}

void DesignableView::onHover(std::function<void(bool)> action)
{
    // Replaces the earlier callback; an empty function turns it off. It is not called here, even
    // if the pointer is already inside.
    m_hoverAction = std::move(action);
}

void DesignableView::paintEvent(QPaintEvent *)
{
    if (!m_hasLook)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the path moves in by half the border: a border of 2
    // moves it in by 1 and covers the outer 2 units without being cut off at the edge.
    const double inset = m_borderWidth / 2.0;
    const QRectF bounds = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
    if (m_backgroundColor.isValid())
        painter.fillPath(path, m_backgroundColor);
    if (m_borderWidth > 0 && m_borderColor.isValid())
        painter.strokePath(path, QPen(m_borderColor, m_borderWidth));
}

void DesignableView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void DesignableView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void DesignableView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    reevaluateHover();
}

void DesignableView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    reevaluateHover();
}

void DesignableView::reevaluateHover()
{
    // A hidden view, or one with neither hover colour nor callback, keeps its last state and
    // spares the pointer lookup.
    if (!isVisible() || (!m_hoverColor.isValid() && !m_hoverAction))
        return;
    setHovered(rect().contains(mapFromGlobal(QCursor::pos())));
}

void DesignableView::setHovered(bool hovered)
{
    // An enter event may follow a pointer check that already found the pointer inside. A second
    // pointerEntered would save the hover colour as the background to put back.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    if (hovered)
        pointerEntered();
    else
        pointerExited();
}

void DesignableView::pointerEntered()
{
    if (m_hoverColor.isValid() && m_hasLook) {
        m_savedBackground = m_backgroundColor;
        m_backgroundColor = m_hoverColor;
        update();
    }
    if (m_hoverAction)
        m_hoverAction(true);
}

void DesignableView::pointerExited()
{
    if (m_hoverColor.isValid() && m_hasLook) {
        m_backgroundColor = m_savedBackground.value_or(QColor());
        update();
    }
    if (m_hoverAction)
        m_hoverAction(false);
}

} // namespace orvanta
