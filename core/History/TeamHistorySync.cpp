/*
 * Keeps a process-wide list of engines that each page through one team's history. create() builds
 * an engine, lists it and wires its triggers; from then on the base class asks currentScope() what
 * to fetch and hands each page to applyPage(). The team id is the state shared between threads, so
 * it is reached through team() and setTeam(), which lock.
 */
#include "History/TeamHistorySync.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Runtime/LiveInstances.h"
#include "Base/Sync/APISyncHistory.h"
#include "Observables/Scheduler.h"

#include <QJsonObject>

namespace orvanta {

namespace {

constexpr auto teamDebounce = std::chrono::seconds(3);

LiveInstances<TeamHistorySync> &teamEngines()
{
    static auto *list = new LiveInstances<TeamHistorySync>; // lives as long as the process
    return *list;
}

} // namespace

std::shared_ptr<TeamHistorySync> TeamHistorySync::create(Dependencies dependencies)
{
    // Plain new because the constructor is private, out of reach of make_shared. The engine must
    // be owned before the wiring below, which hands out shared and weak references to it.
    std::shared_ptr<TeamHistorySync> engine(new TeamHistorySync(std::move(dependencies)));
    teamEngines().add(engine);
    // Lets through an event that carries a team, without comparing it with the engine's own.
    Observable<RealTimeEvent> announcements
        = engine->m_dependencies.realtime.filter([](const RealTimeEvent &event) { return bool(event.team()); });
    engine->follow(engine, announcements, engine->m_dependencies.network);
    engine->subscribeTeam();
    return engine;
}

// The base is initialised before m_dependencies, so it copies its services while the parameter is
// still whole; the move comes last.
TeamHistorySync::TeamHistorySync(Dependencies dependencies)
    : HistoryStream(Services {
        .api = dependencies.api,
        .keyValues = dependencies.keyValues,
        .cache = dependencies.page.cache,
        .realtimeConnected = dependencies.realtimeConnected,
        .logger = dependencies.logger,
        .name = "TeamHistorySync",
    })
    , m_dependencies(std::move(dependencies))
{
}

void TeamHistorySync::clearEveryEngine()
{
    for (const std::shared_ptr<TeamHistorySync> &engine : teamEngines().alive())
        engine->setCleared(true);
}

void TeamHistorySync::forgetTeamOfEveryEngine()
{
    for (const std::shared_ptr<TeamHistorySync> &engine : teamEngines().alive())
        engine->setTeam(std::nullopt);
}

std::optional<QString> TeamHistorySync::team() const
{
    std::lock_guard lock(m_teamMutex);
    return m_team;
}

void TeamHistorySync::setTeam(std::optional<QString> team)
{
    std::lock_guard lock(m_teamMutex);
    m_team = std::move(team);
}

void TeamHistorySync::subscribeTeam()
{
    if (m_dependencies.userTeam)
        setTeam(m_dependencies.userTeam());
    // Loads less than 3 s apart collapse into the last: "a" at 0 s and "b" at 1 s deliver only
    // "b", at about 4 s. The subscription has no end of its own, hence the weak reference, which
    // lets the engine go.
    m_dependencies.loadedUserTeams.debounce(teamDebounce, Scheduler::serial(Queue::History))
        .subscribeNext([weak = weakSelf<TeamHistorySync>()](const std::optional<QString> &team) {
            const std::shared_ptr<TeamHistorySync> self = weak.lock();
            if (!self)
                return;
            // Read before setTeam() overwrites it: none to "a" starts a pass, "a" to "b" does not.
            const bool hadNoTeam = !self->team();
            self->setTeam(team);
            // A change of team only changes later passes.
            if (hadNoTeam)
                self->sync(false);
        })
        .addTo(forever());
    sync(false);
}

std::optional<HistoryStream::Scope> TeamHistorySync::currentScope() const
{
    if (!m_dependencies.hasSignedInUser || !m_dependencies.hasSignedInUser())
        return std::nullopt;
    // One copy serves both key and query, so a setTeam() on another thread cannot pair one team's
    // checkpoint with another's pages.
    const std::optional<QString> known = team();
    if (!known)
        return std::nullopt;
    return Scope {
        .checkpointKey = APISyncHistory::teamHistoryKey(*known),
        .query = QJsonObject { { QStringLiteral("team"), *known } },
    };
}

bool TeamHistorySync::applyPage(const QList<History> &page)
{
    const std::weak_ptr<TeamHistorySync> weak = weakSelf<TeamHistorySync>();
    TeamHistoryPage(
        m_dependencies.page,
        [weak](const HistorySyncAction &action) {
            if (const std::shared_ptr<TeamHistorySync> self = weak.lock())
                self->emit(action);
        },
        forever())
        .apply(page);
    return true;
}

} // namespace orvanta
