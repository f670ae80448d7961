#pragma once

#include "Base/Sync/LazyStore.h"
#include "Mail/Records/APIQuery.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Records/Thread.h"
#include "Mail/Records/ThreadsDataSourceMode.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanta {

class APIQueryStore;
class DraftStore;
class MessageStore;
class RealTime;
struct Attachment;
struct Contact;
struct Draft;
struct Message;

// The thread store's own events, carried as LazyStoreAction::completed:
//
// | event          | published by                                                  |
// |----------------|---------------------------------------------------------------|
// | syncFinished   | the mail providers, when a pass starts or stops or a batch fails |
// | searchFinished | nothing here; part of the vocabulary                          |
// | searchBegan    | the service searches, when one starts                         |
// | syncBegan      | every run(), on the caller's thread                           |
// | cleared        | reset(), on the caller's thread                               |
enum class ThreadStoreAction { syncFinished, searchFinished, searchBegan, syncBegan, cleared };

// What a realtime search started: the service's tag for its results and
// the text it was started for.
struct RealTimeSearchTag {
    QString tag;
    QString query;
};

// The one store of threads: where lists, engines and screens ask for threads
// (mailbox pages from the service or the local store, threads by id, counts)
// and through which every change to them is published.
//
// Its background pass pages in the standing mailboxes (read later, inbox,
// starred, follow-up, the user's lists) that were never paged, one per pass,
// passes of one chain at least 0.1 s apart from start to start; a failed pass
// is retried after a random wait below a bound that starts at 10 s, doubles
// up to 300 s and is never brought back. run() also starts the message
// store's providers, which fetch the content of the threads.
//
// Service answers are handled on the Sync queue, where they are written and
// published. The map of ongoing fetches (thread id to whether a newer copy
// overtook the fetch) is changed one entry at a time, each change one step on
// the Lock queue. Merges of threads from the service (resolve) and the
// commits applied to stored threads take the same write lock, so a pending
// change is never reverted; routing a page takes it too, so a thread stored
// meanwhile is neither duplicated nor overwritten, and so does every other
// write of stored threads, the mail providers' saves and the optimistic
// threads of sent drafts among them. No network wait is made under the lock:
// a thread read before one (a provider's fetch of its content, the refresh
// of a sent draft's thread taken back) is read again under the lock after it.
//
// Make stores with create(); instance() is the process-wide one.
class ThreadStore : public LazyStore<Thread, ThreadStoreAction> {
public:
    using Filters = QList<ThreadsDataSourceModeFilter>;

    // The page size of the thread index; pages shorter than it are the last.
    static constexpr int FetchLimit = 20;

    struct Dependencies {
        std::shared_ptr<APIProtocol> api;
        Cache *cache = nullptr;
        // Its notifications about threads are followed; none: nothing is.
        RealTime *realtime = nullptr;
        MessageStore *messageStore = nullptr;
        APIQueryStore *queries = nullptr;
        // Its sends are shown at once as optimistic threads; none: they are not.
        DraftStore *drafts = nullptr;
        // Merges threads from the service into the local store, laying the
        // pending commits over them (the history sync's resolve).
        std::function<void(ThreadStore &, const std::vector<Thread> &)> resolve;

        static Dependencies standard();
    };

    static std::shared_ptr<ThreadStore> create(Dependencies dependencies);
    // The process-wide store, made on first use and never destroyed.
    static ThreadStore &instance();
    static std::shared_ptr<ThreadStore> sharedPointer();
    // The process-wide store if something has made it: clearing must not
    // make it, since making it starts passes.
    static std::shared_ptr<ThreadStore> existing();

    QString resourceName() const override { return QStringLiteral("threads"); }
    MessageStore &messageStore() const { return *m_dependencies.messageStore; }
    APIQueryStore &queries() const { return *m_dependencies.queries; }

    // The worker: its queue, whether a pass runs, the retry bound.
    Queue syncQueue() const { return Queue::Sync; }
    bool isRunning() const { return m_isRunning.load(); }
    void setRunning(bool running) { m_isRunning.store(running); }
    // Pages asked for before this call store nothing when they answer: the
    // sign-out calls it before the store's files go, reset() after.
    void dropPagesInFlight() { m_pageGeneration.fetch_add(1); }
    // Ends the passes and notice reads under way, their requests included:
    // the sign-out calls it, as the service ends the session they would use.
    void endPassesInFlight();
    double timeToRetry() const { return m_timeToRetry.load(); }

    // The thread whose content the providers fetch first; setting an id
    // calls run().
    std::optional<QString> priorityThreadId() const;
    void setPriorityThreadId(std::optional<QString> id);
    // The mailbox on screen; the providers resolve its threads first.
    MailBox priorityBox() const;
    void setPriorityBox(MailBox box);

