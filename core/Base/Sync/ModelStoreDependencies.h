#pragma once

#include "Base/Network/APIProtocol.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class Cache;

// What the model stores (LazyStore, MultiStore, APIStore) work with; each
// takes what it needs (APIStore only the local store). standard() gives the
// process-wide collaborators, each store a service client of its own; tests
// build their own.
struct ModelStoreDependencies {
    std::shared_ptr<APIProtocol> api;
    Cache *cache = nullptr;
    // The id of the signed-in user's current team, which MultiStore shares with.
    std::function<std::optional<QString>()> currentTeam;

    static ModelStoreDependencies standard();
};

} // namespace orvanta
