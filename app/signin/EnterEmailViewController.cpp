#include "signin/EnterEmailViewController.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/TextField.h"
#include "signin/AccountForms.h"
#include "signin/AddCustomIMAPAccountViewController.h"
#include "signin/SignInStyle.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

void EnterEmailViewController::viewDidLoad()
{
    auto *layout = new QVBoxLayout(view());
    layout->setContentsMargins(60, 60, 60, 40);
    auto *prompt = new QLabel(QStringLiteral("Enter your email address"));
    prompt->setTextFormat(Qt::PlainText);
    m_email = new TextField;
    m_email->setUsesSingleLineMode(true);
    m_email->installEventFilter(this);
    m_continue = new Button(QStringLiteral("Continue"));
    m_continue->setBackgroundColor(signin::accentBlue());
    m_continue->setTitleTextColor(Qt::white);
    m_continue->setCornerRadius(2);
    m_continue->setFixedHeight(40);
    m_cancel = new Button(QStringLiteral("Cancel"));
    m_cancel->setTitleTextColor(signin::accentBlue());
    layout->addWidget(prompt);
    layout->addWidget(m_email);
    layout->addStretch();
    layout->addWidget(m_continue);
    layout->addWidget(m_cancel);
    QObject::connect(m_continue, &QPushButton::clicked, this, [this] { continueButtonPressed(); });
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { cancelButtonPressed(); });
}

void EnterEmailViewController::viewDidAppear()
{
    if (QWidget *window = view()->window()) {
        window->raise();
        window->activateWindow();
    }
    m_email->setFocus(Qt::OtherFocusReason);
}

bool EnterEmailViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_email && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            continueButtonPressed();
            return true;
        }
    }
    return ViewController::eventFilter(watched, event);
}

void EnterEmailViewController::continueButtonPressed()
{
    const QString email = m_email->toPlainText();
    if (email.isEmpty()) {
        Alert::show(
            QStringLiteral("Error"), QStringLiteral("Please enter a valid email address"), QStringLiteral("OK"));
        return;
    }
    if (!provider)
        return;
    const MailProviderType chosen = *provider;
    // The form resets itself as it appears; the address goes in after that.
    signin::replaceContent(view(),
        signin::instantiate<AddCustomIMAPAccountViewController>("addCustomImapViewController"),
        std::function<void(AddCustomIMAPAccountViewController *)>(
            [chosen, email](AddCustomIMAPAccountViewController *form) { form->configureForAdding(chosen, email); }));
}

void EnterEmailViewController::cancelButtonPressed()
{
    signin::returnToChooser(view());
}

} // namespace orvanta