    // The ongoing fetches, each read or change one step on the Lock queue.
    QMap<QString, bool> ongoingFetches() const;
    void setOngoingFetches(const QMap<QString, bool> &fetches);
    // Adds the entry unless there is one; true when it was added.
    bool insertOngoingFetchIfAbsent(const QString &id, bool value);
    void setOngoingFetch(const QString &id, bool value);
    // Changes an entry that exists; true when there was one.
    bool setOngoingFetchIfPresent(const QString &id, bool value);
    void removeOngoingFetch(const QString &id);

    // Whether a mail provider is in a pass; the store's own pass does not count.
    bool isSyncing() const;

    // Starts the message store's providers, a pass unless one runs (or
    // nobody is signed in), and publishes syncBegan. Returns at once.
    void run();
    // One pass: pages in the first standing mailbox never paged.
    void single();
    // Stops and drops the providers, publishes cleared and runs again.
    void reset();

    // A page of a mailbox from the service: new threads are stored as
    // received, and those that came resolved and lie in the range their own
    // box has loaded are published as one batch, in the page's order, before
    // the page is yielded. It yields, in the page's order, the threads
    // already stored, in their stored form, and the other new resolved ones
    // (a sent thread's own box is the archive). Advances the mailbox's paging
    // record and runs. filters and count are not sent.
    Observable<std::vector<Thread>> get(const MailBox &box, const std::optional<QString> &from = std::nullopt,
        const Filters &filters = {}, int count = FetchLimit);
    // The same for the threads exchanged with an address.
    Observable<std::vector<Thread>> get(
        const QString &email, const std::optional<QString> &from, int count = FetchLimit);
    // Threads refreshed by id: published as a batch, each resolved; the ids
    // the service no longer has are deleted locally.
    Observable<std::vector<Thread>> get(const QStringList &ids) override;
    // One thread from the service, merged when it lies in the loaded range,
    // with its messages fetched, resolved and saved by its provider.
    Observable<Thread> get(const QString &id) override;

    // The stored versions of the threads already stored; the others are
    // saved as received, in one batch, if still absent when it commits.
    std::vector<Thread> route(const std::vector<Thread> &threads);
    // Publishes as one batch the threads just stored as new that came
    // resolved and lie in the range their box has loaded (a page's, a
    // history merge's); gives their ids. Those still to be read are
    // announced by their mail provider once resolved.
    QSet<QString> announceArrivals(const std::vector<Thread> &saved);
    // Advances and saves the paging record of one page.
    void resolvePagination(const std::vector<Thread> &threads, const APIQuery &query, const std::optional<MailBox> &box,
        bool forceInternal);
    // The paging record id of a mailbox: its code with the account for an
    // inbox, without for every other box.
    static QString queryId(const MailBox &box);
    static QString queryId(const QString &email);

    // A mailbox page: from the local store once the mailbox has a paged
    // range (meta threads left out), else the first page from the service.
    Observable<std::vector<Thread>> fetch(const MailBox &box, const Filters &filters = {});
    // One part of a page read in batches; the last part says so (and may
    // be empty).
    struct PageBatch {
        std::vector<Thread> threads;
        bool last = true;
    };
    // fetch(box) for a list that shows the newest rows at once: from the
    // local store, the page's first `first` threads, read at the call and
    // yielded at the subscription, then, read on the background pool, the
    // rest of the page in batches of at most `batch` threads, in the page's
    // order (the first threads again where they changed meanwhile), until
    // the last batch; disposing the subscription stops the reading. A page
    // of fewer than `first` threads is one last batch. Without a paged
    // range, the service's first page as one last batch.
    Observable<PageBatch> fetchInBatches(const MailBox &box, const Filters &filters, int first, int batch);
    std::vector<Thread> fetchCache(const MailBox &box, bool read = false) const;
    using LazyStore::count;
    qint64 count(const MailBox &box, std::optional<bool> read = std::nullopt, bool includeMeta = false) const;
    // Whether the box holds no thread (meta threads left out unless asked):
    // reads at most one row, where a count reads every row of the box.
    bool isEmpty(const MailBox &box, bool includeMeta = false) const;
    // Threads with a follow-up reminder that are not put away to read later.
    qint64 waitingCount() const;
    std::optional<Thread> fetchThread(const QString &id) const;

    // The body of a pass: yields false when every standing mailbox has a
    // paged range (or was read once already without getting one), else true
    // once the first outstanding mailbox has been read.
    Observable<bool> resolveOutstandingFetches();
    // Hands resolved threads without an apiId to their IMAP provider, later,
    // on the MailSync queue.
    void clientAssist(const std::vector<Thread> &threads);

