#pragma once

#include "kit/ViewController.h"
#include "signin/ImapAccountAction.h"

#include "IMAP/MailProviderType.h"
#include "Observables/CompositeDisposable.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QSpacerItem;
class QVBoxLayout;
class QVariantAnimation;

namespace orvanta {

class Account;
class Button;
class Error;
class LoginWindowController;
class Spinner;

// The password form of a mailbox whose servers the service knows (iCloud,
// Yahoo, FastMail): an address and an app password, sent as they are typed.
// It also renews the password of an iCloud or IMAP account the service no
// longer signs in to. iCloud, Yahoo and FastMail first explain app passwords
// in a panel that opens the provider's help page.
class AddImapAccountViewController : public ViewController {
public:
    AddImapAccountViewController();
    ~AddImapAccountViewController() override;

    static constexpr double animationSeconds = 0.15;
    static constexpr int logoStartSpace = 30;
    static constexpr int logoEndSpace = 10;

    // Closed after a success when set; the shell's presenters leave it unset.
    QPointer<LoginWindowController> windowController;

    std::optional<MailProviderType> provider() const { return m_provider; }
    const ImapAccountAction &imapAccountAction() const { return m_action; }

    QLabel *providerLogo() const { return m_logo; }
    QLabel *headerLabel() const { return m_header; }
    QLineEdit *emailTextField() const { return m_email; }
    QLineEdit *passwordTextField() const { return m_password; }
    QLabel *errorLabel() const { return m_error; }
    Button *addAccountButton() const { return m_add; }
    Button *cancelButton() const { return m_cancel; }
    Spinner *progressIndicator() const { return m_progress; }
    int logoTopSpace() const;
    // The image name the logo shows now; empty before one is set.
    const QString &logoName() const { return m_logoName; }

    // The help page on app passwords of a provider; empty for those without.
    static QString appPasswordHelpUrl(MailProviderType provider);

    void configureForAdding(MailProviderType provider);
    // Nothing without a provider.
    void configureForReauthentication(
        const std::shared_ptr<Account> &account, const std::optional<MailProviderType> &provider);
    void configureLogo();
    void showAppPasswordPrompt(MailProviderType provider);
    void setLoading(bool loading = true);
    void showError(const QString &message);
    void handleError(const Error &error);
    void cancelButtonPressed();
    void addAccountButtonPressed();

    void viewWillAppear() override;
    void viewDidAppear() override;

protected:
    void viewDidLoad() override;

private:
    void setLogoTopSpace(int space);

    CompositeDisposable m_forever;
    std::optional<MailProviderType> m_provider;
    ImapAccountAction m_action = imapAccountAction::new_ {};
    bool m_loading = false;
    QString m_logoName;

    QVBoxLayout *m_layout = nullptr;
    QSpacerItem *m_logoTop = nullptr;
    QVariantAnimation *m_logoAnimation = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_header = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
    Button *m_add = nullptr;
    Button *m_cancel = nullptr;
    Spinner *m_progress = nullptr;
};

} // namespace orvanta
