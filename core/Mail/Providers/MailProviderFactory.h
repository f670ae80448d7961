#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace orvanta {

class Account;
class MailProvider;

// Makes the mail provider of an account by its kind: Gmail for "google",
// Office 365 for "office365", IMAP for every other kind. Each provider
// installs its maker where it is built; a kind whose maker is not installed
// gets no provider.
class MailProviderFactory {
public:
    enum class Kind { gmail, office365, imap };
    // Makes the provider of the account with this id, started
    // (MailProvider::start()).
    using Maker = std::function<std::shared_ptr<MailProvider>(const QString &accountId)>;

    static MailProviderFactory &instance();

    static Kind kindOf(const Account &account);

    void install(Kind kind, Maker maker);
    // The provider of the account, or none when its kind has no maker.
    std::shared_ptr<MailProvider> make(const Account &account) const;

private:
    MailProviderFactory() = default;

    mutable std::mutex m_mutex;
    Maker m_makers[3];
};

} // namespace orvanta
