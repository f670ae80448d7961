/*
 * Lays out one calendar row: a fixed colour swatch, a check box and a title that takes whatever
 * width is left. The constructor only builds and tags the cell; colour, title and box state are
 * filled in by the table's data source.
 */
#include "popovers/CalendarAccountTableCellView.h"

#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>

namespace orvanta {

const QString &CalendarAccountTableCellView::identifier()
{
    static const QString name = QStringLiteral("calendarAccountTableCellView");
    return name;
}

CalendarAccountTableCellView::CalendarAccountTableCellView(QWidget *parent)
    : KitCellView(parent)
{
    auto *layout = new QHBoxLayout(this);
    // Tight: the list is only 50 wider than the longest title.
    layout->setContentsMargins(4, 0, 2, 0);
    layout->setSpacing(3);
    m_color = new DesignableView;
    m_color->setFixedSize(8, 8);
    m_color->setCornerRadius(2);
    layout->addWidget(m_color);
    m_check = new QCheckBox;
    m_check->setFocusPolicy(Qt::NoFocus);
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Pinned to its preferred width, so that only the title, with stretch 1, grows or is cut.
    m_check->setFixedWidth(m_check->sizeHint().width());
    layout->addWidget(m_check);
    m_title = new ElidedLabel;
    QFont font = QApplication::font();
    font.setPixelSize(12);
    m_title->setFont(font);
    layout->addWidget(m_title, 1);
    KitTableView::setIdentifier(this, identifier());
}

} // namespace orvanta
