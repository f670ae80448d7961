#pragma once

#include "Base/Network/APIProtocol.h"
#include "Observables/Observable.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class Cache;
class KeyValueStore;

// What an initial full sync (InitialAPISync) works with. standard() gives the
// process-wide collaborators, each engine a service client of its own; tests
// build their own.
struct InitialAPISyncDependencies {
    std::shared_ptr<APIProtocol> api;
    // Where the pages are stored.
    Cache *cache = nullptr;
    // Where the engine keeps its checkpoint.
    KeyValueStore *keyValues = nullptr;
    // Whether a run may start: somebody is signed in and the user is loaded.
    std::function<bool()> hasSignedInUser;
    // The id of the signed-in user's current team, which a team engine starts with.
    std::function<std::optional<QString>()> currentTeam;
    // The team id of each user the session loads; a team engine follows the
    // user's team through them.
    Observable<std::optional<QString>> loadedUserTeams;

    static InitialAPISyncDependencies standard();
};

} // namespace orvanta
