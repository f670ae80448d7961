#pragma once

#include "Base/Network/APIProtocol.h"
#include "Integrations/Integrations.h"
#include "Observables/Observable.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace orvanta {

// The user's links to outside systems, as the session's refresh needs them:
// the list from the key-value store or the service. The link addresses and
// the store's events come with the integrations subsystem.
class IntegrationStore {
public:
    // The process-wide store over a client of its own; never destroyed.
    static IntegrationStore &instance();

    explicit IntegrationStore(std::shared_ptr<APIProtocol> api);

    // The list last read or fetched; absent before the first.
    std::optional<Integrations> integrations() const;
    // True once a fetch from the service has succeeded.
    bool refreshed() const { return m_refreshed.load(); }

    // Without force, the stored list when there is one (set as current at the
    // call, no request). Otherwise GET "v1/integrations" when subscribed,
    // handled on the sync queue: the list is stored without expiry, made
    // current and marks the store refreshed. A failure changes nothing.
    Observable<Integrations> getIntegrations(bool force);

    // Forgets the list and the refreshed mark, when the user signs out.
    void reset();

private:
    void setIntegrations(const Integrations &integrations);

    const std::shared_ptr<APIProtocol> m_api;
    mutable std::mutex m_mutex; // guards m_integrations alone
    std::optional<Integrations> m_integrations;
    std::atomic<bool> m_refreshed { false };
};

} // namespace orvanta
