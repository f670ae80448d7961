#include "signin/LoginViewController.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "controls/HexColor.h"
#include "controls/Spinner.h"
#include "controls/ViewFades.h"
#include "kit/ViewAlpha.h"
#include "signin/LoginWindowController.h"
#include "signin/SignInStyle.h"
#include "signin/TitleViewController.h"

#include "Base/Network/APIError.h"
#include "Observables/Scheduler.h"
#include "User/Session/UserStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvanta {

namespace {

const QString resetFailure
    = QStringLiteral("We ran into an issue trying to create a reset link for your email. Please make sure the email "
                     "is correct and try again ");

} // namespace

LoginViewController::LoginViewController(UserStore &userStore)
    : m_userStore(userStore)
{
}

LoginViewController::~LoginViewController()
{
    m_forever.dispose();
}

void LoginViewController::viewDidLoad()
{
    const QColor blue = signin::accentBlue();
    m_layout = new QVBoxLayout(view());
    m_layout->setContentsMargins(60, 0, 60, 40);
    m_layout->setSpacing(0);
    m_logoTop = new QSpacerItem(0, 92, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addSpacerItem(m_logoTop);
    m_logo = signin::logoLabel();
    m_layout->addWidget(m_logo);
    m_layout->addSpacing(40);

    m_email = signin::lineEdit(QStringLiteral("Email"));
    m_emailSeparator = signin::separator();
    m_password = signin::lineEdit(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_passwordSeparator = signin::separator();
    m_error = new QLabel;
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    m_forgot = new Button(QStringLiteral("Forgot your password?"));
    m_forgot->setTitleTextColor(blue);

    m_loginButton = new Button(QStringLiteral("Login"));
    m_loginButton->setBackgroundColor(blue);
    m_loginButton->setTitleTextColor(Qt::white);
    m_loginButton->setCornerRadius(2);
    m_loginButton->setFixedHeight(40);
    // The spinner turns in the middle of the button while it is blank.
    m_progress = new Spinner(m_loginButton);
    m_progress->hide();
    auto *centred = new QHBoxLayout(m_loginButton);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(m_progress, 0, Qt::AlignCenter);
    m_cancel = new Button(QStringLiteral("Cancel"));
    m_cancel->setTitleTextColor(blue);

    m_layout->addWidget(m_email);
    m_layout->addWidget(m_emailSeparator);
    m_layout->addSpacing(18);
    m_layout->addWidget(m_password);
    m_layout->addWidget(m_passwordSeparator);
    m_layout->addSpacing(8);
    m_layout->addWidget(m_forgot, 0, Qt::AlignRight);
    m_layout->addSpacing(8);
    m_layout->addWidget(m_error);
    m_layout->addStretch();
    m_layout->addWidget(m_loginButton);
    m_layout->addSpacing(8);
    m_layout->addWidget(m_cancel);

    m_logoAnimation = new QVariantAnimation(this);
    QObject::connect(m_logoAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setLogoTopSpace(value.toInt()); });

    QObject::connect(m_loginButton, &QPushButton::clicked, this, [this] { loginButtonPressed(); });
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { cancelButtonPressed(); });
    QObject::connect(m_forgot, &QPushButton::clicked, this, [this] { forgotPasswordButtonPressed(); });
    // Return in either field presses Login.
    QObject::connect(m_email, &QLineEdit::returnPressed, this, [this] { loginButtonPressed(); });
    QObject::connect(m_password, &QLineEdit::returnPressed, this, [this] { loginButtonPressed(); });
}

int LoginViewController::logoTopSpace() const
{
    return m_logoTop ? m_logoTop->sizeHint().height() : 0;
}

