/*
 * Turns the list of integrations into a JSON object under one name and back, element by element,
 * so what json() writes has the shape the JSON constructor accepts.
 */
#include "Integrations/Integrations.h"

#include <QJsonArray>

namespace orvanta {

Integrations::Integrations(QList<Integration> integrations)
    : integrations(std::move(integrations))
{
}

Integrations::Integrations(const QJsonObject &json)
{
    const QJsonValue value = json.value(QLatin1String("integrations"));
    if (!value.isArray())
        return;
    // Gathered apart from the member, so a bad element leaves it empty, not half filled: [{}, 3]
    // yields no integrations, not one.
    QList<Integration> read;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            return; // one stray element spoils the list
        read.append(Integration(element.toObject()));
    }
    integrations = std::move(read);
}

QJsonObject Integrations::json() const
{
    QJsonArray elements;
    for (const Integration &integration : integrations)
        elements.append(integration.json());
    return { { QStringLiteral("integrations"), elements } };
}

} // namespace orvanta
