#pragma once

#include "Base/Network/APIDownload.h"
#include "Base/Sync/LazyStore.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/ShareLink.h"
#include "Mail/Records/Thread.h"
#include "Mail/Records/ThreadMessage.h"
#include "Mail/Stores/MessageStoreAction.h"
#include "Observables/Observable.h"

#include <QByteArray>
#include <QList>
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

class MailSource;
class TransientSubscriptions;

// The store of message content. The service lists a thread's messages only
// as summaries; the store turns them into full messages, from the local store
// where they are stored and otherwise from the mailbox through the account's
// mail provider, one provider per account, whose passes it starts. It is also
// where attachments are downloaded and written, where share links come from
// and where a thread is sent for repair.
//
// Ids and file names from outside never decide where a file lands: folders
// are named by safeFolderName(), files by safeFileName() (SafeFileNames.h),
// and every joined path is checked to stay inside its folder.
//
// Every stream yields one value or one error (a download's progress events
// aside) and delivers where the local store, the provider or the service
// client delivers; callers pick their scheduler. None of the operations
// publishes an event; messageUpdated is the vocabulary of those that will.
//
// Make stores with create(); instance() is the process-wide one.
class MessageStore : public LazyStore<Message, MessageStoreAction> {
public:
    // Makes the provider of one account by its kind; none for an account no
    // provider reads.
    using ProviderFactory = std::function<std::shared_ptr<MailSource>(const std::shared_ptr<Account> &)>;

    // A message and whether it had to come from the mailbox (new) rather
    // than the local store.
    struct FetchedMessage {
        Message message;
        bool new_ = false;
    };

    static std::shared_ptr<MessageStore> create(Dependencies dependencies);
    // The process-wide store, made on first use and never destroyed.
    static MessageStore &instance();

    QString resourceName() const override { return QStringLiteral("messages"); }
    using LazyStore::fetch;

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

    // The writer of attachment files where the caller chooses (a download
    // to a folder of the user's); an attachment's own file is written by
    // saveAttachmentFile(). Writes data atomically to the local file url,
    // creating its folder when missing. Nothing already there is overwritten
    // or written through (a symbolic link included): the data then goes
    // beside it, under the safe form of name numbered ("report (1).pdf"),
    // counting up. Returns the file written; nothing (logged) when it could
    // not be written or url is not a local path free of ".." components.
    std::optional<QUrl> saveAttachment(const QByteArray &data, const QUrl &url, const QString &name) const;

    // Writes the attachment's own file at its expectedFilePath()
    // (writeOwnAttachmentFile()): a file there already is that attachment's
    // and is kept, nothing goes beside it. Returns the file; nothing (logged)
    // when it could not be written.
    std::optional<QUrl> saveAttachmentFile(const QByteArray &data, const Attachment &attachment) const;

    // Where saveAttachment() would write now, for a download that writes the
    // file itself: the folder is made, nothing is written. Nothing (logged)
    // when url is refused or the folder cannot be made.
    std::optional<QString> attachmentPath(const QUrl &url, const QString &name) const;

    // The worker: its queue (where repair answers arrive), whether it runs,
    // its retry bound (the store never backs off by itself).
    Queue syncQueue() const { return Queue::Sync; }
    double timeToRetry() const { return 5; }
    bool isRunning() const { return m_isRunning.load(); }
    // single() at once, on the caller's thread.
    void run() { single(); }
    // Starts the pass of the provider of each mail account (aliases aside) of
    // the signed-in user, making providers on demand; with nobody signed in
    // it only marks the store idle. Returns at once.
    void single();

