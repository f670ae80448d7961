#include "controls/IntegrationConnect.h"

#include "controls/Alert.h"

#include "Base/Network/APIError.h"
#include "Integrations/IntegrationStore.h"
#include "Observables/Error.h"
#include "SupportingFiles/SystemLog.h"
#include "Team/TeamStore.h"
#include "User/Team.h"

namespace orvanta {

namespace {

void handOn(TeamStore &teams, const std::optional<QString> &address)
{
    if (!address)
        return;
    if (const std::optional<QUrl> url = webAddress(*address))
        teams.emit(TeamStoreAction::salesforceAuthentication(*url));
    else
        qCWarning(systemLog) << "Integration: the sign-in address the service gave is no web address";
}

void showFailure(const Error &error)
{
    const APIError *cause = error.as<APIError>();
    const QString description = cause ? cause->displayMessage() : error.description();
    Alert::show(QStringLiteral("Error getting Salesforce Integration"),
        QStringLiteral("We had an issue connecting to Salesforce. Please try again later\nError: ") + description,
        QStringLiteral("Ok"));
}

} // namespace

std::optional<Integration> firstIntegration(const IntegrationStore &integrations, IntegrationType type)
{
    const std::optional<Integrations> list = integrations.integrations();
    if (!list)
        return std::nullopt;
    for (const Integration &integration : list->integrations) {
        if (integration.type == type)
            return integration;
    }
    return std::nullopt;
}

std::optional<QUrl> webAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    return url;
}

void connectIntegration(IntegrationStore &integrations, TeamStore &teams, IntegrationType type)
{
    const std::optional<Team> team = teams.currentTeam();
    if (!team)
        return;
    const std::optional<Integration> integration = firstIntegration(integrations, type);
    const bool lapsed = integration && integration->status == IntegrationStatus::invalid;
    const QString teamId = team->id;
    IntegrationStore *store = &integrations;
    TeamStore *publisher = &teams;
    // The stores live for the process; the request is held by nobody.
    (lapsed ? integrations.integrationsReauthorizationUrl(teamId, type)
            : integrations.integrationsLoginUrl(teamId, type))
        .subscribe([publisher](const std::optional<QString> &address) { handOn(*publisher, address); },
            [store, publisher, teamId, type](const Error &) {
                store->integrationsReauthorizationUrl(teamId, type)
                    .subscribe([publisher](const std::optional<QString> &address) { handOn(*publisher, address); },
                        [](const Error &error) {
                            qCWarning(systemLog).noquote()
                                << "Integration: no sign-in address (" + error.description() + ")";
                            showFailure(error);
                        });
            });
}

} // namespace orvanta
