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
    layout->setContentsMargins(8, 0, 10, 0);
    layout->setSpacing(6);
    m_color = new DesignableView;
    m_color->setFixedSize(10, 10);
    m_color->setCornerRadius(2);
    layout->addWidget(m_color);
    m_check = new QCheckBox;
    m_check->setFocusPolicy(Qt::NoFocus);
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_check);
    m_title = new ElidedLabel;
    QFont font = QApplication::font();
    font.setPixelSize(12);
    m_title->setFont(font);
    layout->addWidget(m_title, 1);
    KitTableView::setIdentifier(this, identifier());
}

} // namespace orvanta
