#pragma once

#include "User/Team.h"

#include <atomic>
#include <mutex>
#include <optional>

namespace orvanta {

// The signed-in user's team, as far as the library's other stores read it:
// sharing with the team and the team variants of the syncs take the id of
// currentTeam. The team requests and events come with the team subsystem.
class TeamStore {
public:
    // The process-wide store, made on first use and never destroyed.
    static TeamStore &sharedInstance();

    // The user's team as last loaded; absent when the user has none or when
    // the team's local data was cleared. Any thread.
    std::optional<Team> currentTeam() const;
    void setCurrentTeam(std::optional<Team> team);

    // True once the team list has been loaded from the service.
    bool refreshed() const { return m_refreshed.load(); }

protected:
    void setRefreshed(bool refreshed) { m_refreshed.store(refreshed); }

private:
    TeamStore() = default;

    mutable std::mutex m_mutex;
    std::optional<Team> m_currentTeam;
    std::atomic<bool> m_refreshed { false };
};

} // namespace orvanta
