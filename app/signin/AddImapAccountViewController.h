#pragma once

#include "kit/ViewController.h"

#include "IMAP/MailProviderType.h"

#include <memory>
#include <optional>

namespace orvanta {

class Account;

// The password form of a mailbox whose password the server no longer takes.
// Its fields and saving come with the account set-up screens; until then it
// keeps what it is configured with.
class AddImapAccountViewController : public ViewController {
public:
    void configureReauthentication(const std::shared_ptr<Account> &account, std::optional<MailProviderType> provider)
    {
        m_account = account;
        m_provider = provider;
    }
    const std::shared_ptr<Account> &account() const { return m_account; }
    std::optional<MailProviderType> provider() const { return m_provider; }

private:
    std::shared_ptr<Account> m_account;
    std::optional<MailProviderType> m_provider;
};

} // namespace orvanta