    // Service searches (GET v2/threads with "q", and "account" for a box of
    // one account; a box limits the search to its account, not to itself).
    // Both publish searchBegan at the call; answers are handled on the Sync
    // queue. search() stores only lastQuery of the threads already stored and
    // saves the new ones as received, and yields, in the answer's order, the
    // stored copy of each known thread and the received copy of each new
    // one, all with lastQuery set; then it runs. realTimeSearch() stores
    // nothing: the threads come later as realtime search results with the
    // tag it yields. An answer that is empty or no object fails it with
    // clientError; an object without a string "tag" gives the tag "".
    virtual Observable<std::vector<Thread>> search(
        const QString &query, const std::optional<MailBox> &box = std::nullopt);
    virtual Observable<RealTimeSearchTag> realTimeSearch(
        const QString &query, const std::optional<MailBox> &box = std::nullopt);
    // The stored threads, spam left out, whose subject, participants or last
    // query hold the text (ignoring case and accents), newest first, of every
    // account; their stored lastQuery becomes the text. The text matches
    // literally.
    virtual std::vector<Thread> fetchCache(const QString &query);
    // The same, read at each subscription, limited to a box's account, and at
    // most 200 when the text has fewer than three user-perceived characters;
    // lastQuery is set on the copies only, nothing is written.
    virtual Observable<std::vector<Thread>> fetchCacheObservable(
        const QString &query, const std::optional<MailBox> &box = std::nullopt) const;
    // The one write of a search result: lastQuery of the stored threads of
    // these ids, and nothing else of them.
    bool setLastQuery(const QStringList &ids, const QString &query);

    // The threads exchanged with a contact (its stored participants hold the
    // address in its e-mail, ignoring case and accents). The first page is
    // read from the local store in the background, spam left out, newest
    // first, and published there as one batch (empty too), while the
    // stream yields an empty list at once; a next page is the service's page
    // of the e-mail as stored, after its paging record (get(email, from)).
    Observable<std::vector<Thread>> fetch(const Contact &contact, bool nextPage);
    // The files of the stored threads exchanged with the contact (spam too),
    // newest thread first, then in message and file order; calendar files
    // (".ics") and nameless ones are left out.
    std::vector<Attachment> fetchAttachments(const Contact &contact) const;

    // A sent draft shown at once: a reply gains an optimistic summary in its
    // stored thread (updated), a new conversation becomes a thread of the
    // message's id in the archive (single). The message is stored too. Told
    // again of the same send, a reply's summary is replaced, not added again,
    // and a thread listing the message's delivered copy is left as it is.
    void createOptimistic(Draft &draft, Message message);
    // Takes back what createOptimistic() wrote for the draft: the thread of
    // its message id and the message go (deleted), the draft's thread loses
    // the summary and gets its reminder and last-sent date back (updated),
    // then these are refreshed from the service.
    void deleteOptimisticDraft(const Draft &draft);
    // Asks the service to cancel the send of a sent draft's message. The
    // answer is handled on the main queue: the draft store publishes undoSend
    // after the optimistic thread is taken back, or undoSendFailed.
    void undoSend(const Message &message);

    // Applies a queued change to the stored thread under the write lock.
    Observable<bool> execute(const Commit &commit) override;
    // Held by every read-merge-write of stored threads.
    std::recursive_mutex &writeLock() const { return m_writeLock; }

    // How many finished-or-running subscriptions the store holds; finished
    // ones leave at once.
    int heldSubscriptions() const;

private:
    explicit ThreadStore(Dependencies dependencies);
    void subscribeRealTime();
    // Follows the draft store's sends, failures and failed drafts.
    void subscribeDraftStore();
    // search()'s write: see there.
    std::vector<Thread> storeSearchResults(const std::vector<Thread> &received, const QString &query);
    void delayNext(const QDateTime &start);
    void tryResume();
    std::weak_ptr<ThreadStore> weakSelf();
    // route(), saying whether the new threads reached the store, and
    // giving those it saved.
    bool route(const std::vector<Thread> &threads, std::vector<Thread> &stored, std::vector<Thread> &saved);
    // What a page yields: route()'s stored threads and the resolved ones it
    // saved that were not announced, in the page's order.
    static std::vector<Thread> pageAsStored(const std::vector<Thread> &page, const std::vector<Thread> &stored,
        const std::vector<Thread> &saved, const QSet<QString> &announced);
    bool inLoadedRange(const Thread &thread) const;
    // The local page of a box with a paged range, newest first.
    static Query localPageQuery(const MailBox &box, const APIQuery &record);
    Observable<std::vector<Thread>> page(
        QJsonObject parameters, APIQuery query, std::optional<MailBox> box, bool forceInternal);

    class Subscriptions;

    Dependencies m_dependencies;
    std::shared_ptr<Subscriptions> m_subscriptions;
    std::atomic<bool> m_isRunning { false };
    std::atomic<quint64> m_pageGeneration { 0 };
    std::atomic<double> m_timeToRetry { 5.0 };
    mutable std::mutex m_hintsMutex;
    std::optional<QString> m_priorityThreadId;
    MailBox m_priorityBox { MailBox::Kind::inbox };
    QMap<QString, bool> m_ongoingFetches; // on the Lock queue only
    mutable std::recursive_mutex m_writeLock;
    // Standing mailboxes read once already, until reset(): one whose read
    // leaves no range is passed over rather than read at every pass.
    mutable std::mutex m_readOnceMutex;
    QStringList m_readOnce;
};

} // namespace orvanta
