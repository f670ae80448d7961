#include "preferences/PreferencesIntegrationsTableCellView.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/HexColor.h"
#include "controls/IntegrationConnect.h"
#include "kit/NamedImage.h"
#include "preferences/IntegrationSettingsViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

namespace {

Button *rowButton(QWidget *parent)
{
    auto *button = new Button(parent);
    button->setCornerRadius(3);
    button->setBorderColor(colorWithRgba(u"#eeeeee"));
    button->setBorderWidth(1);
    button->setFixedSize(110, 30);
    return button;
}

} // namespace

PreferencesIntegrationsTableCellView::PreferencesIntegrationsTableCellView(
    IntegrationStore &integrations, TeamStore &teams, QWidget *parent)
    : KitCellView(parent)
    , m_integrations(integrations)
    , m_teams(teams)
    , m_integrationLogo(new QLabel(this))
    , m_titleLabel(new QLabel(this))
    , m_descriptionLabel(new QLabel(this))
    , m_enabledView(new DesignableView(this))
    , m_configureButton(rowButton(this))
    , m_settingsButton(rowButton(this))
{
    setObjectName(QStringLiteral("integrationCell"));
    m_integrationLogo->setFixedSize(48, 48);
    m_integrationLogo->setScaledContents(true);
    for (QLabel *label : { m_titleLabel, m_descriptionLabel })
        label->setTextFormat(Qt::PlainText);
    QFont titleFont = m_titleLabel->font();
    titleFont.setPointSizeF(14);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);

    m_enabledView->setObjectName(QStringLiteral("enabledView"));
    m_enabledView->setCornerRadius(2);
    m_enabledView->setBackgroundColor(colorWithRgba(u"#50e3c2"));
    auto *badgeLayout = new QHBoxLayout(m_enabledView);
    badgeLayout->setContentsMargins(6, 1, 6, 1);
    auto *badgeText = new QLabel(QStringLiteral("Enabled"), m_enabledView);
    QFont badgeFont = badgeText->font();
    badgeFont.setPointSizeF(9);
    badgeFont.setBold(true);
    badgeText->setFont(badgeFont);
    QPalette badgeColors = badgeText->palette();
    badgeColors.setColor(QPalette::WindowText, ColorPalette::white());
    badgeText->setPalette(badgeColors);
    badgeLayout->addWidget(badgeText);

    m_configureButton->setObjectName(QStringLiteral("configureButton"));
    m_configureButton->setTitleTextColor(ColorPalette::darkGray());
    m_settingsButton->setObjectName(QStringLiteral("settingsButton"));
    m_settingsButton->setText(QStringLiteral("Settings"));
    connect(m_configureButton, &QAbstractButton::clicked, this, [this] { configureButtonPressed(); });
    connect(m_settingsButton, &QAbstractButton::clicked, this, [this] { settingsButtonPressed(); });

    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    titleLine->addWidget(m_titleLabel);
    titleLine->addWidget(m_enabledView);
    titleLine->addStretch(1);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch(1);
    texts->addLayout(titleLine);
    texts->addWidget(m_descriptionLabel);
    texts->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 0, 20, 0);
    layout->setSpacing(14);
    layout->addWidget(m_integrationLogo);
    layout->addLayout(texts, 1);
    layout->addWidget(m_configureButton);
    layout->addWidget(m_settingsButton);
}

void PreferencesIntegrationsTableCellView::configure(const Integration &integration)
{
    if (integration.type != IntegrationType::salesforce)
        return;
    m_integrationLogo->setPixmap(kit::namedImage(QStringLiteral("salesforceLogo")));
    m_titleLabel->setText(QStringLiteral("Salesforce"));
    m_descriptionLabel->setText(QStringLiteral("Display, create, and update Salesforce records in Orvanta"));
    m_configureButton->setEnabled(true);
    m_configureButton->show();
    m_enabledView->hide();
    m_settingsButton->hide();
    switch (integration.status) {
    case IntegrationStatus::ok:
        m_enabledView->show();
        m_configureButton->hide();
        m_configureButton->setEnabled(false);
        m_settingsButton->show();
        break;
    case IntegrationStatus::invalid:
        m_enabledView->show();
        m_configureButton->setText(QStringLiteral("Reauthorize"));
        break;
    case IntegrationStatus::ready:
        m_enabledView->show();
        m_configureButton->setText(QStringLiteral("Connect"));
        break;
    case IntegrationStatus::disabled:
        m_configureButton->setText(QStringLiteral("Enable"));
        break;
    }
}

void PreferencesIntegrationsTableCellView::configureButtonPressed()
{
    connectIntegration(m_integrations, m_teams, IntegrationType::salesforce);
}

void PreferencesIntegrationsTableCellView::settingsButtonPressed()
{
    IntegrationSettingsViewController::showWithCreated(false);
}

} // namespace orvanta
