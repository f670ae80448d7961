#pragma once

#include "Base/Commits/Commit.h"
#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

// What a reader's action concerned, when it was more than an open; the raw
// value is the service's and the stored name.
enum class TrackType { Link, Attachment };

QString rawValue(TrackType type);
// The case whose raw value is exactly text (case matters); none otherwise.
std::optional<TrackType> trackTypeFromRawValue(QStringView text);

// One action of one reader on a tracked message: an open, or (with a type)
// a click on a tracked link (url) or an opened attachment (filename). A plain
// value without an equality of its own.
struct TrackAction {
    QDateTime date;
    std::optional<TrackType> type; // absent: an open
    std::optional<QString> url;
    std::optional<QString> filename;

    // Dated now, by the clock.
    TrackAction();
    // "date" (a date dateFromISO8601String() reads, else the time of the
    // read), "type" ("link" or "attachment", else absent), "url" and
    // "filename", each when a text. Never fails.
    explicit TrackAction(const QJsonObject &json);

    // "date" as toISO8601String() writes it, and "type", "url" and
    // "filename" each when present: what TrackAction(json) reads back.
    QJsonObject json() const;
};

// The service's record of what the readers of one sent message did, a plain
// value: under one key per reader (the service's name for them, as a rule an
// address; "someone" for a reader it cannot name, which is left to the views
// to interpret) that reader's actions in the service's order. Fetched one
// message at a time by the track store and kept in the local store, one row
// per thread and message.
//
// Reading never fails: a missing id is the empty text, an "actions" that is
// not an object gives no readers, and a reader whose value is anything but an
// array of objects is left out. The stored form keeps every field of every
// action, so a track read back is the track written.
struct Track {
    QString threadId;
    QString messageId;
    std::map<QString, std::vector<TrackAction>> actions;

    Track() = default;
    // The service's form: "thread", "message", "actions".
    explicit Track(const QJsonObject &json);
    // The stored form: "threadId", "messageId", "actions".
    explicit Track(const ManagedObject &object);

    // Reader key to a list of TrackAction::json(), empty lists kept.
    QJsonObject actionsJSON() const;
    // "threadId", "messageId" and "actions" (actionsJSON()): the stored
    // names, not the service's.
    QJsonObject json() const;

    static QString entityName() { return QStringLiteral("Track"); }
    // The stored rows of this thread and message.
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;
    // No queued change touches a track: the given one, unchanged.
    Track patch(const Track &track, const Commit &commit) const;

    // Every action with its reader, newest first; equal dates keep the
    // readers' order and each list's.
    std::vector<std::pair<QString, TrackAction>> allReads() const;

    // The same thread and message ids and as many readers: the actions are
    // not compared.
    bool operator==(const Track &other) const;
};

} // namespace orvanta
