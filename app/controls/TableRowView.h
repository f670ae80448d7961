#pragma once

#include "kit/KitTableView.h"

#include <QColor>

namespace orvanta {

// The row view of nearly every table: a fill colour while selected (unless the
// table's highlight style is none), a background while the pointer is over the
// row, and a default background otherwise. Invalid colours are none. Without
// a mouse-over colour the row never takes a hover colour and its background
// outside the pointer is clear, whatever default was given.
class TableRowView : public KitRowView {
public:
    TableRowView(int row, KitTableView *table, const QColor &selectedColor, const QColor &mouseoverColor,
        const QColor &defaultBackgroundColor = Qt::transparent);

    QColor selectedColor() const { return m_selectedColor; }
    QColor mouseoverColor() const { return m_mouseoverColor; }
    QColor defaultBackgroundColor() const { return m_defaultBackgroundColor; }
    // What the row shows under any selection fill now.
    QColor backgroundColor() const { return m_backgroundColor; }

    // Takes the hover state from where the pointer is, if the row is in a
    // window.
    void refreshHover() override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Coming on screen refreshes the hover state, as joining a window does.
    void showEvent(QShowEvent *event) override;

private:
    void mouseEntered();
    void mouseExited();
    void setBackground(const QColor &color);

    QColor m_selectedColor;
    QColor m_mouseoverColor;
    QColor m_defaultBackgroundColor;
    QColor m_backgroundColor = Qt::transparent;
};

} // namespace orvanta
