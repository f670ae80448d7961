#include "signin/AddImapAccountViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/Spinner.h"
#include "controls/ViewFades.h"
#include "signin/AccountForms.h"
#include "signin/AppPasswordViewController.h"
#include "signin/LoginWindowController.h"
#include "signin/ProviderImages.h"
#include "signin/SignInStyle.h"

#include "User/Account.h"
#include "User/Session/UserStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvanta {

namespace {

struct ProviderTexts {
    const char *logo;
    const char *promptTitle; // null: no prompt
    const char *promptText;
};

std::optional<ProviderTexts> textsOf(MailProviderType provider)
{
    switch (provider) {
    case MailProviderType::icloud:
        return ProviderTexts { "iCloudLogo", "Create an App Password for iCloud",
            "You'll have to turn on 2-factor authentication & create an app-specific password in order to connect "
            "your iCloud account to Orvanta. Click below to set it up!" };
    case MailProviderType::yahoo:
        return ProviderTexts { "YahooLogo", "Create an App Password for Yahoo",
            "You'll have to create an app-specific password in order to connect your Yahoo account to Orvanta. Click "
            "below to set it up!" };
    case MailProviderType::fastMail:
        return ProviderTexts { "FastMailLogo-180", "Create an App Password for Fastmail",
            "You'll have to create an app-specific password in order to connect your Fastmail account to Orvanta. "
            "Click below to set it up!" };
    case MailProviderType::imap:
        return ProviderTexts { "OrvantaLogotype", nullptr, nullptr };
    case MailProviderType::gmail:
    case MailProviderType::outlook:
    case MailProviderType::office365:
        break;
    }
    return std::nullopt;
}

} // namespace

AddImapAccountViewController::AddImapAccountViewController() = default;

// The request's subscription stays in m_forever: a request under way runs to
// its end, as cancelling the form promises.
AddImapAccountViewController::~AddImapAccountViewController() = default;

QString AddImapAccountViewController::appPasswordHelpUrl(MailProviderType provider)
{
    switch (provider) {
    case MailProviderType::icloud:
        return QStringLiteral("https://support.apple.com/en-us/102654");
    case MailProviderType::yahoo:
        return QStringLiteral("https://help.yahoo.com/kb/SLN15241.html");
    case MailProviderType::fastMail:
        return QStringLiteral("https://www.fastmail.help/hc/en-us/articles/360058752854-App-passwords");
    case MailProviderType::gmail:
    case MailProviderType::outlook:
    case MailProviderType::office365:
    case MailProviderType::imap:
        break;
    }
    return {};
}

void AddImapAccountViewController::viewDidLoad()
{
    QWidget *root = view();
    root->setAutoFillBackground(true);
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);

    m_layout = new QVBoxLayout(root);
    m_layout->setContentsMargins(60, 0, 60, 30);
    m_layout->setSpacing(0);
    m_logoTop = new QSpacerItem(0, logoStartSpace, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addSpacerItem(m_logoTop);
    m_logo = new QLabel;
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setMinimumHeight(60);
    m_header = new QLabel(QStringLiteral("Sign in with an app password"));
    m_header->setTextFormat(Qt::PlainText);
    m_header->setAlignment(Qt::AlignCenter);
    m_header->setWordWrap(true);
    m_email = signin::lineEdit(QStringLiteral("Email"));
    m_password = signin::lineEdit(QStringLiteral("App password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_error = new QLabel;
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    m_add = signin::primaryButton(QStringLiteral("Add Account"), m_progress);
    m_cancel = signin::secondaryButton(QStringLiteral("Cancel"));

    m_layout->addWidget(m_logo);
    m_layout->addSpacing(20);
    m_layout->addWidget(m_header);
    m_layout->addSpacing(20);
    for (QWidget *field : { m_email, m_password }) {
        m_layout->addWidget(field);
        m_layout->addWidget(signin::separator());
        m_layout->addSpacing(12);
    }
    m_layout->addWidget(m_error);
    m_layout->addStretch();
    m_layout->addWidget(m_add);
    m_layout->addSpacing(8);
    m_layout->addWidget(m_cancel);
    QWidget::setTabOrder(m_email, m_password);

    m_logoAnimation = new QVariantAnimation(this);
    QObject::connect(m_logoAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setLogoTopSpace(value.toInt()); });
    QObject::connect(m_add, &QPushButton::clicked, this, [this] { addAccountButtonPressed(); });
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { cancelButtonPressed(); });
    QObject::connect(m_password, &QLineEdit::returnPressed, this, [this] { addAccountButtonPressed(); });
}

