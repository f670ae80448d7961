// Answers POST v1/me/lists, PATCH and DELETE v1/me/lists/<id>,
// POST v1/me/accounts/<id>/list and POST v1/me/lists/<id>/google.
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

namespace {

// Manages the caller's lists, a JSON array under "lists" in the user object, and ties each list to
// a label id computed from its own id. Qt's JSON arrays are values, so a change edits a copy,
// inserts it back into the user object and then calls meUpdated. Create and patch run
// checkListFields before copyListFields, so a refused body writes nothing. Deleting a list also
// rewrites the threads that refer to it.
QString labelOfList(const QString &listId)
{
    return QStringLiteral("Label_") + listId;
}

// Computes the label of each list and compares, instead of taking the label apart, so the lookup
// follows labelOfList if its form changes. A list with id "ab" is found by "Label_ab". The account
// must exist but has no influence on the label; an unknown account gives 404, an unknown label
// 400.
Outcome listOfLabel(Context &context, const Call &call, const QString &accountId)
{
    if (accountIndex(*context.user, accountId) < 0)
        return failure(404, QStringLiteral("no such account"));
    const QString label = call.json.toObject().value(QLatin1String("googleLabelId")).toString();
    for (const QJsonValue &list : context.user->user.value(QLatin1String("lists")).toArray()) {
        if (labelOfList(list.toObject().value(QLatin1String("id")).toString()) == label)
            return answer(list);
    }
    return failure(400, QStringLiteral("no list for this label"));
}

// Looks the list up before answering because labelOfList would form a label for any id, including
// one that names no list.
Outcome labelOfListRoute(Context &context, const QString &listId)
{
    for (const QJsonValue &list : context.user->user.value(QLatin1String("lists")).toArray()) {
        if (list.toObject().value(QLatin1String("id")).toString() == listId)
            return answer(QJsonObject { { QStringLiteral("labelId"), labelOfList(listId) } });
    }
    return failure(404, QStringLiteral("no such list"));
}

// The limit is also written out in the refusal text of checkListFields; change both together.
constexpr qsizetype maxListNameLength = 200;

// A refusal the client shows: the service's own sentence under
// "description", and "error" as every other refusal has it.
Outcome listRefusal(const QString &text)
{
    Outcome outcome = failure(400, text);
    // The body is a JSON value, so the object has to be taken out, extended and put back; "error"
    // is already in it from failure().
    QJsonObject body = outcome.body.toObject();
    body.insert(QStringLiteral("description"), text);
    outcome.body = body;
    return outcome;
}

// The fields a client may set ("name", "color", "hide") checked; a refusal
// when one is wrong.
std::optional<Outcome> checkListFields(const QJsonObject &fields, bool creating)
{
    const QJsonValue name = fields.value(QLatin1String("name"));
    // On creation the name is checked even when the key is absent: it then reads as undefined,
    // fails isString() and is refused. A patch without a name passes.
    if (creating || fields.contains(QLatin1String("name"))) {
        if (!name.isString())
            return listRefusal(QStringLiteral("A list needs a name."));
        const QString text = name.toString();
        // Trimming serves this test only; the name is stored as sent, with any outer spaces.
        if (text.trimmed().isEmpty())
            return listRefusal(QStringLiteral("A list name cannot be empty."));
        // Characters as the user sees them, not UTF-16 units.
        if (text.toUcs4().size() > maxListNameLength)
            return listRefusal(QStringLiteral("A list name can have at most 200 characters."));
    }
    const QJsonValue color = fields.value(QLatin1String("color"));
    // Null is let through because copyListFields takes it as the request to clear the colour.
    if (fields.contains(QLatin1String("color")) && !color.isString() && !color.isNull())
        return listRefusal(QStringLiteral("A list colour is a text."));
    if (fields.contains(QLatin1String("hide")) && !fields.value(QLatin1String("hide")).isBool())
        return listRefusal(QStringLiteral("\"hide\" is true or false."));
    return std::nullopt;
}

// Copies only the three known keys, so a body cannot overwrite "id", "created" or "status". It
// expects fields that checkListFields has passed. An absent key leaves the list as it was, while a
// null "color" removes the stored colour.
void copyListFields(QJsonObject &list, const QJsonObject &fields)
{
    if (fields.contains(QLatin1String("name")))
        list.insert(QStringLiteral("name"), fields.value(QLatin1String("name")));
    if (fields.value(QLatin1String("color")).isString())
        list.insert(QStringLiteral("color"), fields.value(QLatin1String("color")));
    else if (fields.contains(QLatin1String("color")))
        list.remove(QStringLiteral("color"));
    if (fields.contains(QLatin1String("hide")))
        list.insert(QStringLiteral("hide"), fields.value(QLatin1String("hide")));
}

// Gives the position of the first list with this id, or -1. The position holds only for the array
// passed in, so callers must use it before they add or remove entries.
qsizetype listIndex(const QJsonArray &lists, const QString &id)
{
    for (qsizetype i = 0; i < lists.size(); ++i) {
        if (lists.at(i).toObject().value(QLatin1String("id")).toString() == id)
            return i;
    }
    return -1;
}

Outcome createList(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    const QJsonObject fields = call.json.toObject();
    if (std::optional<Outcome> refused = checkListFields(fields, true))
        return *refused;
    // One time is taken for both fields, so a new list has equal "created" and "updated".
    const QString now = nowText();
    QJsonObject list { { QStringLiteral("id"), LocalServiceState::newId() }, { QStringLiteral("hide"), false },
        { QStringLiteral("created"), now }, { QStringLiteral("updated"), now }, { QStringLiteral("status"), "ok" } };
    // Runs after the defaults are set, so "hide": true in the body replaces the false above.
    copyListFields(list, fields);
    QJsonArray lists = context.user->user.value(QLatin1String("lists")).toArray();
    lists.append(list);
    context.user->user.insert(QStringLiteral("lists"), lists);
    meUpdated(context);
    return answer(list);
}

// An unknown id gives 404 before the fields are looked at, and both checks come before the first
// write.
Outcome changeList(Context &context, const Call &call, const QString &id)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    QJsonArray lists = context.user->user.value(QLatin1String("lists")).toArray();
    const qsizetype index = listIndex(lists, id);
    if (index < 0)
        return failure(404, QStringLiteral("no such list"));
    const QJsonObject fields = call.json.toObject();
    if (std::optional<Outcome> refused = checkListFields(fields, false))
        return *refused;
    QJsonObject list = lists.at(index).toObject();
    copyListFields(list, fields);
    // Even an empty patch object gets this far: it renews "updated" and is announced like any
    // other change.
    list.insert(QStringLiteral("updated"), nowText());
    lists.replace(index, list);
    context.user->user.insert(QStringLiteral("lists"), lists);
    meUpdated(context);
    return answer(list);
}

