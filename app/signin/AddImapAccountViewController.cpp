#include "signin/AddImapAccountViewController.h"

#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "signin/AppPasswordViewController.h"
#include "signin/ProviderImages.h"
#include "signin/SignInStyle.h"

#include "User/Account.h"
#include "User/Session/UserStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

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

AddImapAccountViewController::AddImapAccountViewController(const LibraryStores &stores)
    : ImapAccountForm(stores)
{
}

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
    makeForm(QMargins(60, 0, 60, 30), QStringLiteral("App password"));
    m_logo->setMinimumHeight(60);
    m_header = new QLabel(QStringLiteral("Sign in with an app password"));
    m_header->setTextFormat(Qt::PlainText);
    m_header->setAlignment(Qt::AlignCenter);
    m_header->setWordWrap(true);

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
    connectForm();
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
    ImapAccountForm::configureForReauthentication(account, provider);
    if (provider && account)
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

std::optional<Observable<std::shared_ptr<Account>>> AddImapAccountViewController::addRequest(const QString &email)
{
    return m_userStore.addAccount(email, m_password->text(), *m_provider);
}

} // namespace orvanta
