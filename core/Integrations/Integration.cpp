#include "Integrations/Integration.h"

namespace orvanta {

QString rawValue(IntegrationType type)
{
    switch (type) {
    case IntegrationType::none:
        return QStringLiteral("none");
    case IntegrationType::salesforce:
        return QStringLiteral("salesforce");
    }
    Q_UNREACHABLE();
}

QString rawValue(IntegrationStatus status)
{
    switch (status) {
    case IntegrationStatus::ok:
        return QStringLiteral("ok");
    case IntegrationStatus::invalid:
        return QStringLiteral("invalid");
    case IntegrationStatus::ready:
        return QStringLiteral("ready");
    case IntegrationStatus::disabled:
        return QStringLiteral("disabled");
    }
    Q_UNREACHABLE();
}

std::optional<IntegrationType> integrationTypeFromRawValue(const QString &text)
{
    for (IntegrationType type : { IntegrationType::none, IntegrationType::salesforce })
        if (rawValue(type) == text)
            return type;
    return std::nullopt;
}

std::optional<IntegrationStatus> integrationStatusFromRawValue(const QString &text)
{
    for (IntegrationStatus status :
        { IntegrationStatus::ok, IntegrationStatus::invalid, IntegrationStatus::ready, IntegrationStatus::disabled })
        if (rawValue(status) == text)
            return status;
    return std::nullopt;
}

Integration::Integration(IntegrationType type, IntegrationStatus status)
    : type(type)
    , status(status)
{
}

Integration::Integration(const QJsonObject &json)
{
    const QJsonValue typeValue = json.value(QLatin1String("type"));
    if (typeValue.isString())
        type = integrationTypeFromRawValue(typeValue.toString()).value_or(type);
    const QJsonValue statusValue = json.value(QLatin1String("status"));
    if (statusValue.isString())
        status = integrationStatusFromRawValue(statusValue.toString()).value_or(status);
}

QJsonObject Integration::json() const
{
    return { { QStringLiteral("type"), rawValue(type) }, { QStringLiteral("status"), rawValue(status) } };
}

} // namespace orvanta
