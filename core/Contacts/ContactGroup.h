#pragma once

#include "Base/Store/ContactType.h"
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
    // A group the service does not know yet (empty id); with a team, shared
    // with that team.
    explicit ContactGroup(QString name, std::optional<QString> team = std::nullopt);
    // "id", "name" and "team" when strings, "created" and "updated" when date
    // texts. Never fails.
    explicit ContactGroup(const QJsonObject &json);
    explicit ContactGroup(const ManagedObject &object);

    // "id" and "name", and "team" when present.
    QJsonObject json() const;

    // The kind of contact record a membership change of this group touches:
    // team for a team group, personal otherwise.
    ContactType contactLevel() const { return team ? ContactType::team : ContactType::personal; }

    static QString entityName() { return QStringLiteral("ContactGroup"); }
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    bool operator==(const ContactGroup &) const = default;
};

} // namespace orvanta
