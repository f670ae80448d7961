#pragma once

#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// A named group of contacts, the user's own or shared with a team.
struct ContactGroup {
    bool isNew = false;
    QString id;
    QDateTime created;
    QDateTime updatedDate;
    QString name;
    std::optional<QString> team;

    // An unnamed group of the current time.
    ContactGroup();
    // "id", "name" and "team" when strings, "created" and "updated" when date
    // texts. Never fails.
    explicit ContactGroup(const QJsonObject &json);
    explicit ContactGroup(const ManagedObject &object);

    // "id" and "name", and "team" when present.
    QJsonObject json() const;

    static QString entityName() { return QStringLiteral("ContactGroup"); }
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    bool operator==(const ContactGroup &) const = default;
};

} // namespace orvanta
