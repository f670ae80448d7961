#pragma once

#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"
#include "Base/Sync/HistoryObject.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactNote.h"
#include "History/HistoryClear.h"
#include "Mail/Records/Thread.h"
#include "Team/TeamMember.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvanta {

// One record of the service's history stream: the ids of objects of one kind
// created, changed or deleted since the client's position, full copies of
// changed threads, team members, contacts, contact groups and notes, and an
// optional wipe request. A plain parsed value.
//
// Reading is lenient and never fails: a key that is missing or holds another
// JSON kind leaves its field at the start value; a list whose elements are
// not all of the expected kind stays empty as a whole. "updated" serves two
// fields by its kind: a date text sets updatedDate, an array of strings the
// updated list.
//
// The record names a stored entity "History" to satisfy the stored-model
// contract, but writes and reads no attribute: only the engines' checkpoints
// are kept, never the records.
struct History {
    bool isNew = false;
    QString id;
    QDateTime updatedDate;
    HistoryObject object = HistoryObject::unknown;
    HistoryClear clear = HistoryClear::none;
    std::optional<QString> clearAccount;
    QStringList new_;
    QStringList updated;
    QStringList deleted;
    QList<Thread> threads;
    QList<TeamMember> teamMembers;
    QList<Contact> contacts;
    QList<ContactGroup> contactGroups;
    QList<ContactNote> contactNotes;

    // Start values; updatedDate is the current time.
    History();
    explicit History(const QJsonObject &json);
    // Start values only: nothing is read from the row.
    explicit History(const ManagedObject &object);

    // "id" and "object" only.
    QJsonObject json() const;

    static QString entityName() { return QStringLiteral("History"); }
    Query singleQuery() const;
    // Inserts a "History" row and sets none of its attributes.
    ManagedObject &managedObject(ManagedObjectContext &context) const;
};

} // namespace orvanta
