#pragma once

#include "Base/Store/ContactType.h"
#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"
#include "Contacts/ContactPatchLevel.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// One record of a person in the contacts book. An address may have one
// stored record of each kind; the stored record is selected by e-mail and
// kind together (singleQuery).
struct Contact {
    ContactType type = ContactType::generated;
    ContactPatchLevel patchLevel;
    QString id;
    std::optional<QString> team;
    bool isNew = false;
    QString email;
    QDateTime updatedDate;

    // A generated contact of the current time, with no address.
    Contact();
    // "id", "team" and "email" when strings, "updated" when a date text;
    // the kind and level never come from the service. Never fails.
    explicit Contact(const QJsonObject &json);
    // A generated contact for an address, lower-cased.
    static Contact withEmail(const QString &email);
    explicit Contact(const ManagedObject &object);

    // "id" and "email", and "team" when present.
    QJsonObject json() const;

    static QString entityName() { return QStringLiteral("Contact"); }
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    bool operator==(const Contact &) const = default;
};

} // namespace orvanta
