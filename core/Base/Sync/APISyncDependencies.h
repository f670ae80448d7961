#pragma once

#include "Base/Network/APIProtocol.h"
#include "Base/RealTime/RealTimeEvent.h"
#include "Base/Sync/HistorySyncAction.h"
#include "Observables/Observable.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class KeyValueStore;

// What a resource engine (APISync) works with. standard() gives the
// process-wide collaborators, each engine a service client of its own; tests
// build their own.
struct APISyncDependencies {
    std::shared_ptr<APIProtocol> api;
    // Where the engine keeps its checkpoints.
    KeyValueStore *keyValues = nullptr;
    // The realtime bus whose events ask for passes.
    Observable<RealTimeEvent> realtime;
    // The user's history stream, whose deletions the engine follows; asked
    // for only by engines that follow a kind of deletion. Empty: none.
    std::function<std::optional<Observable<HistorySyncAction>>()> userHistory;
    // The user's team's history stream, which the team engines follow in its
    // place. Empty: none.
    std::function<std::optional<Observable<HistorySyncAction>>()> teamHistory;
    // Whether a pass may run: somebody is signed in and the user is loaded.
    std::function<bool()> hasSignedInUser;
    // The signed-in user's team id, which a team engine starts with.
    std::function<std::optional<QString>()> userTeam;
    // The team id of each user the session loads; a team engine follows the
    // user's team through them.
    Observable<std::optional<QString>> loadedUserTeams;

    static APISyncDependencies standard();
};

} // namespace orvanta