    // The providers made so far, by account id.
    QMap<QString, std::shared_ptr<MailSource>> providers() const;
    // The provider of the signed-in user's account with this id, made on
    // first use and kept; an alias gets the provider of its mailbox, kept
    // under the mailbox's id. None without an id, a user, such an account
    // (or the alias's mailbox) or a provider for its kind. Any thread.
    std::shared_ptr<MailSource> provider(const std::optional<QString> &accountId);
    // Empties the map in one step, under the providers' mutex, and hands over
    // what it held, so that the caller stops each provider outside the lock.
    QMap<QString, std::shared_ptr<MailSource>> takeAllProviders();
    // Forgets every provider; they are made again on demand.
    void removeAllProviders() { takeAllProviders(); }
    // The factory of every store not given its own: Composition installs the
    // one over MailProviderFactory at load.
    static void installStandardProviderFactory(ProviderFactory factory);
    // Replaces the standard factory for this store; an empty function goes
    // back to it.
    void setProviderFactory(ProviderFactory factory);

    // The full messages of the thread. All summaries stored (exactly their
    // ids): the stored ones, oldest first, in one query. None stored: the
    // thread from the mailbox (fetchProvider). Otherwise each summary on its
    // own (fetch(message)), in the summaries' order, those from the mailbox
    // saved in one batch; a failure of one fails it and saves nothing.
    Observable<QList<Message>> fetch(const Thread &thread);
    // Whether any message of the thread is stored locally; on the caller's
    // thread.
    bool hasStoredMessages(const QString &threadId) const;
    // One message of a thread: stored (new false) or from the mailbox (new
    // true, not saved); none when the mailbox lacks it. notFound and
    // badRequest also send the thread for repair, and an "af" edge case of
    // the HTTP client gives none too; other failures pass through.
    Observable<std::optional<FetchedMessage>> fetch(const ThreadMessage &message);
    // The whole thread from the mailbox, resolved and saved by the
    // provider; the messages oldest first. clientError without a provider.
    Observable<QList<Message>> fetchProvider(const Thread &thread);
    // One message from the mailbox; clientError without a provider.
    Observable<std::optional<Message>> fetchProvider(const ThreadMessage &message);

    // Every attachment of the message on disk, in order; one failure fails
    // it; a message without attachments yields an empty list.
    Observable<QList<std::shared_ptr<Attachment>>> fetchAttachments(const Message &message);
    // The attachment once its file is at expectedFilePath(): a file there
    // already is used as it is, else it is downloaded (fetchProvider).
    // clientError without a message id.
    Observable<std::shared_ptr<Attachment>> fetch(const std::shared_ptr<Attachment> &attachment);
    // Downloads through the account's provider and writes the bytes to path
    // (numbered beside what is there already), else to the attachment's own
    // file (saveAttachmentFile()).
    // clientError without a provider or when the file cannot be written.
    Observable<std::shared_ptr<Attachment>> fetchProvider(
        const std::shared_ptr<Attachment> &attachment, const std::optional<QUrl> &path = std::nullopt);
    // The download's events for a view: the bytes of a file already at
    // expectedFilePath() (copied to path when given) as one result; else the
    // provider's progress and, once written to path or the attachment's own
    // file (saveAttachmentFile()), the result with the file written (none
    // when the write failed).
    Observable<APIDownload> fetchWithProgress(
        const std::shared_ptr<Attachment> &attachment, const std::optional<QUrl> &path = std::nullopt);

    // The address of the message's share link: the service's link of this
    // message (matched by Message-ID), else a new one; records the share as
    // a usage event. notFound for a link without address.
    Observable<QString> shareLink(const Message &message);

    // Asks the service to rebuild its index of the thread; returns at once,
    // reports nothing, retries nothing.
    void repair(const QString &threadId);
    // Repair requests still waiting for their answer.
    int pendingRepairs() const;

private:
    explicit MessageStore(Dependencies dependencies);
    Observable<ShareLink> createShareLink(const Message &message);
    std::shared_ptr<MessageStore> self();

    std::shared_ptr<TransientSubscriptions> m_requests;
    mutable std::mutex m_mutex;
    QMap<QString, std::shared_ptr<MailSource>> m_providers;
    ProviderFactory m_factory;
    std::atomic<bool> m_isRunning { false };
};

} // namespace orvanta
