// Answers GET/POST <collection> and GET/PATCH/DELETE <collection>/<id> for a record collection (RecordRoutes.h).
#include "localservice/routes/RecordRoutes.h"

#include "localservice/LocalServiceRoutes.h"

namespace orvanta::localservice::routes {

namespace {

// Serves any record collection with one set of handlers; RecordKind::records, a pointer to a
// member of UserRecords, selects the map they work on in the calling user. Create, patch and
// delete change that map first and then call recordChanged, which writes one history record and
// announces it. Listings and single reads go through served(), while create and patch reply with
// the stored form. The registered lambdas hold the RecordKind by reference, so it must outlive the
// route table.
QJsonObject served(const RecordKind &kind, const QJsonObject &record, const Call &call)
{
    return kind.served ? kind.served(record, call) : record;
}

// Lists the newest records first within a window that includes "from" and excludes "to". With
// "from" at 10:00 and "to" at 09:00, a record updated at 10:00 is kept and one updated at 09:00 is
// not, so adjoining windows share no record. A bound that was not sent sets no limit.
Outcome listByDate(Context &context, const Call &call, const RecordKind &kind)
{
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    // Pairing each name with a pointer to its variable lets one loop parse both bounds.
    for (auto [name, bound] :
        { std::pair { QStringLiteral("from"), &from }, std::pair { QStringLiteral("to"), &to } }) {
        if (!call.hasQueryItem(name))
            continue;
        *bound = wireDate(call.queryItem(name));
        if (!*bound)
            return failure(400, QStringLiteral("\"%1\" is not an ISO 8601 date").arg(name));
    }
    // With "team", the records that team shares; without, the caller's own.
    const std::optional<QString> team = call.hasQueryItem(QStringLiteral("team"))
        ? std::optional(call.queryItem(QStringLiteral("team")))
        : std::nullopt;
    std::vector<std::pair<QDateTime, QJsonObject>> found;
    for (const auto &[id, record] : context.user->*kind.records) {
        const QJsonValue recordTeam = record.value(QLatin1String("team"));
        // A record without "team" reads as undefined, which equals no string, so it drops out of a
        // team listing. Without the parameter, a record with any string there is left out.
        if (team ? recordTeam != *team : recordTeam.isString())
            continue;
        const QDateTime updated = wireDate(record.value(QLatin1String("updated"))).value_or(QDateTime());
        if ((from && updated > *from) || (to && updated <= *to))
            continue;
        found.emplace_back(updated, record);
    }
    // The stable sort keeps records with equal dates in the map's id order, so repeated requests
    // give the same sequence.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QJsonArray page = firstPage(found, LocalServiceRoutes::recordPage);
    // Conversion waits until the page is cut, so it runs only for records that are sent, and
    // filtering and sorting see the stored form.
    if (kind.served) {
        for (qsizetype i = 0; i < page.size(); ++i)
            page.replace(i, served(kind, page.at(i).toObject(), call));
    }
    return answer(page);
}

// Records paged by id: those after "from", in id order; with "team" that
// team's records, without it those of no team.
Outcome listById(Context &context, const Call &call, const RecordKind &kind)
{
    const QString from = call.queryItem(QStringLiteral("from"));
    const std::optional<QString> team = call.hasQueryItem(QStringLiteral("team"))
        ? std::optional(call.queryItem(QStringLiteral("team")))
        : std::nullopt;
    QJsonArray page;
    const auto &records = context.user->*kind.records;
    // upper_bound starts strictly after "from", so a client passes the last id it received, and
    // that record need not exist any more. With ids a, c and e, "from" b starts at c and "from" c
    // starts at e.
    for (auto it = from.isEmpty() ? records.begin() : records.upper_bound(from); it != records.end(); ++it) {
        // Only appended records count towards the page; those skipped by the team filter do not.
        if (page.size() == LocalServiceRoutes::recordPage)
            break;
        const QJsonValue recordTeam = it->second.value(QLatin1String("team"));
        if (team ? recordTeam != *team : recordTeam.isString())
            continue;
        page.append(served(kind, it->second, call));
    }
    return answer(page);
}

Outcome createRecord(Context &context, const Call &call, const RecordKind &kind)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    QJsonObject record = call.json.toObject();
    // The client may choose the id; a missing, empty or non-string one is replaced by a new id.
    QString id = record.value(QLatin1String("id")).toString();
    if (id.isEmpty())
        id = LocalServiceState::newId();
    auto &records = context.user->*kind.records;
    // An existing record is refused, not overwritten; changes go through patchRecord.
    if (records.count(id))
        return failure(400, QStringLiteral("a record with this id exists"));
    record.insert(QStringLiteral("id"), id);
    // Replaces any "updated" the client sent. It must be set before the next step, which copies it
    // into "created" when the body has none.
    record.insert(QStringLiteral("updated"), wireText(context.state.now()));
    if (!record.contains(QLatin1String("created")))
        record.insert(QStringLiteral("created"), record.value(QLatin1String("updated")));
    records[id] = record;
    recordChanged(context, kind, id, &record, true);
    return answer(record);
}

Outcome getRecord(Context &context, const Call &call, const RecordKind &kind, const QString &id)
{
    const auto &records = context.user->*kind.records;
    const auto found = records.find(id);
    if (found == records.end())
        return failure(404, QStringLiteral("no such record"));
    return answer(served(kind, found->second, call));
}

Outcome patchRecord(Context &context, const Call &call, const RecordKind &kind, const QString &id)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    auto &records = context.user->*kind.records;
    const auto found = records.find(id);
    if (found == records.end())
        return failure(404, QStringLiteral("no such record"));
    // "id" is kept because it is also the map key; a patched one would no longer agree with the
    // key the record is stored under. "updated" is set after the merge so that the service's time
    // wins over one in the patch.
    merge(found->second, call.json.toObject(), { QLatin1StringView("id") });
    found->second.insert(QStringLiteral("updated"), wireText(context.state.now()));
    recordChanged(context, kind, id, &found->second, false);
    return answer(found->second);
}

