#include "controls/TitledPaneViewController.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

TitledPaneViewController::TitledPaneViewController(QString title)
    : m_titleText(std::move(title))
{
}

QLabel *TitledPaneViewController::titleLabel()
{
    view();
    return m_title;
}

void TitledPaneViewController::viewDidLoad()
{
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(40, 32, 40, 32);
    m_title = new QLabel(m_titleText);
    QFont font = m_title->font();
    font.setPointSizeF(18);
    font.setBold(true);
    m_title->setFont(font);
    layout->addWidget(m_title);
    layout->addStretch();
}

} // namespace orvanta
