#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

namespace orvanta {

// How far one sync engine has got with one collection of the service, kept in
// the key-value store as the dictionary of json() under a key of the scheme
// below, always written with an expiry of expiryDays calendar days. An
// expired checkpoint reads as absent, so the engine starts again from the
// beginning.
//
// Keys, every one beginning with keyPrefix:
//   fullKey(name), incrementalKey(name)   a resource sync ("drafts", "templates-team-<team>"...)
//   fullKey(name)                         an initial full sync ("contacts", "team-contacts-<team>"...)
//   historyKey(), teamHistoryKey(team)    the history streams
// Resource checkpoints position requests by updatedDate (id is kept beside
// it); initial full syncs and history streams by id.
struct APISyncHistory {
    static constexpr QLatin1StringView keyPrefix { "apiSyncHistory-" };
    static constexpr int expiryDays = 30;

    QString id;
    QDateTime updatedDate;
    // Only in a full checkpoint whose pass has ended.
    bool complete = false;

    APISyncHistory(QString id, QDateTime updatedDate, bool complete = false);
    // Never fails: "id" when it is a string, "updatedDate" when it is a date
    // value (a date written as text is not taken), "complete" when it is a
    // bool; otherwise the empty id, the current time and false.
    explicit APISyncHistory(const QJsonObject &json);

    // "id", "updatedDate" and "complete". The key-value store keeps JSON
    // objects, so the date is written as a date value of our own: whole
    // milliseconds since 1970 UTC as a number, never as text.
    QJsonObject json() const;

    // The expiry of a checkpoint written at now: expiryDays later in the
    // user's calendar.
    static QDateTime expiration(const QDateTime &now);

    static QString fullKey(const QString &name);
    static QString incrementalKey(const QString &name);
    static QString historyKey();
    static QString teamHistoryKey(const QString &teamId);

    bool operator==(const APISyncHistory &) const = default;
};

} // namespace orvanta
