#include "Team/TeamStore.h"

#include "Base/CacheResetHooks.h"

namespace orvanta {

namespace {
// Clearing a team's local data forgets the current team.
const ResetHookRegistration forgetTeamOnClear(
    CacheResetHooks::TeamStoreCurrentTeam, [] { TeamStore::sharedInstance().setCurrentTeam(std::nullopt); });
} // namespace

TeamStore &TeamStore::sharedInstance()
{
    static TeamStore *store = new TeamStore; // lives as long as the process
    return *store;
}

std::optional<Team> TeamStore::currentTeam() const
{
    std::lock_guard lock(m_mutex);
    return m_currentTeam;
}

void TeamStore::setCurrentTeam(std::optional<Team> team)
{
    std::lock_guard lock(m_mutex);
    m_currentTeam = std::move(team);
}

} // namespace orvanta
