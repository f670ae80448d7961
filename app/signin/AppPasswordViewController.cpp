#include "signin/AppPasswordViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "kit/OpenURL.h"
#include "kit/PopoverWindowController.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// The class-level popover: replaced by every show, the old one let go once
// it has closed.
QPointer<PopoverWindowController> shared;

} // namespace

AppPasswordViewController::AppPasswordViewController(
    QString title, QString description, QString buttonString, QString url)
    : m_titleString(std::move(title))
    , m_descriptionString(std::move(description))
    , m_buttonString(std::move(buttonString))
    , m_url(std::move(url))
{
}

AppPasswordViewController::~AppPasswordViewController() = default;

PopoverWindowController *AppPasswordViewController::popover()
{
    return shared.data();
}

void AppPasswordViewController::show(
    const QString &title, const QString &description, const QString &buttonString, const QString &url)
{
    auto *panel = new AppPasswordViewController(title, description, buttonString, url);
    auto *made = new PopoverWindowController(panel, true, 0.0, false);
    if (PopoverWindowController *old = shared.data()) {
        old->closeNow();
        old->deleteLater();
    }
    shared = made;
    if (QWidget *active = QApplication::activeWindow())
        made->show(active, std::nullopt, width, height);
}

void AppPasswordViewController::closePopover()
{
    if (shared)
        shared->close();
}

void AppPasswordViewController::viewDidLoad()
{
    QWidget *root = view();
    root->setAutoFillBackground(true);
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);

    m_titleLabel = new QLabel;
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignHCenter);
    QFont titleFont = m_titleLabel->font();
    titleFont.setPointSizeF(18);
    titleFont.setBold(true);
    m_titleLabel->setFont(titleFont);
    m_descriptionLabel = new QLabel;
    m_descriptionLabel->setTextFormat(Qt::PlainText);
    m_descriptionLabel->setWordWrap(true);
    m_descriptionLabel->setAlignment(Qt::AlignHCenter);

    m_createPasswordButton = new Button;
    m_createPasswordButton->setTitleTextColor(Qt::white);
    m_createPasswordButton->setBackgroundColor(ColorPalette::blue());
    m_createPasswordButton->setCornerRadius(2);
    m_createPasswordButton->setMinimumSize(200, 36);
    m_continueButton = new Button(QStringLiteral("Continue"));
    m_continueButton->setTitleTextColor(ColorPalette::gray());
    QObject::connect(m_createPasswordButton, &QPushButton::clicked, this, [this] { createPasswordButtonPressed(); });
    QObject::connect(m_continueButton, &QPushButton::clicked, this, [this] { continueButtonPressed(); });

    auto *layout = new QVBoxLayout(root);
    layout->setContentsMargins(40, 36, 40, 24);
    layout->setSpacing(16);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_descriptionLabel);
    layout->addStretch();
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_createPasswordButton, 0, Qt::AlignHCenter);
    buttons->addWidget(m_continueButton, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);

    m_titleLabel->setText(m_titleString);
    m_descriptionLabel->setText(m_descriptionString);
    m_createPasswordButton->setText(m_buttonString);
    m_createPasswordButton->setTitleTextColor(Qt::white);
}

void AppPasswordViewController::createPasswordButtonPressed()
{
    // Only a web page is opened from here, whatever the caller passed.
    const QUrl address(m_url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (address.isValid() && !address.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        openURLWithBackgroundOption(address);
    closePopover();
}

void AppPasswordViewController::continueButtonPressed()
{
    closePopover();
}

} // namespace orvanta
