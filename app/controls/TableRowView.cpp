#include "controls/TableRowView.h"

#include <QCursor>
#include <QPainter>

namespace orvanta {

TableRowView::TableRowView(int row, KitTableView *table, const QColor &selectedColor, const QColor &mouseoverColor,
    const QColor &defaultBackgroundColor)
    : m_selectedColor(selectedColor)
{
    setAttribute(Qt::WA_Hover);
    resize(table->rectOfRow(row).size());
    // The default is kept only beside a hover colour.
    if (mouseoverColor.isValid()) {
        m_mouseoverColor = mouseoverColor;
        m_defaultBackgroundColor = defaultBackgroundColor;
    }
    refreshHover();
}

void TableRowView::refreshHover()
{
    if (!window() || !window()->isVisible() || !isVisible())
        return;
    if (rect().contains(mapFromGlobal(QCursor::pos())))
        mouseEntered();
    else
        mouseExited();
}

void TableRowView::showEvent(QShowEvent *event)
{
    KitRowView::showEvent(event);
    refreshHover();
}

void TableRowView::enterEvent(QEnterEvent *event)
{
    KitRowView::enterEvent(event);
    mouseEntered();
}

void TableRowView::leaveEvent(QEvent *event)
{
    KitRowView::leaveEvent(event);
    mouseExited();
}

void TableRowView::mouseEntered()
{
    if (!m_mouseoverColor.isValid())
        return;
    setBackground(m_mouseoverColor);
}

void TableRowView::mouseExited()
{
    setBackground(m_defaultBackgroundColor.isValid() ? m_defaultBackgroundColor : QColor(Qt::transparent));
}

void TableRowView::setBackground(const QColor &color)
{
    // The table refreshes the hover of every row in view at each relayout:
    // a row whose colour stays is not painted again.
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    update();
}

void TableRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A clear background draws nothing.
    if (m_backgroundColor.alpha() > 0)
        painter.fillRect(rect(), m_backgroundColor);
    // A translucent selection lets the background show through.
    if (isSelected() && m_selectedColor.isValid() && highlightsSelection())
        painter.fillRect(rect(), m_selectedColor);
}

} // namespace orvanta
