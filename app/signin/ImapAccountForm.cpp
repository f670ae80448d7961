#include "signin/ImapAccountForm.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/Spinner.h"
#include "controls/ViewFades.h"
#include "signin/AccountForms.h"
#include "signin/LoginWindowController.h"
#include "signin/SignInStyle.h"
#include "state/LibraryStores.h"

#include "User/Account.h"
#include "User/Session/UserStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace orvanta {

ImapAccountForm::ImapAccountForm(const LibraryStores &stores)
    : m_userStore(stores.userStore())
    , m_analytics(stores.analytics())
{
}

// The request's subscription stays in m_forever: a request under way runs to
// its end, as cancelling the form promises.
ImapAccountForm::~ImapAccountForm() = default;

void ImapAccountForm::makeForm(const QMargins &margins, const QString &passwordPlaceholder)
{
    QWidget *root = view();
    root->setAutoFillBackground(true);
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);

    m_layout = new QVBoxLayout(root);
    m_layout->setContentsMargins(margins);
    m_layout->setSpacing(0);
    m_logoTop = new QSpacerItem(0, logoStartSpace, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addSpacerItem(m_logoTop);
    m_logo = new QLabel;
    m_logo->setAlignment(Qt::AlignCenter);
    m_email = signin::lineEdit(QStringLiteral("Email"));
    m_password = signin::lineEdit(passwordPlaceholder);
    m_password->setEchoMode(QLineEdit::Password);
    m_error = new QLabel;
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->hide();
    m_add = signin::primaryButton(QStringLiteral("Add Account"), m_progress);
    m_cancel = signin::secondaryButton(QStringLiteral("Cancel"));
}

void ImapAccountForm::connectForm()
{
    m_logoAnimation = new QVariantAnimation(this);
    QObject::connect(m_logoAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { setLogoTopSpace(value.toInt()); });
    QObject::connect(m_add, &QPushButton::clicked, this, [this] { addAccountButtonPressed(); });
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { cancelButtonPressed(); });
    QObject::connect(m_password, &QLineEdit::returnPressed, this, [this] { addAccountButtonPressed(); });
}

int ImapAccountForm::logoTopSpace() const
{
    return m_logoTop ? m_logoTop->sizeHint().height() : 0;
}

void ImapAccountForm::setLogoTopSpace(int space)
{
    m_logoTop->changeSize(0, space, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->invalidate();
}

void ImapAccountForm::viewWillAppear()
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

void ImapAccountForm::viewDidAppear()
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

void ImapAccountForm::configureForReauthentication(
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
}

void ImapAccountForm::setLoading(bool loading)
{
    m_loading = loading;
    signin::showBusy(m_progress, m_add, QStringLiteral("Add Account"), loading);
}

void ImapAccountForm::showError(const QString &message)
{
    signin::showWarning(m_error, message);
}

void ImapAccountForm::handleError(const Error &error)
{
    setLoading(false);
    signin::showFailure(m_error, error);
}

void ImapAccountForm::cancelButtonPressed()
{
    signin::returnToChooser(view());
}

void ImapAccountForm::addAccountButtonPressed()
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
        m_forever.add(signin::runAccountRequest(m_userStore, m_analytics,
            signin::reauthenticate(m_userStore, renew->account, m_password->text()), std::move(end)));
        return;
    }
    const std::optional<Observable<std::shared_ptr<Account>>> request = addRequest(email);
    if (!request)
        return;
    end.addedType = m_provider;
    m_forever.add(signin::runAccountRequest(m_userStore, m_analytics, *request, std::move(end)));
}

} // namespace orvanta
