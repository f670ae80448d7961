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

    // The id the service gives this address's contact of one kind: the hash
    // of the owner (the current team for team, the signed-in user for
    // personal; for any other kind, or when that owner is missing, the
    // contact's own team, else the signed-in user), then the hash of the
    // address, then "T" or "U" for the owner's kind; each hash 16 hex digits
    // of FNV-1a. Empty when there is no owner at all.
    QString idHash(std::optional<ContactType> type) const;

    static QString entityName() { return QStringLiteral("Contact"); }
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    bool operator==(const Contact &) const = default;
};

} // namespace orvanta
