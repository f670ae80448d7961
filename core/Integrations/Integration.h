#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// The outside systems a team can be linked to.
enum class IntegrationType { none, salesforce };
// The state of one link.
enum class IntegrationStatus { ok, invalid, ready, disabled };

QString rawValue(IntegrationType type);
QString rawValue(IntegrationStatus status);
// Exact, case-sensitive; absent for any other text.
std::optional<IntegrationType> integrationTypeFromRawValue(const QString &text);
std::optional<IntegrationStatus> integrationStatusFromRawValue(const QString &text);

// One link of the user's team to an outside system.
struct Integration {
    Integration() = default;
    Integration(IntegrationType type, IntegrationStatus status);
    // "type" and "status" when they are strings naming a case; the initial
    // values otherwise.
    explicit Integration(const QJsonObject &json);

    IntegrationType type = IntegrationType::none;
    IntegrationStatus status = IntegrationStatus::disabled;

    // Both keys, always.
    QJsonObject json() const;

    friend bool operator==(const Integration &, const Integration &) = default;
};

} // namespace orvanta
