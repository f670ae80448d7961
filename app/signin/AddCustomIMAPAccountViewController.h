#pragma once

#include "kit/ViewController.h"

#include "IMAP/MailProviderType.h"

#include <QString>

#include <optional>

namespace orvanta {

// The form of a mailbox on any IMAP/SMTP server. Its fields come with the
// account set-up screens; until then it keeps what it is configured with.
class AddCustomIMAPAccountViewController : public ViewController {
public:
    // The provider type and the address exactly as typed.
    void configure(MailProviderType provider, const QString &email)
    {
        m_provider = provider;
        m_email = email;
    }
    std::optional<MailProviderType> provider() const { return m_provider; }
    const QString &email() const { return m_email; }

private:
    std::optional<MailProviderType> m_provider;
    QString m_email;
};

} // namespace orvanta
