#pragma once

#include "Drafts/DraftStore.h"
#include "Drafts/DraftSync.h"

#include <memory>

namespace orvanta {
class NetworkStore;
}

namespace orvanta::test {

// A draft engine that never runs a pass (nobody counts as signed in for it)
// nor hears realtime frames or history; its saves and reads still reach the
// service.
std::shared_ptr<DraftSync> idleDraftEngine();

// A draft store over the engine and the process's local store, without
// template hooks. With a network store its resolve worker starts as the
// program's does; without one only when told (run()).
std::shared_ptr<DraftStore> draftStoreOver(std::shared_ptr<APISync<Draft>> engine, NetworkStore *network = nullptr);

// draftStoreOver(idleDraftEngine()): for tests of the store's bus, queries
// and local saves.
std::shared_ptr<DraftStore> idleDraftStore();

} // namespace orvanta::test
