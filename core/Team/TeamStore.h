#pragma once

#include "Base/Network/APIProtocol.h"
#include "Base/RealTime/RealTimeEvent.h"
#include "Base/Runtime/Store.h"
#include "Base/Sync/HistorySyncAction.h"
#include "Observables/CancelableDisposable.h"
#include "Observables/Observable.h"
#include "Team/TeamMember.h"
#include "Team/TeamStoreAction.h"
#include "User/Team.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvanta {

class KeyValueStore;

// The signed-in user's team, the one source the library's other stores and
// the screens read it from: sharing with the team and the team variants of
// the syncs take the id of currentTeam. The team ("team-" + id), its members
// ("team-" + id + "-member-" + member id) and whether the team was loaded
// here once ("team-" + id + "-cached") are kept in the key-value store, with
// no expiry.
//
// Kept current by three triggers: the user session's refresh calls
// updateTeam; a realtime teamUpdated marks the store stale and refreshes the
// user (whose refresh then forces an update); teamUpdated of the team's
// history, debounced by 2 s on the History queue, forces an update.
//
// | event    | payload | when                                                                  |
// |----------|---------|-----------------------------------------------------------------------|
// | new_     | team id | an update without force completed for a team not loaded here before   |
// | updated  | team id | a forced update completed; invitations went out (at least one)        |
//
// Events of updateTeam go out on Queue::Sync, those of invite on the main
// queue. salesforceAuthentication is emitted by the screens, never here.
class TeamStore : public Store<TeamStoreAction> {
public:
    // Every collaborator outlives the store.
    struct Dependencies {
        std::shared_ptr<APIProtocol> api;
        KeyValueStore *keyValues = nullptr;
        Observable<RealTimeEvent> realtime;
        // The team history engine's actions.
        Observable<HistorySyncAction> teamHistory;
        // Starts a refresh of the signed-in user, whose result is not looked
        // at; the handle of its subscription.
        std::function<Disposable()> refreshUser;
        // The signed-in user's team id, read afresh at each call; none when
        // nobody is signed in or the user has no team.
        std::function<std::optional<QString>()> userTeam;

        static Dependencies standard();
    };

    // The process-wide store over standard(), made on first use and never destroyed.
    static TeamStore &sharedInstance();

    // Subscribes to the team history, then to realtime.
    explicit TeamStore(Dependencies dependencies);

    // The user's team as last loaded; absent when the user has none or when
    // the team's local data was cleared. Any thread.
    std::optional<Team> currentTeam() const;
    void setCurrentTeam(std::optional<Team> team);

    // True once the team list has been loaded from the service; false again
    // after a realtime team change.
    bool refreshed() const { return m_refreshed.load(); }

    // The signed-in user's team. Without force, "team-" + the user's team id
    // from the key-value store when it is there (made current at the call, no
    // request). Otherwise GET "v1/teams" when subscribed, handled on the sync
    // queue: every team is stored under "team-" + its id, the first becomes
    // current (none for an empty list) and the store counts as refreshed.
    // Absent at once when no user is signed in or the user has no team.
    Observable<std::optional<Team>> getTeam(bool force);

    // Brings the team and its members up to date in the background, dropping
    // an update still in progress: the members, then the team list, then
    // "-cached" and new_ (without force) or updated (forced). Without force,
    // a team loaded once here ("-cached" stored) is left alone. A failure
    // ends the update silently.
    void updateTeam(bool force);

    // GET "v1/teams/<id>/members" (on the sync queue): the team's stored
    // members are replaced by the list, which is yielded in its order, less
    // members with no id and every later one with an id already listed.
    Observable<std::vector<TeamMember>> members(const QString &teamId);
    // The team's admins in the order of its admins list when every one of
    // them is stored (no request); otherwise members() and the admins among
    // them, in the fetched order.
    Observable<std::vector<TeamMember>> admins(const Team &team);
    // The stored member, or none; a key-value read, safe while a row draws.
    std::optional<TeamMember> getTeamMember(const QString &teamId, const QString &memberId) const;

    // POST "v1/teams" with the name and the mailbox's id; the team made, on
    // the main queue. Nothing changes here and nothing is emitted.
    Observable<Team> create(const QString &name, const QString &accountId);
    // One POST "v1/teams/<id>/invites" per address, sent together: the
    // addresses whose request succeeded, in list order, then updated on the
    // main queue. When every request failed, the first address's failure.
    Observable<QStringList> invite(const QStringList &emails, const QString &teamId);
    // POST "v1/teams/<id>/crm/login" with "type" "salesforce": the "url" of
    // the answer, on the main queue; serverError when it holds no text.
    Observable<std::optional<QString>> salesforceLoginUrl(const QString &teamId);

    // Forgets the team and cancels an update in progress, when the user
    // signs out.
    void reset();

private:
    void subscribeTeamHistory();
    void subscribeRealTime();

    const Dependencies m_dependencies;

    mutable std::mutex m_mutex;
    std::optional<Team> m_currentTeam;
    std::atomic<bool> m_refreshed { false };
};

} // namespace orvanta
