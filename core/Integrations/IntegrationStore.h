#pragma once

#include "Base/Network/APIProtocol.h"
#include "Base/Runtime/Store.h"
#include "Integrations/IntegrationStoreAction.h"
#include "Integrations/Integrations.h"
#include "Observables/Observable.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

// The user's links to outside systems: the list from the key-value store or
// the service, published as updated(list) each time it is read or fetched, and
// the addresses at which the user connects or re-authorises a link.
//
// Threads: the stored path sets the list and publishes on the calling thread,
// before the returned stream is subscribed; a fetch does both on the sync
// queue. The addresses are answered on the main thread. The store outlives
// the requests it makes.
class IntegrationStore : public Store<IntegrationStoreAction> {
public:
    // The process-wide store over a client of its own; never destroyed.
    static IntegrationStore &instance();

    explicit IntegrationStore(std::shared_ptr<APIProtocol> api);

    // The list last read or fetched; absent before the first.
    std::optional<Integrations> integrations() const;
    // True once a fetch from the service has succeeded.
    bool refreshed() const { return m_refreshed.load(); }

    // Without force, the stored list when there is one (made current and
    // published at the call, no request). Otherwise GET "v1/integrations" when
    // subscribed, handled on the sync queue: the list is stored without
    // expiry, made current, marks the store refreshed and is published. A
    // failure changes and publishes nothing.
    Observable<Integrations> getIntegrations(bool force);

    // The address of the page at which the user links team to an outside
    // system of that type (POST "v1/integrations/login"), or renews a link
    // whose authorisation lapsed (POST "v1/integrations/reauthorize"). An
    // answer without a string "url" fails with serverError.
    Observable<std::optional<QString>> integrationsLoginUrl(const QString &team, IntegrationType type) const;
    Observable<std::optional<QString>> integrationsReauthorizationUrl(const QString &team, IntegrationType type) const;

    // Forgets the list and the refreshed mark, when the user signs out.
    void reset();

private:
    Observable<std::optional<QString>> integrationUrl(
        const QString &path, const QString &team, IntegrationType type) const;
    void setIntegrations(const Integrations &integrations);

    const std::shared_ptr<APIProtocol> m_api;
    mutable std::mutex m_mutex; // guards m_integrations alone
    std::optional<Integrations> m_integrations;
    std::atomic<bool> m_refreshed { false };
};

} // namespace orvanta
