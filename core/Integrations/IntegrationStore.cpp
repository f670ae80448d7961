#include "Integrations/IntegrationStore.h"

#include "Base/Network/API.h"
#include "KeyValue/KeyValueStore.h"

#include <QJsonArray>

namespace orvanta {

IntegrationStore::IntegrationStore(std::shared_ptr<APIProtocol> api)
    : m_api(std::move(api))
{
}

std::optional<Integrations> IntegrationStore::integrations() const
{
    std::lock_guard lock(m_mutex);
    return m_integrations;
}

void IntegrationStore::setIntegrations(const Integrations &integrations)
{
    std::lock_guard lock(m_mutex);
    m_integrations = integrations;
}

void IntegrationStore::reset()
{
    {
        std::lock_guard lock(m_mutex);
        m_integrations.reset();
    }
    m_refreshed.store(false);
}

Observable<Integrations> IntegrationStore::getIntegrations(bool force)
{
    if (!force) {
        if (std::optional<Integrations> stored
            = KeyValueStore::sharedInstance().get<Integrations>(Integrations::key())) {
            setIntegrations(*stored);
            return SingleEmitObservable(*stored);
        }
    }
    return m_api
        ->requestArray<Integration>(
            HTTPMethod::get, QStringLiteral("v1/integrations"), std::nullopt, Scheduler::serial(Queue::Sync))
        .map([this](const std::vector<Integration> &received) {
            const Integrations list(QList<Integration>(received.begin(), received.end()));
            KeyValueStore::sharedInstance().save(Integrations::key(), list);
            setIntegrations(list);
            m_refreshed.store(true);
            return list;
        });
}

} // namespace orvanta
