#pragma once

#include "Activity/ActivityType.h"
#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// One event the service recorded about a tracked message the user sent: an
// open, a click on a tracked link or an opened attachment. recipient holds
// the address of the recipient who acted. A plain value.
//
// Reading never fails: a missing key or a value of another kind leaves the
// field at its start value. In JSON a "type" text that names no case reads as
// read (the service's older kinds are opens); in the store such a text reads
// as unknown.
struct Activity {
    QString id;
    bool isNew = false;
    ActivityType type = ActivityType::unknown;
    std::optional<QString> threadId;
    std::optional<QString> messageId;
    std::optional<QString> draftId;
    std::optional<QString> accountId;
    std::optional<QString> filename;
    std::optional<QString> url;
    std::optional<QString> recipient;
    std::optional<QString> subject;
    QDateTime date;
    QDateTime updatedDate;

    // Both dates the current time, each read from the clock.
    Activity();
    // "id", "date", "updated", "type", "recipient", "url", "filename",
    // "thread", "message", "draft", "account" and "subject", each when a text.
    explicit Activity(const QJsonObject &json);
    explicit Activity(const ManagedObject &object);

    // The service never takes activities back: one entry, empty key to empty text.
    QJsonObject json() const;

    static QString entityName() { return QStringLiteral("Activity"); }
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;
};

} // namespace orvanta
