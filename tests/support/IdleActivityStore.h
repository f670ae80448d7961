#pragma once

#include "Activity/ActivityStore.h"
#include "Activity/ActivitySync.h"

#include <memory>

namespace orvanta::test {

// An activity engine that never runs a pass (nobody counts as signed in for
// it) nor hears realtime frames.
std::shared_ptr<ActivitySync> idleActivityEngine();

// An activity store over the engine and the process's local store.
std::shared_ptr<ActivityStore> activityStoreOver(std::shared_ptr<APISync<Activity>> engine);

// activityStoreOver(idleActivityEngine()): for tests of the queries and of
// what reads them.
std::shared_ptr<ActivityStore> idleActivityStore();

} // namespace orvanta::test
