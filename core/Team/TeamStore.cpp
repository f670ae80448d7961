#include "Team/TeamStore.h"

#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "KeyValue/KeyValueStore.h"
#include "User/User.h"

#include <vector>

namespace orvanta {

namespace {

// The team id of the signed-in user, read afresh at every call.
std::optional<QString> currentTeamId()
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    return user ? user->team() : std::nullopt;
}

QString teamKey(const QString &teamId)
{
    return QStringLiteral("team-") + teamId;
}

} // namespace

TeamStore::TeamStore()
    : m_api(API::create())
{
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

Observable<std::optional<Team>> TeamStore::getTeam(bool force)
{
    const std::optional<QString> teamId = currentTeamId();
    if (!teamId)
        return SingleEmitObservable(std::optional<Team>());
    if (!force) {
        if (std::optional<Team> cached = KeyValueStore::sharedInstance().get<Team>(teamKey(*teamId))) {
            setCurrentTeam(cached);
            return SingleEmitObservable(cached);
        }
    }
    return m_api
        ->requestArray<Team>(HTTPMethod::get, QStringLiteral("v1/teams"), std::nullopt, Scheduler::serial(Queue::Sync))
        .map([this](const std::vector<Team> &teams) {
            for (const Team &team : teams)
                KeyValueStore::sharedInstance().save(teamKey(team.id), team);
            std::optional<Team> first = teams.empty() ? std::nullopt : std::optional<Team>(teams.front());
            setCurrentTeam(first);
            setRefreshed(true);
            return first;
        });
}

void TeamStore::reset()
{
    m_cancelable.dispose();
    setCurrentTeam(std::nullopt);
    setRefreshed(false);
}

void TeamStore::updateTeam(bool force)
{
    m_cancelable.dispose();
    const std::optional<QString> teamId = currentTeamId();
    if (!teamId)
        return;
    const QString cachedKey = teamKey(*teamId) + QStringLiteral("-cached");
    if (!force && KeyValueStore::sharedInstance().get(cachedKey))
        return;
    m_cancelable.add(getTeam(true).subscribe(
        [cachedKey](
            const std::optional<Team> &) { KeyValueStore::sharedInstance().save(cachedKey, QStringLiteral("true")); },
        [](const Error &) {}));
}

} // namespace orvanta
