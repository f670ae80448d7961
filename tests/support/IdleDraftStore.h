#pragma once

#include "Drafts/DraftStore.h"

#include <memory>

namespace orvanta::test {

// A draft store over the process's local store whose engine never runs a
// pass (nobody counts as signed in for it) nor hears realtime frames or
// history, and whose resolve worker starts only when told (run()): for
// tests of the store's bus, queries and local saves.
std::shared_ptr<DraftStore> idleDraftStore();

} // namespace orvanta::test
