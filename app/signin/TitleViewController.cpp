#include "signin/TitleViewController.h"

#include "controls/Button.h"
#include "controls/HexColor.h"
#include "controls/ViewFades.h"
#include "kit/ViewAlpha.h"
#include "signin/LoginViewController.h"
#include "signin/LoginWindowController.h"
#include "signin/SignUpViewController.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace orvanta {

void TitleViewController::viewDidLoad()
{
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(60, 90, 60, 60);
    layout->setSpacing(16);
    m_icon = new QLabel;
    m_icon->setPixmap(QPixmap(QStringLiteral(":/app/icon.png")));
    m_icon->setAlignment(Qt::AlignCenter);
    m_logo = new QLabel;
    m_logo->setPixmap(QPixmap(QStringLiteral(":/app/logo.png")).scaledToWidth(220, Qt::SmoothTransformation));
    m_logo->setAlignment(Qt::AlignCenter);
    const QColor blue = colorWithRgba(QStringLiteral("#53a0fd"));
    m_getStarted = new Button(QStringLiteral("Get Started"));
    m_getStarted->setBackgroundColor(blue);
    m_getStarted->setTitleTextColor(Qt::white);
    m_getStarted->setCornerRadius(2);
    m_getStarted->setFixedHeight(40);
    m_login = new Button(QStringLiteral("Already have an account? Login"));
    m_login->setTitleTextColor(blue);
    m_login->setFixedHeight(30);
    layout->addWidget(m_icon);
    layout->addWidget(m_logo);
    layout->addStretch();
    layout->addWidget(m_getStarted);
    layout->addWidget(m_login);
    QObject::connect(m_getStarted, &QPushButton::clicked, this, [this] { getStartedButtonPressed(); });
    QObject::connect(m_login, &QPushButton::clicked, this, [this] { loginViewControllerButtonPressed(); });
}

void TitleViewController::viewWillAppear()
{
    view();
    for (QWidget *widget : { static_cast<QWidget *>(m_getStarted), static_cast<QWidget *>(m_login),
             static_cast<QWidget *>(m_logo), static_cast<QWidget *>(m_icon) })
        kit::setAlpha(widget, 0);
}

void TitleViewController::viewDidAppear()
{
    for (QWidget *widget : { static_cast<QWidget *>(m_getStarted), static_cast<QWidget *>(m_login),
             static_cast<QWidget *>(m_logo), static_cast<QWidget *>(m_icon) })
        fadeAlphaIn(widget, fadeSeconds);
}

void TitleViewController::getStartedButtonPressed()
{
    if (windowController && windowController->isWindowLoaded())
        windowController->showScreen(windowController->signUpViewController());
}

void TitleViewController::loginViewControllerButtonPressed()
{
    if (windowController && windowController->isWindowLoaded())
        windowController->showScreen(windowController->loginViewController());
}

} // namespace orvanta