Outcome deleteRecord(Context &context, const RecordKind &kind, const QString &id)
{
    auto &records = context.user->*kind.records;
    const auto found = records.find(id);
    if (found == records.end())
        return failure(404, QStringLiteral("no such record"));
    // Copied before erase() ends the life of the stored record: recordChanged still needs its team
    // to choose the stream.
    const QJsonObject removed = found->second;
    records.erase(found);
    recordChanged(context, kind, id, nullptr, false, &removed);
    return answer(QJsonObject());
}

} // namespace

void recordChanged(Context &context, const RecordKind &kind, const QString &id, const QJsonObject *copy, bool created,
    const QJsonObject *removed)
{
    QJsonObject record { { QStringLiteral("object"), QLatin1String(kind.historyObject) } };
    // A null copy means "deleted" whatever created says; otherwise created decides between "new"
    // and "updated".
    record.insert(copy ? (created ? QStringLiteral("new") : QStringLiteral("updated")) : QStringLiteral("deleted"),
        QJsonArray { id });
    if (copy && kind.fullCopies)
        record.insert(QLatin1String(kind.fullCopies), QJsonArray { *copy });
    // A deletion has no copy, so the team is read from removed. With neither given, the team is
    // empty and the caller's own stream is used.
    const QJsonObject *changed = copy ? copy : removed;
    const QString team = changed ? changed->value(QLatin1String("team")).toString() : QString();
    if (!team.isEmpty()) {
        context.teamHistory(team, record);
        context.announceToTeam(team, QLatin1String(kind.frame),
            kind.frameNamesTeam ? QJsonObject { { QStringLiteral("team"), team } } : QJsonObject());
        return;
    }
    // The history is appended first because the announcement carries the new record's id, sent as
    // text. The kind's own frame follows as a second announcement.
    const qint64 historyId = context.state.appendHistory(context.user->id, record);
    context.announce(
        QStringLiteral("HistoryUpdated"), QJsonObject { { QStringLiteral("id"), QString::number(historyId) } });
    context.announce(QLatin1String(kind.frame));
}

void registerRecordListing(RouteTable &table, const char *collection, const RecordKind &kind)
{
    table.add("GET", collection,
        [&kind](Context &c, const Call &call, const QStringList &) { return listByDate(c, call, kind); });
}

void registerRecordRoutes(RouteTable &table, const char *collection, const RecordKind &kind, bool byDate)
{
    using P = const QStringList &;
    // A local string is enough here, since RouteTable::add converts the path into parts of its own
    // before it returns.
    const std::string one = std::string(collection) + "/:";
    if (byDate)
        registerRecordListing(table, collection, kind);
    else
        table.add("GET", collection, [&kind](Context &c, const Call &call, P) { return listById(c, call, kind); });
    table.add("POST", collection, [&kind](Context &c, const Call &call, P) { return createRecord(c, call, kind); });
    table.add(
        "GET", one.c_str(), [&kind](Context &c, const Call &call, P p) { return getRecord(c, call, kind, p[0]); });
    table.add(
        "PATCH", one.c_str(), [&kind](Context &c, const Call &call, P p) { return patchRecord(c, call, kind, p[0]); });
    table.add("DELETE", one.c_str(), [&kind](Context &c, const Call &, P p) { return deleteRecord(c, kind, p[0]); });
}

} // namespace orvanta::localservice::routes
