// Answers a record collection: GET/POST <collection>, GET/PATCH/DELETE <collection>/<id> (drafts, templates, contacts).
#pragma once

#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

// Where a kind of record is kept, and what its changes append and announce.
struct RecordKind {
    std::map<QString, QJsonObject> UserRecords::*records;
    const char *historyObject;
    const char *frame;
    const char *fullCopies; // the history record's list of full copies, or null
    // How a stored record is served to the caller (listings and reads), or null for as stored.
    QJsonObject (*served)(const QJsonObject &record, const Call &call) = nullptr;
    // Whether frame names the team ({"team"}) when a team's record changes.
    bool frameNamesTeam = false;
};

// Adds the listing ("from"/"to" by date when byDate, else "from" by id; with
// "team" that team's records, without it the caller's own),
// create, read, patch and delete of one collection.
void registerRecordRoutes(RouteTable &table, const char *collection, const RecordKind &kind, bool byDate);

// Adds the listing by date alone, for a collection clients only read.
void registerRecordListing(RouteTable &table, const char *collection, const RecordKind &kind);

// Appends the history record of a new (created), changed or, without copy,
// deleted record (removed, as it was) and announces it. A record carrying
// "team" goes into that team's stream instead of the caller's and is
// announced to the team.
void recordChanged(Context &context, const RecordKind &kind, const QString &id, const QJsonObject *copy, bool created,
    const QJsonObject *removed = nullptr);

} // namespace orvanta::localservice::routes
