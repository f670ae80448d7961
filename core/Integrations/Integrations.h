#pragma once

#include "Integrations/Integration.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace orvanta {

// The user's links to outside systems, in the order the service sent them.
struct Integrations {
    Integrations() = default;
    explicit Integrations(QList<Integration> integrations);
    // "integrations" when it is an array of objects; empty otherwise.
    explicit Integrations(const QJsonObject &json);

    QList<Integration> integrations;

    QJsonObject json() const;

    // The key-value store key of the stored list.
    static QString key() { return QStringLiteral("integrations"); }

    friend bool operator==(const Integrations &, const Integrations &) = default;
};

} // namespace orvanta