int AddImapAccountViewController::logoTopSpace() const
{
    return m_logoTop ? m_logoTop->sizeHint().height() : 0;
}

void AddImapAccountViewController::setLogoTopSpace(int space)
{
    m_logoTop->changeSize(0, space, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->invalidate();
}

void AddImapAccountViewController::viewWillAppear()
{
    view();
    m_logoAnimation->stop();
    setLogoTopSpace(logoStartSpace);
    m_email->hide();
    m_password->hide();
    m_email->clear();
    m_password->clear();
    m_error->hide();
    setLoading(false);
}

void AddImapAccountViewController::viewDidAppear()
{
    QPointer<QLineEdit> email(m_email);
    QPointer<QLineEdit> password(m_password);
    signin::moveLogo(m_logoAnimation, this, logoTopSpace(), logoEndSpace, animationSeconds, [email, password] {
        if (email)
            fadeIn(email, animationSeconds);
        if (password)
            fadeIn(password, animationSeconds);
    });
    if (QWidget *window = view()->window(); window && window != view())
        m_email->setFocus(Qt::OtherFocusReason);
}

void AddImapAccountViewController::configureForAdding(MailProviderType provider)
{
    view();
    m_provider = provider;
    m_add->setText(QStringLiteral("Add ") + displayName(provider) + QStringLiteral(" Account"));
    m_add->setTitleTextColor(Qt::white);
    configureLogo();
    showAppPasswordPrompt(provider);
}

void AddImapAccountViewController::configureForReauthentication(
    const std::shared_ptr<Account> &account, const std::optional<MailProviderType> &provider)
{
    if (!provider || !account)
        return;
    view();
    m_add->setText(QStringLiteral("Reauthenticate ") + displayName(*provider) + QStringLiteral(" Account"));
    m_add->setTitleTextColor(Qt::white);
    m_action = imapAccountAction::reauthenticate { account };
    m_provider = provider;
    m_email->setText(account->email());
    m_email->setReadOnly(true);
    configureLogo();
    showAppPasswordPrompt(*provider);
}

void AddImapAccountViewController::configureLogo()
{
    if (!m_provider)
        return;
    const std::optional<ProviderTexts> texts = textsOf(*m_provider);
    if (!texts)
        return;
    m_logoName = QString::fromLatin1(texts->logo);
    m_logo->setPixmap(signin::imageNamed(m_logoName));
}

void AddImapAccountViewController::showAppPasswordPrompt(MailProviderType provider)
{
    const std::optional<ProviderTexts> texts = textsOf(provider);
    if (!texts || !texts->promptTitle)
        return;
    AppPasswordViewController::show(QString::fromUtf8(texts->promptTitle), QString::fromUtf8(texts->promptText),
        QStringLiteral("Create Password"), appPasswordHelpUrl(provider));
}

void AddImapAccountViewController::setLoading(bool loading)
{
    m_loading = loading;
    signin::showBusy(m_progress, m_add, QStringLiteral("Add Account"), loading);
}

void AddImapAccountViewController::showError(const QString &message)
{
    signin::showWarning(m_error, message);
}

void AddImapAccountViewController::handleError(const Error &error)
{
    setLoading(false);
    signin::showFailure(m_error, error);
}

void AddImapAccountViewController::cancelButtonPressed()
{
    signin::returnToChooser(view());
}

void AddImapAccountViewController::addAccountButtonPressed()
{
    if (m_loading)
        return;
    const QString email = m_email->text();
    if (email.isEmpty()) {
        showError(QStringLiteral("Please enter a valid email."));
        return;
    }
    m_error->hide();
    setLoading(true);
    if (!m_provider)
        return;

    signin::AccountRequestEnd end = signin::requestEnd(
        this, view(), [this](const Error &error) { handleError(error); }, windowController);
    if (const auto *renew = std::get_if<imapAccountAction::reauthenticate>(&m_action)) {
        m_forever.add(
            signin::runAccountRequest(signin::reauthenticate(renew->account, m_password->text()), std::move(end)));
        return;
    }
    end.addedType = m_provider;
    m_forever.add(signin::runAccountRequest(
        UserStore::sharedInstance().addAccount(email, m_password->text(), *m_provider), std::move(end)));
}

} // namespace orvanta
