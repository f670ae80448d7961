#pragma once

#include "Base/Network/APIProtocol.h"
#include "Base/Runtime/Store.h"
#include "Observables/CancelableDisposable.h"
#include "Observables/Observable.h"
#include "Team/TeamStoreAction.h"
#include "User/Team.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

// The signed-in user's team, as far as the library's other stores read it:
// sharing with the team and the team variants of the syncs take the id of
// currentTeam. Loading the team list is here; members, invitations and what
// publishes the store's events (TeamStoreAction) come with the team subsystem.
class TeamStore : public Store<TeamStoreAction> {
public:
    // The process-wide store, made on first use and never destroyed.
    static TeamStore &sharedInstance();

    // The user's team as last loaded; absent when the user has none or when
    // the team's local data was cleared. Any thread.
    std::optional<Team> currentTeam() const;
    void setCurrentTeam(std::optional<Team> team);

    // True once the team list has been loaded from the service.
    bool refreshed() const { return m_refreshed.load(); }

    // The signed-in user's team. Without force, "team-" + the user's team id
    // from the key-value store when it is there (made current at the call, no
    // request). Otherwise GET "v1/teams" when subscribed, handled on the sync
    // queue: every team is stored under "team-" + its id, the first becomes
    // current (none for an empty list) and the store counts as refreshed.
    // Absent at once when no user is signed in or the user has no team.
    Observable<std::optional<Team>> getTeam(bool force);

    // Brings the current team up to date in the background, dropping an
    // update still in progress. Without force, a team already loaded once
    // ("team-" + id + "-cached" stored) is left alone. Failures are dropped.
    void updateTeam(bool force);

    // Forgets the team and cancels an update in progress, when the user
    // signs out.
    void reset();

protected:
    void setRefreshed(bool refreshed) { m_refreshed.store(refreshed); }

private:
    TeamStore();

    const std::shared_ptr<APIProtocol> m_api;
    CancelableDisposable m_cancelable; // the update in progress

    mutable std::mutex m_mutex;
    std::optional<Team> m_currentTeam;
    std::atomic<bool> m_refreshed { false };
};

} // namespace orvanta
