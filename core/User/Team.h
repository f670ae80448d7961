#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace orvanta {

// The user's team as the service describes it.
struct Team {
    // "id" and "name" when strings, "admins" when an array of strings; empty
    // otherwise.
    explicit Team(const QJsonObject &json);

    QString id;
    QString name;
    QStringList admins; // user ids of the members who administer the team

    // "id", "name" and "admins".
    QJsonObject json() const;
};

} // namespace orvanta
