/*
 * Lays out one menu row from the left: a title label, then the badge if asked for, then a stretch
 * that takes the spare width. The title's text is not set here; it goes in through textField().
 */
#include "preferences/PreferencesCategoryTableCellView.h"

#include "controls/ColorPalette.h"
#include "controls/HexColor.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvanta {

PreferencesCategoryTableCellView::PreferencesCategoryTableCellView(bool markedNew, QWidget *parent)
    : KitCellView(parent)
    , m_text(new QLabel)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 0, 12, 0);
    layout->setSpacing(8);
    // A title containing markup characters is shown as written, not interpreted as rich text.
    m_text->setTextFormat(Qt::PlainText);
    QPalette colors = m_text->palette();
    colors.setColor(QPalette::WindowText, colorWithRgba(u"#36454F"));
    m_text->setPalette(colors);
    layout->addWidget(m_text);
    // Decided once at construction; otherwise m_badge stays null.
    if (markedNew) {
        m_badge = new QLabel(QStringLiteral("NEW"));
        QFont font = m_badge->font();
        font.setPointSizeF(7.5);
        font.setBold(true);
        m_badge->setFont(font);
        m_badge->setContentsMargins(5, 1, 5, 1);
        m_badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 3px; }")
                                   .arg(ColorPalette::blue().name()));
        layout->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    layout->addStretch();
}

} // namespace orvanta