// The list goes, and its threads to the archive, as the client's
// confirmation promises; lists below it are the client's own requests.
Outcome deleteList(Context &context, const QString &id)
{
    QJsonArray lists = context.user->user.value(QLatin1String("lists")).toArray();
    const qsizetype index = listIndex(lists, id);
    if (index < 0)
        return failure(404, QStringLiteral("no such list"));
    // Copied before the removal because the deleted list is the reply.
    const QJsonObject list = lists.at(index).toObject();
    lists.removeAt(index);
    context.user->user.insert(QStringLiteral("lists"), lists);
    // The thread is bound by reference, so the edits below reach the stored threads.
    for (auto &[threadId, thread] : context.user->threads) {
        if (thread.value(QLatin1String("list")).toString() != id)
            continue;
        thread.remove(QStringLiteral("list"));
        // Only a thread whose box is "list" moves to the archive; one in another box stays there
        // and merely loses its reference to the list.
        if (thread.value(QLatin1String("box")).toString() == QLatin1String("list"))
            thread.insert(QStringLiteral("box"), QStringLiteral("archive"));
        // Each changed thread gets a history record of its own, written after the edits so that it
        // carries the thread in its new state.
        context.history(QJsonObject { { QStringLiteral("object"), QStringLiteral("thread") },
            { QStringLiteral("updated"), QJsonArray { threadId } },
            { QStringLiteral("threads"), QJsonArray { thread } } });
    }
    meUpdated(context);
    return answer(list);
}

} // namespace

void registerListRoutes(RouteTable &table)
{
    using P = const QStringList &;
    table.add("POST", "v1/me/lists", [](Context &c, const Call &call, P) { return createList(c, call); });
    table.add("PATCH", "v1/me/lists/:", [](Context &c, const Call &call, P p) { return changeList(c, call, p[0]); });
    table.add("DELETE", "v1/me/lists/:", [](Context &c, const Call &, P p) { return deleteList(c, p[0]); });
    // Here p[0] is the account's id, so the label has to come in the body; in the other routes
    // with a ":" it is the list's id.
    table.add(
        "POST", "v1/me/accounts/:/list", [](Context &c, const Call &call, P p) { return listOfLabel(c, call, p[0]); });
    table.add("POST", "v1/me/lists/:/google", [](Context &c, const Call &, P p) { return labelOfListRoute(c, p[0]); });
}

} // namespace orvanta::localservice::routes
