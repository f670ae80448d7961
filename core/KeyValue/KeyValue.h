#pragma once

#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// One small named value of the local store (entity "KeyValue", one row per
// key): a model's JSON object in syncable, or a plain string (also the
// in-memory copy of a keychain secret); a record made by the store holds one
// of the two, never both. It counts as expired from a moment strictly before
// now that lies past its expiration.
struct KeyValue {
    QString key;
    std::optional<QJsonObject> syncable;
    std::optional<QString> string;
    std::optional<QDateTime> expiration;

    KeyValue() = default;
    KeyValue(QString key, std::optional<QJsonObject> syncable, std::optional<QString> string,
        std::optional<QDateTime> expiration);
    // Fields whose stored value is missing or of another kind stay empty.
    explicit KeyValue(const ManagedObject &object);

    static QString entityName() { return QStringLiteral("KeyValue"); }
    // Entity "KeyValue" with the single parameter "key".
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    bool isExpired(const QDateTime &now) const { return expiration && *expiration < now; }
};

} // namespace orvanta
