// Answers GET/POST and GET/PATCH/DELETE <id> of v2/contacts, v1/contactGroups and v1/contactNotes;
// POST v2/contacts/<key>/notes, PATCH/DELETE v2/contacts/<key>/notes/<id>; POST v1/contactGroups/<id>/share;
// POST v2/contacts/<key>/apply; POST v2/contacts/<key>/share; GET v1/enrichedContacts/<address>; POST
// v3/contacts/upload.
#include "localservice/routes/RecordRoutes.h"

#include "localservice/DemoSeed.h"

#include <QJsonDocument>

namespace orvanta::localservice::routes {

namespace {

// A picture the service serves itself is kept by its path ("img/avatar/3.png")
// and served at the base the caller reached.
QJsonObject servedContact(const QJsonObject &record, const Call &call)
{
    // Only a relative "img/" path is completed. Other picture links, and records without one, are
    // returned unchanged. The stored record keeps the short path, so a caller that comes through
    // another host gets a link for that host.
    const QJsonValue photo = record.value(QLatin1String("photoUrl"));
    if (!photo.isString() || !photo.toString().startsWith(QLatin1String("img/")) || call.host.isEmpty())
        return record;
    QJsonObject served = record;
    served.insert(QStringLiteral("photoUrl"),
        QStringLiteral("http://") + QString::fromLatin1(call.host) + servicePrefix + photo.toString());
    return served;
}

// Contacts, groups and notes share the name "ContactUpdated"; the word before it tells them apart.
// Replies built in this file for a contact go through servedContact, so that the picture link is
// complete.
const RecordKind contactKind { &UserRecords::contacts, "contact", "ContactUpdated", "contacts", &servedContact };
const RecordKind groupKind { &UserRecords::contactGroups, "contactGroup", "ContactUpdated", "contactGroups" };
// A note's link to one of the service's own pages names it as {{origin}},
// served as the host the caller reached.
QJsonObject servedNote(const QJsonObject &record, const Call &call)
{
    // The replacement is made in a copy of the text and of the record. The stored note keeps the
    // marker, to be filled in anew for the host of each call.
    const QString body = record.value(QLatin1String("body")).toString();
    if (!body.contains(QLatin1String("{{origin}}")) || call.host.isEmpty())
        return record;
    QJsonObject served = record;
    served.insert(QStringLiteral("body"),
        QString(body).replace(QLatin1String("{{origin}}"), QStringLiteral("http://") + QString::fromLatin1(call.host)));
    return served;
}

const RecordKind noteKind { &UserRecords::contactNotes, "contactNote", "ContactUpdated", "contactNotes", &servedNote };

// The teams the user's mailboxes belong to.
bool isTeamOfUser(const Context &context, const QString &team)
{
    // The accounts are the only source of membership here; a user without any belongs to no team,
    // and sharing is refused.
    for (const QJsonValue &account : context.user->user.value(QLatin1String("accounts")).toArray()) {
        if (account.toObject().value(QLatin1String("team")).toString() == team)
            return true;
    }
    return false;
}

// The team is checked before the group is looked up, so a foreign team gives 400 even for an
// unknown group id. A group holds one team: sharing it again replaces the earlier one.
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

// The contact shared with a team of the user: a copy carrying "team", kept
// under the team's key beside the user's own record, which stays.
Outcome shareContact(Context &context, const Call &call, const QString &key)
{
    const QJsonValue team = call.json.toObject().value(QLatin1String("team"));
    if (!team.isString() || team.toString().isEmpty())
        return failure(400, QStringLiteral("sharing needs \"team\", a text"));
    if (!isTeamOfUser(context, team.toString()))
        return failure(400, QStringLiteral("not a team of the user"));
    auto &contacts = context.user->contacts;
    const auto found = contacts.find(key);
    // A record that carries "team" as a text is itself a team's copy and cannot be shared onward;
    // it is answered as if it did not exist.
    if (found == contacts.end() || found->second.value(QLatin1String("team")).isString())
        return failure(404, QStringLiteral("no such contact of the user"));
    // A copy by value, so the changes below do not touch the user's own record.
    QJsonObject shared = found->second;
    const QString teamKey = DemoSeed::teamContactKey(team.toString(), shared.value(QLatin1String("email")).toString());
    // Must be asked before the assignment below, after which the key is always present. Sharing
    // the same contact again replaces the team's whole copy and counts as a change, not a
    // creation.
    const bool created = !contacts.count(teamKey);
    shared.insert(QStringLiteral("id"), teamKey);
    shared.insert(QStringLiteral("team"), team);
    shared.insert(QStringLiteral("updated"), nowText());
    contacts[teamKey] = shared;
    recordChanged(context, contactKind, teamKey, &shared, created);
    return answer(servedContact(shared, call));
}

// A note of the contact under key, or the end of the map.
std::map<QString, QJsonObject>::iterator contactNote(Context &context, const QString &key, const QString &id)
{
    // Looks the note up by its id, then requires that it belongs to the contact in the path. A
    // note of contact A asked for under contact B counts as missing, so the callers answer 404.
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
    // Everything that can be refused is refused before the note is stored: the body's form, the
    // contact, then the id.
    if (!call.json.isObject())
        return failure(400, badBody);
    if (!context.user->contacts.count(key))
        return failure(404, QStringLiteral("no such contact"));
    QJsonObject note = call.json.toObject();
    QString id = note.value(QLatin1String("id")).toString();
    if (id.isEmpty())
        id = LocalServiceState::newId();
    // Ids are shared by the notes of all the user's contacts, so an id used under another contact
    // is refused too.
    if (context.user->contactNotes.count(id))
        return failure(400, QStringLiteral("a record with this id exists"));
    // These inserts come after the body was taken over and so replace whatever it says for the
    // same fields.
    note.insert(QStringLiteral("id"), id);
    note.insert(QStringLiteral("contact"), key);
    note.insert(QStringLiteral("user"), context.user->id);
    note.insert(QStringLiteral("updated"), nowText());
    // Copied from "updated" instead of asking for the time again, so a new note shows the same
    // moment in both.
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
    // The named fields tie the note to its contact and author and are not the client's to set.
    // Changing "contact" would move the note out from under the key in this path.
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
    // Copied before the erase, which ends the iterator's life, because the report of the change
    // still needs the last contents. The null record in that call goes with a deletion.
    const QJsonObject removed = found->second;
    context.user->contactNotes.erase(found);
    recordChanged(context, noteKind, id, nullptr, false, &removed);
    return answer(QJsonObject());
}

// A new contact is kept under the key the client computes for it: the team's
// when the body names a team, else the user's. Posting an
// address the service already has changes that record.
Outcome createContact(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    QJsonObject body = call.json.toObject();
    const QJsonValue email = body.value(QLatin1String("email"));
    // The address is required because the record's key is computed from it.
    if (!email.isString() || email.toString().isEmpty())
        return failure(400, QStringLiteral("a contact needs \"email\", a text"));
    const QJsonValue team = body.value(QLatin1String("team"));
    QString key;
    if (team.isString() && !team.toString().isEmpty()) {
        key = DemoSeed::teamContactKey(team.toString(), email.toString());
    } else {
        // An empty or non-text team is dropped, so a personal record does not carry the field.
        // shareContact takes a text in "team" as the sign of a team's copy and would refuse the
        // record.
        body.remove(QStringLiteral("team"));
        key = DemoSeed::contactKey(context.user->id, email.toString());
    }
    auto &contacts = context.user->contacts;
    const auto found = contacts.find(key);
    // Settled before contacts[key] below, which adds an empty record when the key is new.
    const bool created = found == contacts.end();
    QJsonObject &record = created ? contacts[key] : found->second;
    // Fields are merged into what is stored, so posting a known address again does not start from
    // an empty record. The id is set from the computed key afterwards, whatever the body holds.
    merge(record, body, { QLatin1StringView("id"), QLatin1StringView("created") });
    record.insert(QStringLiteral("id"), key);
    record.insert(QStringLiteral("updated"), nowText());
    // Runs after "updated" is set, so a new contact has the same time in both fields, while a
    // known one keeps the time it was created.
    if (!record.contains(QLatin1String("created")))
        record.insert(QStringLiteral("created"), record.value(QLatin1String("updated")));
    recordChanged(context, contactKind, key, &record, created);
    return answer(servedContact(record, call));
}

// The group ids of one key of the body: absent is none; anything but an
// array of non-empty texts is refused.
std::optional<QStringList> groupIds(const QJsonObject &body, QLatin1StringView key)
{
    // An empty list and nullopt differ: the first means there is nothing to do, the second that
    // the request is wrong. ["a", ""] is refused as a whole, not shortened to ["a"].
    QStringList ids;
    if (!body.contains(key))
        return ids;
    const QJsonValue value = body.value(key);
    if (!value.isArray())
        return std::nullopt;
    for (const QJsonValue &id : value.toArray()) {
        if (!id.isString() || id.toString().isEmpty())
            return std::nullopt;
        ids << id.toString();
    }
    return ids;
}

Outcome applyGroups(Context &context, const Call &call, const QString &key)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    // Both lists are read before the contact is looked up, so one bad list refuses the request and
    // neither is applied.
    const std::optional<QStringList> add = groupIds(call.json.toObject(), QLatin1StringView("addGroups"));
    const std::optional<QStringList> remove = groupIds(call.json.toObject(), QLatin1StringView("removeGroups"));
    if (!add || !remove)
        return failure(400, QStringLiteral("\"addGroups\" and \"removeGroups\" are lists of group ids"));
    auto &contacts = context.user->contacts;
    const auto found = contacts.find(key);
    if (found == contacts.end())
        return failure(404, QStringLiteral("no such contact"));
    QStringList groups;
    for (const QJsonValue &id : found->second.value(QLatin1String("groups")).toArray())
        groups << id.toString();
    // Additions come before removals, so an id named in both lists ends up out of the contact.
    // With groups a and b, adding b and c and removing a leaves b and c; b is not listed twice.
    for (const QString &id : *add) {
        if (!groups.contains(id))
            groups << id;
    }
    for (const QString &id : *remove)
        groups.removeAll(id);
    // The list is written back whole. "updated" is renewed and the change reported even when the
    // groups come out the same.
    found->second.insert(QStringLiteral("groups"), QJsonArray::fromStringList(groups));
    found->second.insert(QStringLiteral("updated"), nowText());
    recordChanged(context, contactKind, key, &found->second, false);
    return answer(servedContact(found->second, call));
}

Outcome enrichedContact(Context &context, const QString &email)
{
    const auto &enriched = context.user->enrichedContacts;
    // The address is lowered before the lookup, so capitals in the path make no difference,
    // provided that the map's keys are in lower case.
    const auto found = enriched.find(email.toLower());
    if (found == enriched.end())
        return failure(404, QStringLiteral("no enrichment for this address"));
    return answer(found->second);
}

// An imported address book: the uploaded file is a JSON array of contact
// objects, each added to (or merged into) the user's personal contacts, in
// the group when one is named. Anything else is refused whole.
Outcome importContacts(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    const QJsonObject body = call.json.toObject();
    const QJsonValue cloudFile = body.value(QLatin1String("cloudFile"));
    if (!cloudFile.isString())
        return failure(400, QStringLiteral("an import needs \"cloudFile\", a text"));
    const QJsonValue group = body.value(QLatin1String("group"));
    // Leaving the group out is allowed, but a null is not: it is defined without being a text, so
    // it is refused like an unknown id.
    if (!group.isUndefined() && (!group.isString() || !context.user->contactGroups.count(group.toString())))
        return failure(400, QStringLiteral("no such contact group"));
    const auto file = context.state.uploads.find(cloudFile.toString());
    if (file == context.state.uploads.end())
        return failure(400, QStringLiteral("no such upload"));
    // The file's bytes are parsed as they were uploaded. A document that is valid JSON but has an
    // object at the top is refused as well.
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file->second, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return failure(400, QStringLiteral("the uploaded file is not a JSON array"));
    const QJsonArray people = document.array();
    // A pass of its own that only checks. If the third of three people lacks an address, the first
    // two are not imported either, because nothing has been written yet.
    for (const QJsonValue &person : people) {
        const QJsonValue email = person.toObject().value(QLatin1String("email"));
        if (!person.isObject() || !email.isString() || email.toString().isEmpty())
            return failure(400, QStringLiteral("every contact needs \"email\", a text"));
    }
    for (const QJsonValue &person : people) {
        QJsonObject incoming = person.toObject();
        // Imports go to the user's personal contacts, so a team named in the file is dropped and
        // the key is computed from the user's id.
        incoming.remove(QStringLiteral("team"));
        // Lowered before the key is computed, so two spellings of one address in the file reach
        // the same record; the later entry is merged into the earlier one.
        const QString email = incoming.value(QLatin1String("email")).toString().toLower();
        incoming.insert(QStringLiteral("email"), email);
        const QString key = DemoSeed::contactKey(context.user->id, email);
        auto &contacts = context.user->contacts;
        // Asked before contacts[key] creates the record. A second entry for the same address in
        // one file is therefore reported as a change.
        const bool created = !contacts.count(key);
        QJsonObject &record = contacts[key];
        // "groups" is named here too, because the list is handled separately below and the file's
        // own value is not meant to replace the contact's groups.
        merge(record, incoming, { QLatin1StringView("id"), QLatin1StringView("created"), QLatin1StringView("groups") });
        record.insert(QStringLiteral("id"), key);
        if (group.isString()) {
            QJsonArray groups = record.value(QLatin1String("groups")).toArray();
            // Importing the same file into the same group again does not list the group twice. The
            // groups the contact already has are kept.
            if (!groups.contains(group))
                groups.append(group);
            record.insert(QStringLiteral("groups"), groups);
        }
        record.insert(QStringLiteral("updated"), nowText());
        if (!record.contains(QLatin1String("created")))
            record.insert(QStringLiteral("created"), record.value(QLatin1String("updated")));
        // Reported once per entry of the file, after the record is complete.
        recordChanged(context, contactKind, key, &record, created);
    }
    // Counts the entries of the file, not the contacts made: two entries for one address count as
    // 2, and an empty array gives 0.
    return answer(QJsonObject { { QStringLiteral("imported"), people.size() } });
}

} // namespace

