/*
 * Builds a draft store over the shared cache whose sync engine has nothing to start it, though it
 * can still reach the service.
 */
#include "support/IdleDraftStore.h"

#include "Base/Network/API.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/PublishSubject.h"

namespace orvanta::test {

std::shared_ptr<DraftSync> idleDraftEngine()
{
    // Both subjects are temporaries without a publisher, so no realtime frame or team change
    // arrives through them.
    return APISync<Draft>::create<DraftSync>(APISyncDependencies {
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

std::shared_ptr<DraftStore> draftStoreOver(std::shared_ptr<APISync<Draft>> engine, NetworkStore *network)
{
    // The store and the engine get separate API objects. The empty members are hooks for
    // templates, attachments and threads that these tests do without.
    return DraftStore::make(DraftStore::Dependencies {
        .api = API::create(),
        .sync = std::move(engine),
        .cache = &Cache::sharedInstance(),
        .networkStore = network,
        .storedTemplate = {},
        .resolveDeletedTemplateAttachments = {},
        .attachments = {},
        .storedThread = {},
    });
}

std::shared_ptr<DraftStore> idleDraftStore()
{
    return draftStoreOver(idleDraftEngine());
}

} // namespace orvanta::test
