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

struct Contact;

// A note about one contact, the user's own or shared with a team. contact is
// the key of the contact the note belongs to.
struct ContactNote {
    bool isNew = false;
    QString id;
    QDateTime created;
    QDateTime updatedDate;
    std::optional<QString> team;
    QString body;
    QString contact;
    QString user;

    // An empty note of the current time.
    ContactNote();
    // A note the service does not know yet (empty id, no team, no author)
    // about the contact, under its key for that kind (Contact::idHash).
    ContactNote(QString body, const Contact &contact, ContactType type);
    // "id", "team", "body", "contact" and "user" when strings, "created" and
    // "updated" when date texts. Never fails.
    explicit ContactNote(const QJsonObject &json);
    explicit ContactNote(const ManagedObject &object);

    // "id" and "body", and "team" when present; the contact travels in the
    // request's path, the author and dates are the service's.
    QJsonObject json() const;

    static QString entityName() { return QStringLiteral("ContactNote"); }
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    bool operator==(const ContactNote &) const = default;
};

} // namespace orvanta
