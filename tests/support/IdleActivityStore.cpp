/*
 * Builds an activity store whose sync engine has nothing to start it, by wiring the engine to
 * silent sources.
 */
#include "support/IdleActivityStore.h"

#include "Base/Network/API.h"
#include "Base/Store/Cache.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/PublishSubject.h"

namespace orvanta::test {

std::shared_ptr<ActivitySync> idleActivityEngine()
{
    // The subjects are temporaries that nothing else can publish to, so their observables carry no
    // events. With no signed-in user and no team, the engine has nobody to sync for.
    return APISync<Activity>::create<ActivitySync>(APISyncDependencies {
        .api = API::create(),
        .keyValues = &KeyValueStore::sharedInstance(),
        .realtime = PublishSubject<RealTimeEvent>().asObservable(),
        .userHistory = {},
        .teamHistory = {},
        .hasSignedInUser = [] { return false; },
        .userTeam = [] { return std::optional<QString>(); },
        .loadedUserTeams = PublishSubject<std::optional<QString>>().asObservable(),
    });
}

std::shared_ptr<ActivityStore> activityStoreOver(std::shared_ptr<APISync<Activity>> engine)
{
    // The store gets no API of its own; it has the shared cache and the engine moved into it.
    return ActivityStore::create<ActivityStore>(std::move(engine),
        ModelStoreDependencies { .api = nullptr, .cache = &Cache::sharedInstance(), .currentTeam = {} });
}

std::shared_ptr<ActivityStore> idleActivityStore()
{
    return activityStoreOver(idleActivityEngine());
}

} // namespace orvanta::test
