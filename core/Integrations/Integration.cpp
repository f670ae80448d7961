/*
 * Describes a team's link to an outside system and converts it to and from JSON, with one table
 * per enum giving the text of each case in both directions.
 */
#include "Integrations/Integration.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<IntegrationType, 2> types { {
    { IntegrationType::none, u"none" },
    { IntegrationType::salesforce, u"salesforce" },
} };
// Adding a case without its row and a new count stops the build here.
static_assert(tableCoversEnumerators(types, 2));

constexpr EnumTable<IntegrationStatus, 4> statuses { {
    { IntegrationStatus::ok, u"ok" },
    { IntegrationStatus::invalid, u"invalid" },
    { IntegrationStatus::ready, u"ready" },
    { IntegrationStatus::disabled, u"disabled" },
} };
static_assert(tableCoversEnumerators(statuses, 4));

} // namespace

QString rawValue(IntegrationType type)
{
    return tableRawValue(types, type, u"none");
}

QString rawValue(IntegrationStatus status)
{
    return tableRawValue(statuses, status, u"ok");
}

std::optional<IntegrationType> integrationTypeFromRawValue(const QString &text)
{
    return tableFromRawValue(types, text);
}

std::optional<IntegrationStatus> integrationStatusFromRawValue(const QString &text)
{
    return tableFromRawValue(statuses, text);
}

Integration::Integration(IntegrationType type, IntegrationStatus status)
    : type(type)
    , status(status)
{
}

// The members already hold their initial values when the body runs, and value_or() puts the same
// value back for unknown text. So {"type": "salesforce", "status": "paused"} gives salesforce with
// status disabled, and one bad key does not spoil the other.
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
    // The enum's type picks the rawValue() overload. The texts come from the tables the JSON
    // constructor searches, so a written link reads back equal.
    return { { QStringLiteral("type"), rawValue(type) }, { QStringLiteral("status"), rawValue(status) } };
}

} // namespace orvanta
