#pragma once

#include "Base/Dispatch/LockQueueFlag.h"
#include "Base/Network/APIProtocol.h"
#include "Base/Runtime/RecursiveSync.h"
#include "Base/Runtime/Sync.h"
#include "Base/Sync/HistorySyncAction.h"
#include "History/History.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class Cache;
class NetworkStore;
class RealTimeEvent;

// Follows the signed-in user's history stream (GET v3/history) from its
// checkpoint ("apiSyncHistory-history2", 30-day expiry): each page of
// records is handed on to be applied (HistoryPageHandOff), then the
// position moves to the first record of that page and the next page is
// asked for, until the service answers with an empty page.
//
// Triggers: historyUpdated without a team on the realtime bus (debounced by
// 0.1 s, dropped while a chain runs), the network becoming reachable, a
// refresh timer (300 to 899 s while the realtime connection is up, 50 to
// 69 s while it is down) and sync() from the application. Without a
// checkpoint a pass only asks for the newest record and takes its id as the
// position; the initial full syncs cover what came before.
//
// A bad request clears the local history data and retries after a random
// wait below a bound that doubles up to 300 s; any other failure ends the
// chain until the next trigger. endSession() drops the running chain (or
// first-position request) and the retry awaited, so that no answer asked for
// in a session that ended is applied, or clears anything, in the next; the
// refresh timer goes on, since each pass asks for the user then signed in. cleared, raised when the local store is
// wiped, makes the running (or next) chain drop its next page and end. A
// page, and the first position, are also dropped (ending the chain) when the
// store was cleared since the chain began: each is written under a hold on
// the store, which no clear passes while the page is applied and the
// position saved.
//
// Threads: passes, chains, pages, the realtime handler, timer and back-off
// run on the History queue; cleared lives on the lock queue; sync() may be
// called from any thread. Publishes HistorySyncAction values (the deletions
// of applied pages) on the History queue.
class CommitStore;
class ThreadStore;
struct Thread;

class HistorySync : public Sync<HistorySyncAction> {
public:
    // The engine of the process: a new API, the shared local store and the
    // shared network store; created on first use, never released.
    static HistorySync &sharedInstance();

    // An engine with its triggers wired and a first pass asked for. Null
    // arguments take the shared ones.
    static std::shared_ptr<HistorySync> create(
        std::shared_ptr<APIProtocol> api = nullptr, Cache *cache = nullptr, NetworkStore *network = nullptr);

    // Whether the realtime client's socket is connected, for the refresh
    // delay; by default the shared realtime client is asked (an empty
    // function: never connected). Any thread.
    static void setRealtimeConnected(std::function<bool()> connected);

    // Raises cleared on every engine alive; a wipe of the local store calls
    // it. An engine made later starts with nothing fetched that could be stale.
    static void clearEveryEngine();

    // Merges threads that came from the service into the local store: each
    // stored copy (all looked up together) takes the newer copy and then the
    // commits still waiting for delivery, and all are written in one
    // replacing batch; a thread not stored yet is saved as received when it
    // lies in the loaded page range or has a sent message. After the write,
    // in order: a fetch under way for a thread that changed for the lists is
    // marked overtaken (only an entry that exists), updated is published on
    // the thread store, and the new threads are announced as a page's are
    // (ThreadStore::announceArrivals). Then the thread store and the message
    // store run.
    // Needs no engine: a single read of a thread starts no history request.
    // Runs on the caller's thread under the thread store's write lock.
    static void resolve(const std::vector<Thread> &threads, ThreadStore &store, CommitStore &commits);

    // Asks for one pass; returns at once. full changes nothing here.
    // realtimeId, the newest id the realtime service announced, is preferred
    // over the checkpoint only when it is smaller.
    void sync(bool full = false, std::optional<qint64> realtimeId = std::nullopt);

    // The signed-in session ends: the chain or first-position request under
    // way is dropped unanswered, a scheduled retry with it, and the engine is
    // idle with its retry bound back at 1 s. Blocks until done; not on the
    // History queue's own handlers.
    void endSession();

    bool cleared() const;
    void setCleared(bool cleared);

    // Written on the History queue; readable anywhere.
    bool isSyncing() const { return m_isSyncing.load(); }
    double timeToRetry() const { return m_timeToRetry.load(); }

    const std::shared_ptr<APIProtocol> &api() const { return m_api; }
    Cache &cache() const { return *m_cache; }

    // "v" + version (1 when absent) + "/history", then "/" + id and "/" + action.
    static QString url(
        const std::optional<QString> &id, const std::optional<QString> &action, std::optional<int> version);

private:
    HistorySync(std::shared_ptr<APIProtocol> api, Cache &cache);

    void start(NetworkStore &network);
    void subscribeRealTime();
    void subscribeNetworkStore(NetworkStore &network);
    void refresh();
    void tryResume();
    void incremental(std::optional<qint64> realtimeId);
    void firstSync();
    void doSync(const QString &position);
    Observable<QList<History>> listId(const std::optional<QJsonObject> &parameters, const std::optional<QString> &from,
        const std::optional<QString> &to) const;

    void handlePage(const QList<History> &page);
    void handleError(const Error &error);
    void handleCompleted();
    void saveCheckpoint(const QString &id);

    const std::shared_ptr<APIProtocol> m_api;
    Cache *const m_cache;
    std::weak_ptr<HistorySync> m_self;
    // Written on the History queue only.
    std::atomic<bool> m_isSyncing = false;
    std::atomic<double> m_timeToRetry = 1.0;
    std::shared_ptr<RecursiveSync<History>> m_worker;
    // The retry after a bad request, until it runs. History queue only.
    CancelHandle m_retry;
    // The store generation the running chain began in.
    quint64 m_generation = 0;
    LockQueueFlag m_cleared;
};

} // namespace orvanta
