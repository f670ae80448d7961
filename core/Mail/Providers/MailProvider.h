#pragma once

#include "Base/Commits/Commit.h"
#include "Base/Network/APIDownload.h"
#include "Base/Store/Predicate.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"
#include "Mail/Records/ThreadMessage.h"
#include "Mail/Stores/MailSource.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/Observable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvanta {

class Account;
class Cache;
class NetworkStore;
class RealTime;
class ThreadStore;
class TransientSubscriptions;

// The per-account reader of message content. The service lists threads
// without their content; a provider fetches it from the mailbox in passes:
// each pass picks up to fetchLimit() unresolved threads of the account (the
// thread store's priority thread alone, else the shown box's newest, then
// any), marks them in the thread store's ongoing fetches and hands them to
// the provider's batch(). The provider's batch fetches, resolves, saves
// through batchSave() and, after a success, calls noteCleanBatch() and
// single() again; after a failure it calls handleBatchError(). The loop ends
// when no unresolved thread is left, and starts again with run().
//
// Written once here for the providers of every kind: the pass, the saving
// step, the failure handling (log, repair, next pass or back-off), the
// reports of queued threads the service asks for, and cleanup(). Each kind
// gives batch(), the fetches, tryResume() and updateFetchLimit(). The stores
// below see a provider only as the MailSource it is.
//
// Passes and every step the failure handling schedules run on the MailSync
// queue, shared by all providers; fetchLimit, timeToRetry and the retry
// state are touched only there. A batch outcome of an ended session (the
// generation moved on since the batch began) changes nothing.
//
// Make providers with a two-step create: the shared_ptr first, then
// start(), which subscribes the telemetry and reads the fetch limit.
class MailProvider : public MailSource {
public:
    struct Dependencies {
        // Where the threads and messages are read and saved.
        Cache *cache = nullptr;
        // The thread store whose state the pass reads and whose events it
        // publishes; asked when needed, so making a provider makes no store.
        std::function<std::shared_ptr<ThreadStore>()> threadStore;
        // The commits of these threads still waiting for delivery, by thread
        // id (CommitStore::fetchUnresolvedCommits), laid over what a batch
        // saves; none: nothing is laid.
        std::function<QHash<QString, std::vector<Commit>>(const QStringList &threadIds)> pendingCommits;
        // Its telemetry requests are answered; none: not followed.
        RealTime *realtime = nullptr;
        // Told of a poor connection; none: nobody is.
        NetworkStore *networkStore = nullptr;
        // The user session's generation, bumped at every sign-out.
        std::function<quint64()> sessionGeneration;
        // The user session's repairs after a refused login.
        std::function<void(const Account &)> clearToken;
        std::function<void(const QString &accountId)> reauthenticateAccount;
        // The OAuth access token of a mailbox (UserStore::fetchToken), for
        // the kinds that read a web interface.
        std::function<Observable<QString>(const QString &accountId)> fetchToken;
        // A test's seam, run as batchSave() begins: after resolve(), in the
        // hold of the write lock its callers take; empty in production.
        std::function<void()> beforeSave;

        // The process-wide collaborators.
        static Dependencies standard();
    };

    // "gmail", "imap" or "microsoft".
    MailProvider(QString accountId, QString providerName, Dependencies dependencies);
    ~MailProvider() override;

    const QString &accountId() const { return m_accountId; }
    const QString &providerName() const { return m_providerName; }
    Cache &cache() const { return *m_dependencies.cache; }
    // The provider's long-lived subscriptions; cleanup() ends them.
    CompositeDisposable forever() const { return m_forever; }

    // The second step of making a provider: the telemetry subscription and
    // the first fetch limit.
    virtual void start();

    // Every provider's passes run on MailSync.
    Queue syncQueue() const override { return Queue::MailSync; }
    // Starts a pass (see above); on the caller's thread up to the account
    // check, the selection later on the MailSync queue.
    void single() override;
    // Marks the provider running or not and says so on the thread store
    // (syncFinished); while running, run() starts no pass.
    void toggle(bool running) override;
    // Ends the provider's long-lived subscriptions: the telemetry, a pass
    // not yet run and whatever the provider added to forever(). Steps
    // scheduled after a failure find the provider cleaned up and do nothing.
    void cleanup() override;

