#pragma once

#include "Mail/Attachment.h"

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

// The store of messages and their files. For now: the folders of attachments
// and signature pictures, the writing of a downloaded file, and the mail
// providers of the signed-in user's accounts.
//
// Ids and file names from outside never decide where a file lands: folders
// are named by safeFolderName(), files by safeFileName() (SafeFileNames.h),
// and every joined path is checked to stay inside its folder.
class MessageStore {
public:
    // Makes the provider of one account by its kind; none for an account no
    // provider reads. The providers of each kind install it.
    using ProviderFactory = std::function<std::shared_ptr<MailProvider>(const std::shared_ptr<Account> &)>;

    // The process-wide store, made on first use and never destroyed.
    static MessageStore &instance();

    // The folder of a message's attachments, ending in "/": the messages
    // folder of the core configuration followed by the message's folder name;
    // without a message id, the draft's; with neither, the messages folder
    // itself. Nothing is created.
    QString attachmentsDirectory(const std::optional<QString> &messageId, const std::optional<QString> &draftId) const;

    // The same below the given folder.
    static QString attachmentsDirectory(
        const QString &folder, const std::optional<QString> &messageId, const std::optional<QString> &draftId);

    // Makes the folder of the attachment's message (with the folders above
    // it); a failure is logged and otherwise ignored, since the write that
    // follows fails on its own.
    void createDirectoryForAttachment(const Attachment &attachment) const;

    // The folder of an account's signature pictures, ending in "/": the
    // signatures folder of the core configuration followed by the account id.
    // Without an account id, the configuration's folder itself. Nothing (and
    // logged) for an account id that is not a plain identifier, so that no
    // path leaves the signatures folder.
    std::optional<QString> signaturesDirectory(const std::optional<QString> &accountId) const;

    // The same below the given folder.
    static std::optional<QString> signaturesDirectory(const QString &folder, const std::optional<QString> &accountId);

    // Writes data atomically to the local file url, creating its folder when
    // missing. Nothing already there is overwritten or written through (a
    // symbolic link included): the data then goes beside it, under the safe
    // form of name numbered ("report (1).pdf"), counting up. Returns the file
    // written; nothing (logged) when it could not be written or url is not a
    // local path free of ".." components.
    std::optional<QUrl> saveAttachment(const QByteArray &data, const QUrl &url, const QString &name) const;

    // Where saveAttachment() would write now, for a download that writes the
    // file itself: the folder is made, nothing is written. Nothing (logged)
    // when url is refused or the folder cannot be made.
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
