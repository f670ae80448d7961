#pragma once

#include "Base/Dispatch/CancelHandle.h"
#include "Base/Network/APIProtocol.h"
#include "Base/Network/NetworkStoreAction.h"
#include "Base/RealTime/RealTimeEvent.h"
#include "Base/Runtime/RecursiveSync.h"
#include "Base/Runtime/Sync.h"
#include "Base/Sync/HistorySyncAction.h"
#include "History/History.h"
#include "History/TeamHistoryPage.h"
#include "Observables/Observable.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

class KeyValueStore;
class Logger;

// Follows the history stream of the signed-in user's team (GET v3/history
// with "team") from the team's checkpoint ("apiSyncHistory-history-team-" +
// team + "2", 30-day expiry): each page is applied (TeamHistoryPage), then
// the position moves to the page's first record and the next page is asked
// for, until an empty page. Publishes the pages' deletions and teamUpdated.
//
// Triggers, none of which does anything while no team is known: historyUpdated
// carrying a team on the realtime bus (debounced by 0.1 s, dropped while a
// run is on), the network becoming reachable, a refresh timer (300 to 899 s
// while the realtime connection is up, 50 to 69 s while it is down; it goes on
// for the life of the engine), the team becoming known (the session's loaded
// users, debounced by 3 s; a change from one team to another starts nothing)
// and sync(). Without a checkpoint a pass only asks for the newest record and
// keeps its id; what came before is not replayed.
//
// A bad request clears the local history data and retries after a random
// wait below a bound that doubles up to 300 s; an empty page puts the bound
// back at 1 s; any other failure ends the run until the next trigger. A page
// whose first record has no id is applied but moves nothing and ends the run.
// cleared, raised by a wipe of the local store, makes the next page be dropped
// and the run end; a page or first position fetched before the store was
// cleared is dropped too.
//
// Threads: triggers, runs, pages and the back-off run on the History queue,
// which publishes the events; team and cleared may be set from any thread
// (the store's team clear and its reset of the syncs), as may sync().
class TeamHistorySync : public Sync<HistorySyncAction> {
public:
    // Every collaborator outlives the engine.
    struct Dependencies {
        std::shared_ptr<APIProtocol> api;
        // Where the checkpoints are kept.
        KeyValueStore *keyValues = nullptr;
        Observable<RealTimeEvent> realtime;
        Observable<NetworkStoreAction> network;
        // Whether the realtime socket is connected, for the refresh delay.
        std::function<bool()> realtimeConnected;
        // Whether a pass may run: somebody is signed in.
        std::function<bool()> hasSignedInUser;
        // The signed-in user's team id, taken at construction.
        std::function<std::optional<QString>()> userTeam;
        // The team id of each user the session loads.
        Observable<std::optional<QString>> loadedUserTeams;
        // Where the position choice is logged.
        Logger *logger = nullptr;
        // What a page is applied with; its cache is also the one a bad
        // request clears.
        TeamHistoryPage::Dependencies page;

        static Dependencies standard();
    };

    // The engine of the process, over standard(); made on first use, never released.
    static TeamHistorySync &sharedInstance();

    // An engine with its triggers wired.
    static std::shared_ptr<TeamHistorySync> create(Dependencies dependencies);

    // Raise cleared on, or forget the team of, every engine alive; the local
    // store's reset of the syncs and its team clear call them.
    static void clearEveryEngine();
    static void forgetTeamOfEveryEngine();

    // Asks for one pass when a team is known; returns at once. full changes
    // nothing. realtimeId is preferred over the checkpoint only when smaller.
    void sync(bool full = false, std::optional<qint64> realtimeId = std::nullopt);

    // The session ends: the run or first-position request under way and a
    // scheduled retry are dropped, the engine is idle with its bound at 1 s.
    // Blocks until done; not on the History queue's own handlers.
    void endSession();

    std::optional<QString> team() const;
    void setTeam(std::optional<QString> team);
    bool cleared() const { return m_cleared.load(); }
    void setCleared(bool cleared) { m_cleared.store(cleared); }

    // Written on the History queue; readable anywhere.
    bool isSyncing() const { return m_isSyncing.load(); }
    double timeToRetry() const { return m_timeToRetry.load(); }

private:
    explicit TeamHistorySync(Dependencies dependencies);

    void start();
    void subscribeRealTime();
    void subscribeNetworkStore();
    void subscribeTeam();
    void refresh();
    void tryResume();
    void incremental(const QString &team, std::optional<qint64> realtimeId);
    void firstSync(const QString &team);
    void doSync(const QString &team, const QString &position);
    Observable<QList<History>> listId(const QString &team, const std::optional<QString> &to) const;

    void handlePage(const QList<History> &page);
    void handleError(const Error &error);
    void handleCompleted();
    void saveCheckpoint(const QString &team, const QString &id);

    const Dependencies m_dependencies;
    std::weak_ptr<TeamHistorySync> m_self;
    mutable std::mutex m_teamMutex;
    std::optional<QString> m_team;
    std::atomic<bool> m_cleared = false;
    // Written on the History queue only.
    std::atomic<bool> m_isSyncing = false;
    std::atomic<double> m_timeToRetry = 1.0;
    std::shared_ptr<RecursiveSync<History>> m_worker;
    CancelHandle m_retry;
    // The team and store generation the running run began with.
    QString m_runTeam;
    quint64 m_generation = 0;
};

} // namespace orvanta