void registerContactRoutes(RouteTable &table)
{
    // Creating a contact has its own handler because the key comes from the address, not from an
    // id in the body. It is added ahead of the general routes for the same path, an order to keep.
    table.add("POST", "v2/contacts",
        [](Context &c, const Call &call, const QStringList &) { return createContact(c, call); });
    registerRecordRoutes(table, "v2/contacts", contactKind, false);
    registerRecordRoutes(table, "v1/contactGroups", groupKind, false);
    registerRecordRoutes(table, "v1/contactNotes", noteKind, false);
    using P = const QStringList &;
    table.add("POST", "v1/contactGroups/:/share",
        [](Context &c, const Call &call, P p) { return shareGroup(c, call, p[0]); });
    table.add(
        "POST", "v2/contacts/:/share", [](Context &c, const Call &call, P p) { return shareContact(c, call, p[0]); });
    table.add("POST", "v2/contacts/:/notes",
        [](Context &c, const Call &call, P p) { return createContactNote(c, call, p[0]); });
    // The contact's key comes first and the note's id second, as in the path. Both are texts, so
    // the compiler would not notice a swap; the lookup would just find no note.
    table.add("PATCH", "v2/contacts/:/notes/:", [](Context &c, const Call &call, P p) {
        return patchContactNote(c, call, p[0], p[1]);
    });
    table.add("DELETE",
        "v2/contacts/:/notes/:", [](Context &c, const Call &, P p) { return deleteContactNote(c, p[0], p[1]); });
    table.add(
        "POST", "v2/contacts/:/apply", [](Context &c, const Call &call, P p) { return applyGroups(c, call, p[0]); });
    table.add("GET", "v1/enrichedContacts/:", [](Context &c, const Call &, P p) { return enrichedContact(c, p[0]); });
    // The path has no ":" part, so the list of parts is not used; the upload and the group are
    // named in the body.
    table.add("POST", "v3/contacts/upload", [](Context &c, const Call &call, P) { return importContacts(c, call); });
}

} // namespace orvanta::localservice::routes
