#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

class Account;
class MailProvider;

// The store of messages and their files. For now: where signature pictures
// are kept, the writing of a downloaded file, and the mail providers of the
// signed-in user's accounts.
class MessageStore {
public:
    // Makes the provider of one account by its kind; none for an account no
    // provider reads. The providers of each kind install it.
    using ProviderFactory = std::function<std::shared_ptr<MailProvider>(const std::shared_ptr<Account> &)>;

    // The process-wide store, made on first use and never destroyed.
    static MessageStore &instance();

    // The folder of an account's signature pictures, ending in "/": the
    // signatures folder of the core configuration followed by the account id.
    // Without an account id, the configuration's folder itself. Nothing (and
    // logged) for an account id that is not a plain identifier, so that no
    // path leaves the signatures folder.
    std::optional<QString> signaturesDirectory(const std::optional<QString> &accountId) const;

    // The same below the given folder.
    static std::optional<QString> signaturesDirectory(const QString &folder, const std::optional<QString> &accountId);

    // Writes data atomically to the local file url, creating its folder when
    // missing. An existing file is never overwritten: the data then goes to
    // a numbered variant of name ("photo-1.png") in the same folder. name must
    // be one plain file name (no folder, not "." or ".."). Returns the file
    // written; nothing (logged) when it could not be written.
    std::optional<QUrl> saveAttachment(const QByteArray &data, const QUrl &url, const QString &name) const;

    // Where saveAttachment() would write, for a download that writes the
    // file itself: the folder is made, nothing is written. Nothing (logged)
    // when the name is refused or the folder cannot be made.
    std::optional<QString> attachmentPath(const QUrl &url, const QString &name) const;

    // Starts the pass of the provider of each mail account (aliases aside) of
    // the signed-in user, making providers on demand; with nobody signed in
    // it only marks the store idle. Returns at once.
    void single();
    bool isRunning() const { return m_isRunning.load(); }

    // The providers made so far, by account id.
    QMap<QString, std::shared_ptr<MailProvider>> providers() const;
    // The provider of the signed-in user's account (or alias) with this id,
    // made on first use and kept; none without an id, a user, such an
    // account or a provider for its kind.
    std::shared_ptr<MailProvider> provider(const std::optional<QString> &accountId);
    // Forgets every provider; they are made again on demand.
    void removeAllProviders();
    void setProviderFactory(ProviderFactory factory);

private:
    MessageStore() = default;

    mutable std::mutex m_mutex;
    QMap<QString, std::shared_ptr<MailProvider>> m_providers;
    ProviderFactory m_factory;
    std::atomic<bool> m_isRunning { false };
};

} // namespace orvanta
