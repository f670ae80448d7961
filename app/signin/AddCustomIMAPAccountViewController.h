#pragma once

#include "signin/ImapAccountForm.h"

#include <QString>

#include <memory>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace imapkit {
struct Provider;
}

namespace orvanta {

class Account;

// The form of a mailbox on any IMAP/SMTP server: the address and password
// of the account, then the IMAP and SMTP servers with their logins, filled
// in from the IMAP kit's provider database by the address. The settings go
// to the service as typed, which speaks to the servers; nothing here does.
class AddCustomIMAPAccountViewController : public ImapAccountForm {
public:
    explicit AddCustomIMAPAccountViewController(const LibraryStores &stores);
    ~AddCustomIMAPAccountViewController() override;
    // The folder paths of the last preset applied.
    const std::optional<QString> &sentFolder() const { return m_sentFolder; }
    const std::optional<QString> &trashFolder() const { return m_trashFolder; }
    const std::optional<QString> &spamFolder() const { return m_spamFolder; }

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

    // The file the form's presets come from, by name or path ("providers.json",
    // the kit's own); tests point it at a copy of theirs.
    static QString providersFile;

    // The provider and the address as typed: fills the three address fields
    // and applies the database's preset for the address, else its "default".
    void configureForAdding(MailProviderType provider, const QString &email);
    // Copies a preset's first TLS IMAP server, its first TLS (else
    // STARTTLS) SMTP server and its folder paths.
    void configure(const imapkit::Provider &preset);
    void configureLogo() override;
    // The SMTP SSL and STARTTLS boxes are kept opposite.
    void smtpConnectionTypeButtonSelected(QCheckBox *sender);

protected:
    void viewDidLoad() override;
    // Refuses incomplete server settings or a port out of range.
    std::optional<Observable<std::shared_ptr<Account>>> addRequest(const QString &email) override;

private:
    std::optional<QString> m_sentFolder;
    std::optional<QString> m_trashFolder;
    std::optional<QString> m_spamFolder;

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
};

} // namespace orvanta
