#include "preferences/PreferencesIntegrationsViewController.h"

#include <QFont>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

QLabel *PreferencesIntegrationsViewController::titleLabel()
{
    view();
    return m_title;
}

void PreferencesIntegrationsViewController::viewDidLoad()
{
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(40, 32, 40, 32);
    m_title = new QLabel(QStringLiteral("Integrations"));
    QFont font = m_title->font();
    font.setPointSizeF(18);
    font.setBold(true);
    m_title->setFont(font);
    layout->addWidget(m_title);
    layout->addStretch();
}

} // namespace orvanta
