#pragma once

#include <QJsonObject>
#include <QString>

namespace orvanta {

// One person of the user's team.
struct TeamMember {
    TeamMember() = default;
    // "id", "firstName", "lastName", "email" and "photoUrl", each when it is a
    // string; empty otherwise. Never fails.
    explicit TeamMember(const QJsonObject &json);

    QString id;
    QString firstName;
    QString lastName;
    QString email;
    QString photoUrl;

    // All five keys, empty ones included.
    QJsonObject json() const;
};

} // namespace orvanta
