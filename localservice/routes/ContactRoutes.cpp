// Answers GET/POST and GET/PATCH/DELETE <id> of v2/contacts, v1/contactGroups and v1/contactNotes;
// POST v2/contacts/<key>/notes, PATCH/DELETE v2/contacts/<key>/notes/<id>; POST v1/contactGroups/<id>/share.
#include "localservice/routes/RecordRoutes.h"

namespace orvanta::localservice::routes {

namespace {

// A picture the service serves itself is kept by its path ("img/avatar/3.png")
// and served at the base the caller reached.
QJsonObject servedContact(const QJsonObject &record, const Call &call)
{
    const QJsonValue photo = record.value(QLatin1String("photoUrl"));
    if (!photo.isString() || !photo.toString().startsWith(QLatin1String("img/")) || call.host.isEmpty())
        return record;
    QJsonObject served = record;
    served.insert(QStringLiteral("photoUrl"),
        QStringLiteral("http://") + QString::fromLatin1(call.host) + servicePrefix + photo.toString());
    return served;
}

const RecordKind contactKind { &UserRecords::contacts, "contact", "ContactUpdated", "contacts", &servedContact };
const RecordKind groupKind { &UserRecords::contactGroups, "contactGroup", "ContactUpdated", "contactGroups" };
const RecordKind noteKind { &UserRecords::contactNotes, "contactNote", "ContactUpdated", "contactNotes" };

// The teams the user's mailboxes belong to.
bool isTeamOfUser(const Context &context, const QString &team)
{
    for (const QJsonValue &account : context.user->user.value(QLatin1String("accounts")).toArray()) {
        if (account.toObject().value(QLatin1String("team")).toString() == team)
            return true;
    }
    return false;
}

Outcome shareGroup(Context &context, const Call &call, const QString &id)
{
    const QJsonValue team = call.json.toObject().value(QLatin1String("team"));
    if (!team.isString() || team.toString().isEmpty())
        return failure(400, QStringLiteral("sharing needs \"team\", a text"));
    if (!isTeamOfUser(context, team.toString()))
        return failure(400, QStringLiteral("not a team of the user"));
    auto &groups = context.user->contactGroups;
    const auto found = groups.find(id);
    if (found == groups.end())
        return failure(404, QStringLiteral("no such contact group"));
    found->second.insert(QStringLiteral("team"), team);
    found->second.insert(QStringLiteral("updated"), nowText());
    recordChanged(context, groupKind, id, &found->second, false);
    return answer(found->second);
}

// A note of the contact under key, or the end of the map.
std::map<QString, QJsonObject>::iterator contactNote(Context &context, const QString &key, const QString &id)
{
    auto &notes = context.user->contactNotes;
    const auto found = notes.find(id);
    if (found == notes.end() || found->second.value(QLatin1String("contact")).toString() != key)
        return notes.end();
    return found;
}

// The notes of one contact, kept with those v1/contactNotes lists: the
// contact and author are the service's, whatever the body says.
Outcome createContactNote(Context &context, const Call &call, const QString &key)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    if (!context.user->contacts.count(key))
        return failure(404, QStringLiteral("no such contact"));
    QJsonObject note = call.json.toObject();
    QString id = note.value(QLatin1String("id")).toString();
    if (id.isEmpty())
        id = LocalServiceState::newId();
    if (context.user->contactNotes.count(id))
        return failure(400, QStringLiteral("a record with this id exists"));
    note.insert(QStringLiteral("id"), id);
    note.insert(QStringLiteral("contact"), key);
    note.insert(QStringLiteral("user"), context.user->id);
    note.insert(QStringLiteral("updated"), nowText());
    note.insert(QStringLiteral("created"), note.value(QLatin1String("updated")));
    context.user->contactNotes[id] = note;
    recordChanged(context, noteKind, id, &note, true);
    return answer(note);
}

Outcome patchContactNote(Context &context, const Call &call, const QString &key, const QString &id)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    const auto found = contactNote(context, key, id);
    if (found == context.user->contactNotes.end())
        return failure(404, QStringLiteral("no such note"));
    merge(found->second, call.json.toObject(),
        { QLatin1StringView("id"), QLatin1StringView("contact"), QLatin1StringView("user"),
            QLatin1StringView("created") });
    found->second.insert(QStringLiteral("updated"), nowText());
    recordChanged(context, noteKind, id, &found->second, false);
    return answer(found->second);
}

Outcome deleteContactNote(Context &context, const QString &key, const QString &id)
{
    const auto found = contactNote(context, key, id);
    if (found == context.user->contactNotes.end())
        return failure(404, QStringLiteral("no such note"));
    context.user->contactNotes.erase(found);
    recordChanged(context, noteKind, id, nullptr, false);
    return answer(QJsonObject());
}

} // namespace

void registerContactRoutes(RouteTable &table)
{
    registerRecordRoutes(table, "v2/contacts", contactKind, false);
    registerRecordRoutes(table, "v1/contactGroups", groupKind, false);
    registerRecordRoutes(table, "v1/contactNotes", noteKind, false);
    using P = const QStringList &;
    table.add("POST", "v1/contactGroups/:/share",
        [](Context &c, const Call &call, P p) { return shareGroup(c, call, p[0]); });
    table.add("POST", "v2/contacts/:/notes",
        [](Context &c, const Call &call, P p) { return createContactNote(c, call, p[0]); });
    table.add("PATCH", "v2/contacts/:/notes/:", [](Context &c, const Call &call, P p) {
        return patchContactNote(c, call, p[0], p[1]);
    });
    table.add("DELETE",
        "v2/contacts/:/notes/:", [](Context &c, const Call &, P p) { return deleteContactNote(c, p[0], p[1]); });
}

} // namespace orvanta::localservice::routes
