#pragma once

#include "Base/Commits/CommitStatus.h"
#include "Base/Commits/Committable.h"
#include "Base/Commits/ResourceType.h"
#include "Base/Network/BatchRequest.h"
#include "Base/Network/HTTPMethod.h"
#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// One queued change of a service resource (moving, reading, starring or
// deleting a thread): stored in the entity "Commit" while it waits for
// delivery and afterwards with its final status. Commits never travel as JSON
// of their own; the service sees them only as elements of a batch.
//
// The reversal of an undo or of a rejected commit reuses the id (replacing the
// stored record) and keeps created, so it goes out in the place of the change
// it reverses.
//
// Ready commits are registered with StoreSalvage: changes not yet delivered
// survive a store file moved aside as damaged.
struct Commit {
    QString id; // an upper-case UUID
    QString accountId;
    CommitStatus status = CommitStatus::Ready;
    HTTPMethod method = HTTPMethod::get;
    QString url; // service path without a leading slash, "v2/threads/<id>"
    bool canUndo = false;
    std::optional<QJsonObject> params; // body of the write
    std::optional<QJsonObject> undoParams; // body of its reversal
    ResourceType resourceType = ResourceType::Unknown;
    QString resourceId;
    // Delivery order, oldest first. A new commit takes the current time, moved
    // on by a millisecond when needed so that it is later than every commit
    // made before it in this process: commits of one millisecond keep the
    // order in which they were made.
    QDateTime created;
    QString identifier; // kind of change, "move-inbox-to-archive"; stored as "identifierString"
    std::optional<QString> descriptionString;

    // A new commit: a fresh id, Ready, GET, Unknown, created now.
    Commit();
    // Reads a stored record; attributes that are missing or of another kind
    // take the defaults documented in Commit.cpp, never failing.
    explicit Commit(const ManagedObject &object);

    static QString entityName() { return QStringLiteral("Commit"); }
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    // The element of a batch request: the method, the url with a leading
    // slash, and params unchanged, empty texts included (an empty body when
    // there are no params, never none).
    BatchRequest toBatchRequest() const;

    // The reversal of this commit, with the given status: the same id,
    // account, method, url, resource, created and identifier; params = the
    // undoParams (none when there are none); no undoParams, no description;
    // never undoable.
    Commit reversed(CommitStatus newStatus) const;

    friend bool operator==(const Commit &, const Commit &) = default;

    // A new upper-case UUID, as commit ids are.
    static QString newId();
};

} // namespace orvanta
