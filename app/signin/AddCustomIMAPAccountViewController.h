#pragma once

#include "kit/ViewController.h"
#include "signin/ImapAccountAction.h"

#include "IMAP/MailProviderType.h"
#include "Observables/CompositeDisposable.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpacerItem;
class QVBoxLayout;
class QVariantAnimation;

namespace imapkit {
struct Provider;
}

namespace orvanta {

class Account;
class Button;
class Error;
class LoginWindowController;
class Spinner;

// The form of a mailbox on any IMAP/SMTP server: the address and password
// of the account, then the IMAP and SMTP servers with their logins, filled
// in from the IMAP kit's provider database by the address. The settings go
// to the service as typed, which speaks to the servers; nothing here does.
class AddCustomIMAPAccountViewController : public ViewController {
public:
    AddCustomIMAPAccountViewController();
    ~AddCustomIMAPAccountViewController() override;

    static constexpr double animationSeconds = 0.15;
    static constexpr int logoStartSpace = 30;
    static constexpr int logoEndSpace = 10;

    // Closed after a success when set; the e-mail step leaves it unset.
    QPointer<LoginWindowController> windowController;

    std::optional<MailProviderType> provider() const { return m_provider; }
    const ImapAccountAction &imapAccountAction() const { return m_action; }
    // The folder paths of the last preset applied.
    const std::optional<QString> &sentFolder() const { return m_sentFolder; }
    const std::optional<QString> &trashFolder() const { return m_trashFolder; }
    const std::optional<QString> &spamFolder() const { return m_spamFolder; }

    QLabel *providerLogo() const { return m_logo; }
    QLineEdit *emailTextField() const { return m_email; }
    QLineEdit *passwordTextField() const { return m_password; }
    QLineEdit *imapHostTextField() const { return m_imapHost; }
    QLineEdit *imapEmailTextField() const { return m_imapEmail; }
    QLineEdit *imapPortTextField() const { return m_imapPort; }
    QCheckBox *imapSslCheckbox() const { return m_imapSsl; }
    QLineEdit *imapPasswordTextField() const { return m_imapPassword; }
    QCheckBox *imapInsecureCheckbox() const { return m_imapInsecure; }
    QLineEdit *smtpHostTextField() const { return m_smtpHost; }
    QLineEdit *smtpEmailTextField() const { return m_smtpEmail; }
    QLineEdit *smtpPortTextField() const { return m_smtpPort; }
    QLineEdit *smtpPasswordTextField() const { return m_smtpPassword; }
    QCheckBox *smtpSslCheckbox() const { return m_smtpSsl; }
    QCheckBox *smtpStartTlsCheckbox() const { return m_smtpStartTls; }
    QCheckBox *smtpInsecureCheckbox() const { return m_smtpInsecure; }
    QLabel *errorLabel() const { return m_error; }
    Button *addAccountButton() const { return m_add; }
    Button *cancelButton() const { return m_cancel; }
    Spinner *progressIndicator() const { return m_progress; }
    int logoTopSpace() const;

    // The file the form's presets come from, by name or path ("providers.json",
    // the kit's own); tests point it at a copy of theirs.
    static QString providersFile;

    // The provider and the address as typed: fills the three address fields
    // and applies the database's preset for the address, else its "default".
    void configureForAdding(MailProviderType provider, const QString &email);
    // Copies a preset's first TLS IMAP server, its first TLS (else
    // STARTTLS) SMTP server and its folder paths.
    void configure(const imapkit::Provider &preset);
    void configureForReauthentication(
        const std::shared_ptr<Account> &account, const std::optional<MailProviderType> &provider);
    void configureLogo();
    void setLoading(bool loading = true);
    void showError(const QString &message);
    void handleError(const Error &error);
    // The SMTP SSL and STARTTLS boxes are kept opposite.
    void smtpConnectionTypeButtonSelected(QCheckBox *sender);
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
    std::optional<QString> m_sentFolder;
    std::optional<QString> m_trashFolder;
    std::optional<QString> m_spamFolder;
    bool m_loading = false;

    QVBoxLayout *m_layout = nullptr;
    QSpacerItem *m_logoTop = nullptr;
    QVariantAnimation *m_logoAnimation = nullptr;
    QLabel *m_logo = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_imapHost = nullptr;
    QLineEdit *m_imapEmail = nullptr;
    QLineEdit *m_imapPort = nullptr;
    QCheckBox *m_imapSsl = nullptr;
    QLineEdit *m_imapPassword = nullptr;
    QCheckBox *m_imapInsecure = nullptr;
    QLineEdit *m_smtpHost = nullptr;
    QLineEdit *m_smtpEmail = nullptr;
    QLineEdit *m_smtpPort = nullptr;
    QLineEdit *m_smtpPassword = nullptr;
    QCheckBox *m_smtpSsl = nullptr;
    QCheckBox *m_smtpStartTls = nullptr;
    QCheckBox *m_smtpInsecure = nullptr;
    QLabel *m_error = nullptr;
    Button *m_add = nullptr;
    Button *m_cancel = nullptr;
    Spinner *m_progress = nullptr;
};

} // namespace orvanta
