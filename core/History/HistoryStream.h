#pragma once

#include "Base/Dispatch/CancelHandle.h"
#include "Base/Dispatch/LockQueueFlag.h"
#include "Base/Network/APIProtocol.h"
#include "Base/Network/NetworkStoreAction.h"
#include "Base/RealTime/RealTimeEvent.h"
#include "Base/Runtime/RecursiveSync.h"
#include "Base/Runtime/Sync.h"
#include "Base/Sync/HistorySyncAction.h"
#include "History/History.h"
#include "Observables/Observable.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class Cache;
class KeyValueStore;
class Logger;

// The engine behind a history stream (GET v3/history), the user's own or a
// team's: what it follows is its scope, the checkpoint key and the query that
// go with one run. From the scope's checkpoint (30-day expiry) each page of
// records is applied by the subclass, then the position moves to the page's
// first record and the next page is asked for, until an empty page. Without a
// checkpoint a pass only asks for the newest record and keeps its id; what
// came before is not replayed.
//
// Triggers: the subclass's historyUpdated announcements (debounced by 0.1 s,
// dropped while a run is on), the network becoming reachable, a refresh timer
// (300 to 899 s while the realtime connection is up, 50 to 69 s while it is
// down; it goes on for the life of the engine) and sync(). A pass is asked for
// only while the subclass has a scope.
//
// A bad request clears the local history data and retries after a random wait
// below a bound that doubles up to 300 s; an empty page puts the bound back at
// 1 s; any other failure ends the run until the next trigger. A page the
// subclass could not apply, or whose first record has no id (asking "to"
// nothing would start from the newest record again), ends the run and the
// position stays. endSession() drops the run (or first-position request) and
// the retry awaited, so that no answer asked for in a session that ended is
// applied, or clears anything, in the next.
//
// cleared, raised when the local store is wiped, makes the running (or next)
// run drop its next page and end. A page, and the first position, are also
// dropped when the store was cleared since the run began: each is written
// under a hold on the store, which no clear passes while the page is applied
// and the position saved.
//
// Threads: passes, runs, pages, triggers and the back-off run on the History
// queue, which publishes the subclass's events; cleared lives on the Lock
// queue; sync() may be called from any thread.
class HistoryStream : public Sync<HistorySyncAction> {
public:
    // Asks for one pass; returns at once. full changes nothing. realtimeId,
    // the newest id the realtime service announced, is preferred over the
    // checkpoint only when it is smaller.
    void sync(bool full = false, std::optional<qint64> realtimeId = std::nullopt);

    // The session ends: the run or first-position request under way and a
    // scheduled retry are dropped, the engine is idle with its bound at 1 s.
    // Blocks until done; not on the History queue's own handlers.
    void endSession();

    bool cleared() const { return m_cleared.get(); }
    void setCleared(bool cleared) { m_cleared.set(cleared); }

    // Written on the History queue; readable anywhere.
    bool isSyncing() const { return m_isSyncing.load(); }
    double timeToRetry() const { return m_timeToRetry.load(); }

    const std::shared_ptr<APIProtocol> &api() const { return m_services.api; }

protected:
    // Every collaborator outlives the engine.
    struct Services {
        std::shared_ptr<APIProtocol> api;
        // Where the checkpoints are kept.
        KeyValueStore *keyValues = nullptr;
        // The store a bad request clears the history data of.
        Cache *cache = nullptr;
        // Whether the realtime socket is connected, for the refresh delay.
        std::function<bool()> realtimeConnected;
        // Where the position choice is logged.
        Logger *logger = nullptr;
        // Names the engine in the system log.
        const char *name = "HistoryStream";
    };

    // What one run follows.
    struct Scope {
        QString checkpointKey;
        // Sent with every request of the run, beside "to".
        QJsonObject query;
    };

    explicit HistoryStream(Services services);

    // Called once by the subclass's maker, with the engine it made: wires the
    // triggers and asks for the first pass.
    void follow(const std::shared_ptr<HistoryStream> &self, Observable<RealTimeEvent> announcements,
        Observable<NetworkStoreAction> network);

    // The scope a pass asked for now would follow; none while no pass may run.
    // History queue.
    virtual std::optional<Scope> currentScope() const = 0;
    // Applies a page in record order; false when nothing could apply it, which
    // ends the run with the position where it was. History queue.
    virtual bool applyPage(const QList<History> &page) = 0;
    // Runs after each pass that was asked for while a scope was known.
    virtual void passAsked() { }

    template<class Engine> std::weak_ptr<Engine> weakSelf() const
    {
        return std::static_pointer_cast<Engine>(m_self.lock());
    }

private:
    void refresh();
    void tryResume();
    void incremental(const Scope &scope, std::optional<qint64> realtimeId);
    void firstSync(const Scope &scope);
    void doSync(const Scope &scope, const QString &position);
    Observable<QList<History>> listId(const Scope &scope, const std::optional<QString> &to) const;

    void handlePage(const QList<History> &page);
    void handleError(const Error &error);
    void handleCompleted();
    void saveCheckpoint(const QString &key, const QString &id);
    void logStale(const char *what) const;

    const Services m_services;
    std::weak_ptr<HistoryStream> m_self;
    LockQueueFlag m_cleared;
    // Written on the History queue only.
    std::atomic<bool> m_isSyncing = false;
    std::atomic<double> m_timeToRetry = 1.0;
    std::shared_ptr<RecursiveSync<History>> m_worker;
    // The retry after a bad request, until it runs.
    CancelHandle m_retry;
    // The scope and store generation the running run began with.
    Scope m_runScope;
    quint64 m_generation = 0;
};

} // namespace orvanta
