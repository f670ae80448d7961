#pragma once

#include "History/HistoryStream.h"
#include "History/TeamHistoryPage.h"
#include "Observables/Observable.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

class KeyValueStore;
class Logger;

// Follows the history stream of the signed-in user's team (HistoryStream,
// with "team") from the team's checkpoint ("apiSyncHistory-history-team-" +
// team + "2"): each page is applied (TeamHistoryPage). Publishes the pages'
// deletions and teamUpdated.
//
// Triggers beside the stream's own, none of which does anything while no team
// is known: historyUpdated carrying a team on the realtime bus, and the team
// becoming known (the session's loaded users, debounced by 3 s; a change from
// one team to another starts nothing but changes later passes).
//
// team may be set from any thread (the store's team clear), as may cleared
// (its reset of the syncs).
class TeamHistorySync final : public HistoryStream {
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

    std::optional<QString> team() const;
    void setTeam(std::optional<QString> team);

private:
    explicit TeamHistorySync(Dependencies dependencies);

    void subscribeTeam();

    std::optional<Scope> currentScope() const override;
    bool applyPage(const QList<History> &page) override;

    const Dependencies m_dependencies;
    mutable std::mutex m_teamMutex;
    std::optional<QString> m_team;
};

} // namespace orvanta
