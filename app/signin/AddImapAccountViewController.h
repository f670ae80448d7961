#pragma once

#include "signin/ImapAccountForm.h"

#include <QString>

#include <memory>
#include <optional>

class QLabel;

namespace orvanta {

class Account;

// The password form of a mailbox whose servers the service knows (iCloud,
// Yahoo, FastMail): an address and an app password, sent as they are typed.
// It also renews the password of an iCloud or IMAP account the service no
// longer signs in to. iCloud, Yahoo and FastMail first explain app passwords
// in a panel that opens the provider's help page.
class AddImapAccountViewController : public ImapAccountForm {
public:
    explicit AddImapAccountViewController(const LibraryStores &stores);
    ~AddImapAccountViewController() override;

    QLabel *headerLabel() const { return m_header; }
    // The image name the logo shows now; empty before one is set.
    const QString &logoName() const { return m_logoName; }

    // The help page on app passwords of a provider; empty for those without.
    static QString appPasswordHelpUrl(MailProviderType provider);

    void configureForAdding(MailProviderType provider);
    // Nothing without a provider.
    void configureForReauthentication(
        const std::shared_ptr<Account> &account, const std::optional<MailProviderType> &provider);
    void configureLogo() override;
    void showAppPasswordPrompt(MailProviderType provider);

protected:
    void viewDidLoad() override;
    std::optional<Observable<std::shared_ptr<Account>>> addRequest(const QString &email) override;

private:
    QString m_logoName;
    QLabel *m_header = nullptr;
};

} // namespace orvanta
