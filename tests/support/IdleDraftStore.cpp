#include "support/IdleDraftStore.h"

#include "Base/Network/API.h"
#include "Drafts/DraftSync.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/PublishSubject.h"

namespace orvanta::test {

std::shared_ptr<DraftStore> idleDraftStore()
{
    const std::shared_ptr<DraftSync> engine = APISync<Draft>::create<DraftSync>(APISyncDependencies {
        .api = API::create(),
        .keyValues = &KeyValueStore::sharedInstance(),
        .realtime = PublishSubject<RealTimeEvent>().asObservable(),
        .userHistory = {},
        .hasSignedInUser = [] { return false; },
        .userTeam = [] { return std::optional<QString>(); },
        .loadedUserTeams = PublishSubject<std::optional<QString>>().asObservable(),
    });
    // No network store: the resolve worker never starts by itself.
    return DraftStore::make(DraftStore::Dependencies {
        .api = API::create(),
        .sync = engine,
        .cache = &Cache::sharedInstance(),
        .networkStore = nullptr,
        .storedTemplate = {},
        .resolveDeletedTemplateAttachments = {},
    });
}

} // namespace orvanta::test
