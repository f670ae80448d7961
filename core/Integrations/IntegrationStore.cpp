/*
 * Serves the user's integrations from the key-value store or from the service, and asks the
 * service for login addresses. Both ways of getting the list end in setIntegrations() followed by
 * a published update, and only a fetch also saves the list and raises the refreshed mark. The
 * mutex is held just to copy or replace the list, never while publishing.
 */
#include "Integrations/IntegrationStore.h"

#include "Base/Network/API.h"
#include "Base/Network/APIError.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/ImmediateErrorObservable.h"
#include "Observables/SingleEmitObservable.h"

#include <QJsonArray>

namespace orvanta {

IntegrationStore::IntegrationStore(std::shared_ptr<APIProtocol> api)
    : m_api(std::move(api))
{
}

std::optional<Integrations> IntegrationStore::integrations() const
{
    // The caller gets a copy made under the lock, so a later fetch cannot change it underneath.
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
        // This path leaves the refreshed mark alone, since nothing came from the service.
        if (std::optional<Integrations> stored
            = KeyValueStore::sharedInstance().get<Integrations>(Integrations::key())) {
            setIntegrations(*stored);
            emit(IntegrationStoreAction::updated(*stored));
            return SingleEmitObservable(*stored);
        }
    }
    return m_api
        ->requestArray<Integration>(
            HTTPMethod::get, QStringLiteral("v1/integrations"), std::nullopt, Scheduler::serial(Queue::Sync))
        .map([this](const std::vector<Integration> &received) {
            // The order matters to listeners: the list is saved, made current and marked refreshed
            // before it is published, so one that calls integrations() or refreshed() on the
            // update sees the new state.
            const Integrations list(QList<Integration>(received.begin(), received.end()));
            KeyValueStore::sharedInstance().save(Integrations::key(), list);
            setIntegrations(list);
            m_refreshed.store(true);
            emit(IntegrationStoreAction::updated(list));
            return list;
        });
}

Observable<std::optional<QString>> IntegrationStore::integrationsLoginUrl(
    const QString &team, IntegrationType type) const
{
    return integrationUrl(QStringLiteral("v1/integrations/login"), team, type);
}

Observable<std::optional<QString>> IntegrationStore::integrationsReauthorizationUrl(
    const QString &team, IntegrationType type) const
{
    return integrationUrl(QStringLiteral("v1/integrations/reauthorize"), team, type);
}

Observable<std::optional<QString>> IntegrationStore::integrationUrl(
    const QString &path, const QString &team, IntegrationType type) const
{
    const QJsonObject parameters { { QStringLiteral("team"), team }, { QStringLiteral("type"), rawValue(type) } };
    return m_api->request(HTTPMethod::post, path, parameters, Scheduler::main())
        .flatMap([](const std::optional<QJsonValue> &answer) {
            // No answer, an answer that is not an object and a missing "url" all end as a value
            // that is not a string, so the single test below covers them; {"url": 5} fails there
            // too.
            const QJsonValue url
                = answer && answer->isObject() ? answer->toObject().value(QLatin1String("url")) : QJsonValue();
            if (!url.isString())
                return ImmediateErrorObservable<std::optional<QString>>(APIError::serverError());
            // Success always carries a value; the text is passed on as received, even when empty.
            return SingleEmitObservable(std::optional<QString>(url.toString()));
        });
}

} // namespace orvanta
