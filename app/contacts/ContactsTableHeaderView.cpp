/*
 * Paints column titles in two layers, the background and then the text. One font serves the
 * widget, the painter and the measuring, so a title is shortened by the same widths it is drawn
 * with.
 */
#include "contacts/ContactsTableHeaderView.h"

#include "controls/ColorPalette.h"
#include "controls/HexColor.h"

#include <QPainter>

namespace orvanta {

ContactsTableHeaderCell::ContactsTableHeaderCell(const QString &text, QWidget *parent)
    : KitTableHeaderCell(text, parent)
{
    setFont(titleFont());
}

QColor ContactsTableHeaderCell::backgroundColor()
{
    return colorWithRgba(u"#F9FBFC");
}

QFont ContactsTableHeaderCell::titleFont()
{
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

void ContactsTableHeaderCell::draw(QPainter &painter, const QRect &rect, bool highlighted)
{
    painter.fillRect(rect, backgroundColor());
    painter.setFont(titleFont());
    painter.setPen(highlighted ? ColorPalette::darkGray() : ColorPalette::gray());
    // A cell 10 pixels wide leaves 10 - 16 = -6 for the text, which std::max below turns into 0.
    const QRect text = rect.adjusted(8, 0, -8, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(titleFont()).elidedText(title(), Qt::ElideRight, std::max(0, text.width())));
}

} // namespace orvanta