void LoginViewController::setLogoTopSpace(int space)
{
    m_logoTop->changeSize(0, space, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->invalidate();
}

void LoginViewController::viewWillAppear()
{
    view();
    animateForm(false);
}

void LoginViewController::viewDidAppear()
{
    animateForm(true);
    if (view()->window())
        m_email->setFocus(Qt::OtherFocusReason);
    QWidget::setTabOrder(m_email, m_password);
}

void LoginViewController::animateForm(bool visible)
{
    const QList<QWidget *> form { m_loginButton, m_email, m_password, m_forgot, m_cancel, m_emailSeparator,
        m_passwordSeparator };
    if (!visible) {
        for (QWidget *widget : form)
            kit::setAlpha(widget, 0);
        m_email->clear();
        m_password->clear();
        m_error->hide();
        setLoading(false);
        QWidget::setTabOrder(m_email, m_password);
        m_logoAnimation->stop();
        setLogoTopSpace(inviteCode ? 10 : 92);
        return;
    }
    signin::moveLogo(m_logoAnimation, this, logoTopSpace(), 30, logoSeconds, [form] {
        for (QWidget *widget : form)
            fadeAlphaIn(widget, fadeSeconds);
    });
    setLoading(false);
}

void LoginViewController::setLoading(bool loading)
{
    m_loading = loading;
    signin::showBusy(m_progress, m_loginButton, QStringLiteral("Login"), loading);
}

void LoginViewController::showError(const QString &message)
{
    signin::showWarning(m_error, message);
}

void LoginViewController::handleError(const Error &error)
{
    setLoading(false);
    signin::showFailure(m_error, error);
}

void LoginViewController::loginButtonPressed()
{
    // Return while a request runs finds the button disabled.
    if (m_loading)
        return;
    if (m_email->text().isEmpty()) {
        showError(QStringLiteral("Please enter your email."));
        return;
    }
    if (m_password->text().isEmpty()) {
        showError(QStringLiteral("Please enter your password."));
        return;
    }
    m_error->hide();
    setLoading(true);
    QPointer<LoginViewController> self(this);
    std::function<void()> signedIn = windowController ? windowController->signedIn : std::function<void()>();
    UserStore &store = m_userStore;
    store.forever().add(store.login(m_email->text(), m_password->text())
                            .observeOn(Scheduler::main())
                            .subscribe(
                                [self, signedIn](const QString &) {
                                    if (self)
                                        self->setLoading(false);
                                    if (signedIn)
                                        signedIn();
                                    if (self && self->windowController && self->windowController->isWindowLoaded())
                                        self->windowController->close();
                                },
                                [self](const Error &error) {
                                    if (self)
                                        self->handleError(error);
                                }));
}

void LoginViewController::cancelButtonPressed()
{
    if (windowController && windowController->isWindowLoaded())
        windowController->showScreen(windowController->titleViewController());
}

void LoginViewController::forgotPasswordButtonPressed()
{
    if (m_email->text().isEmpty()) {
        showError(QStringLiteral("Please enter your email"));
        return;
    }
    bool confirmed = false;
    Alert::show(QStringLiteral("Reset your Password?"),
        QStringLiteral("A link to reset your password will be sent to ") + m_email->text(), QStringLiteral("OK"),
        QStringLiteral("Cancel"), [&confirmed] { confirmed = true; });
    if (!confirmed)
        return;
    QPointer<LoginViewController> self(this);
    m_forever.add(
        m_userStore.requestPasswordReset(m_email->text())
            .observeOn(Scheduler::main())
            .subscribe(
                [self](const std::optional<QJsonValue> &) {
                    if (!self)
                        return;
                    Alert::show(QStringLiteral("Reset Link Sent \U0001F4EC"),
                        QStringLiteral("An email to reset your password has been sent to ") + self->m_email->text()
                            + QStringLiteral(" The link will be valid for 1 hour."),
                        QStringLiteral("OK"));
                },
                [](const Error &error) {
                    if (const APIError *apiError = error.as<APIError>()) {
                        Alert::show(QStringLiteral("Error"),
                            resetFailure + QStringLiteral("\n\nDescription: ") + apiError->displayMessage(),
                            QStringLiteral("OK"));
                    } else {
                        Alert::show(QStringLiteral("Error"),
                            QStringLiteral("We ran into an issue trying to create a reset link for your email. "
                                           "Please try again!"),
                            QStringLiteral("OK"));
                    }
                }));
}

} // namespace orvanta