    // The thread's messages with their content, from the account's mailbox.
    Observable<QList<Message>> fetchMessages(const Thread &thread) override = 0;
    // One message of a thread with its content; none when the mailbox does
    // not have it. A message the service should look at again fails with
    // APIError::notFound or badRequest.
    Observable<std::optional<Message>> fetch(const ThreadMessage &message) override = 0;
    // An attachment's bytes: progress events, then the result.
    Observable<APIDownload> fetch(const Attachment &attachment) override = 0;
    // The one step through which fetched content joins its thread, on the
    // caller's thread; the caller saves what it gives with batchSave() in
    // the same hold of the thread store's write lock. The thread given is
    // the copy read before the fetch: its stored copy is read again under
    // the lock and joined instead, so that what a commit or a history merge
    // wrote during the fetch stays, and a fetched read or starred flag that
    // such a write changed meanwhile takes the stored value (a copy no
    // longer stored is joined as given).
    // Nothing at all for a thread whose fetch the thread store marked as
    // overtaken (ongoingFetches true). Otherwise: summaries that another one
    // with the same Message-ID (its own, or its fetched message's) supersedes
    // go, with their stored messages and fetched copies; placeholders of
    // sent messages that arrived go with their stored messages; the thread
    // is patched with what is left (its subject kept when nothing was
    // fetched); a stored copy of a just-sent one-message thread is deleted
    // and announced; a thread of an iCloud, Office 365 or IMAP mailbox that
    // stays unresolved loses its unfetched summaries, or is deleted when
    // nothing of it was fetched, and is sent for repair. Its ongoingFetches
    // entry is removed unless it was deleted. Deletions are bound to the
    // summary's account or the thread's id. An empty Message-ID matches
    // nothing, and a summary listed twice is not its own duplicate.
    Resolution resolve(const Thread &thread, const QList<Message> &messages) override;
    // Writes the threads (replacing their rows), then the messages, and
    // announces each thread on the thread store (single) once the threads
    // were stored. The threads are written under the thread store's write
    // lock with their pending commits laid over them, so that a commit
    // queued but not yet applied is kept too, and one applied while they are
    // written waits and lands on what was written. A thread with a pending
    // deletion is not written back.
    void batchSave(const Resolution &resolution) override;
    // resolve() then batchSave() in one hold of the thread store's write
    // lock; every kind's batch joins and writes its threads so too.
    Resolution resolveAndSave(const Thread &thread, const QList<Message> &messages) override;

    // After a failed batch begun under the session generation given (none:
    // the current one): on the MailSync queue, log and repair as the error
    // asks and start the next pass after nextRun seconds, back off
    // (tryResume), or stop. A failure that would retry after nextRun does so
    // once; the next such failure with no clean batch between backs off.
    void handleBatchError(
        const QString &message, const Error &error, double nextRun, std::optional<quint64> generation = std::nullopt);
    // Answers the service's telemetry requests with the number of the
    // account's unresolved threads, after 0-119 s; start() calls it.
    void subscribeTelemetry();

    // What the shared code asks of each kind.
    // The most threads one pass chooses; below 1 counts as 1. MailSync only.
    virtual int fetchLimit() const { return m_fetchLimit; }
    virtual void setFetchLimit(int limit) { m_fetchLimit = limit; }
    // The back-off ceiling in seconds, 1 at first. MailSync only.
    virtual double timeToRetry() const { return m_timeToRetry; }
    virtual void setTimeToRetry(double seconds) { m_timeToRetry = seconds; }
    // Starts fetching the threads, in order; returns at once.
    virtual void batch(const std::vector<Thread> &threads) = 0;
    // The delayed retry after failures (backOff() with the kind's wait).
    virtual void tryResume() = 0;
    // Sets fetchLimit() from the server configuration (ProviderFetchLimit).
    virtual void updateFetchLimit(bool force) = 0;

    // The current session generation, to hand back with a batch's outcome.
    quint64 sessionGeneration() const;
    bool isCurrentSession(quint64 generation) const { return generation == sessionGeneration(); }

    // The name of the telemetry record: "client." + kind + ".sync.queued".
    static QString telemetryName(const QString &providerName);

protected:
    // For the providers' tryResume(): timeToRetry times 5, at most 300 s;
    // then after exactly that many seconds, or a random whole number of
    // seconds below it, on MailSync: not running, run().
    enum class BackOffWait { exact, random };
    void backOff(BackOffWait wait);
    // A batch went through: the next failure gets its fast retry again.
    // MailSync only.
    void noteCleanBatch() { m_fastRetryUsed = false; }
    // Published on the thread store, when there is one.
    void publishSyncFinished() const;
    std::shared_ptr<ThreadStore> threadStore() const;
    // The write lock of store, taken by every write of stored threads; an
    // empty lock without a store. store must outlive the lock.
    static std::unique_lock<std::recursive_mutex> writeLock(const std::shared_ptr<ThreadStore> &store);
    const Dependencies &dependencies() const { return m_dependencies; }
    bool isCleanedUp() const { return m_cleanedUp.load(); }

private:
    void passBody();
    void endLoop();
    void nextPass(double seconds);
    void handleBatchErrorHere(const QString &message, const Error &error, double nextRun);
    // The account's unresolved threads.
    Predicate unresolvedPredicate() const;
    // The threads with their pending commits laid over them; those with a
    // pending deletion left out.
    std::vector<Thread> withPendingCommits(const std::vector<Thread> &threads) const;
    std::weak_ptr<MailProvider> weakSelf();

    const QString m_accountId;
    const QString m_providerName;
    const Dependencies m_dependencies;
    CompositeDisposable m_forever;
    std::shared_ptr<TransientSubscriptions> m_passes;
    std::atomic<bool> m_cleanedUp { false };
    // MailSync only.
    int m_fetchLimit = 20;
    double m_timeToRetry = 1;
    bool m_fastRetryUsed = false;
};

// The provider of IMAP accounts: the one that reads flags straight from the
// server for threads the service cannot see into.
class IMAPProvider : public MailProvider {
public:
    using MailProvider::MailProvider;

    // Reads the current read and starred flags of the threads' messages from
    // the server and reports them to the service; returns at once.
    void clientAssist(const std::vector<Thread> &threads) override = 0;
};

} // namespace orvanta
