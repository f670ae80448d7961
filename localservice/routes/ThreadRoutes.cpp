// Answers GET v2/threads, POST v2/threads/batch, GET/PATCH/DELETE v2/threads/<id>, POST v2/threads/<id>/repair.
#include "localservice/routes/RouteSupport.h"

#include "localservice/LocalServiceRoutes.h"

namespace orvanta::localservice::routes {

namespace {

// Runs test over the thread's "messages" in order and stops at the first hit. A thread without
// such an array gives false, because toArray() turns any other value into an empty array. An
// element that is no object reaches test as an empty object.
bool anyMessage(const QJsonObject &thread, const std::function<bool(const QJsonObject &)> &test)
{
    for (const QJsonValue &message : thread.value(QLatin1String("messages")).toArray()) {
        if (test(message.toObject()))
            return true;
    }
    return false;
}

// The address is matched as a part of the text in any letter case, so "ann" also finds "Joanne".
bool mentions(const QJsonObject &thread, const QString &address)
{
    return anyMessage(thread, [&](const QJsonObject &message) {
        if (message.value(QLatin1String("from")).toString().contains(address, Qt::CaseInsensitive))
            return true;
        // Unlike "from", which is read as one string, these fields are read as arrays. A missing
        // one reads as an empty array and is passed over.
        for (const char *field : { "to", "cc", "bcc" }) {
            for (const QJsonValue &to : message.value(QLatin1String(field)).toArray()) {
                if (to.toString().contains(address, Qt::CaseInsensitive))
                    return true;
            }
        }
        return false;
    });
}

// The whole text has to lie within one field, since it is not split into words: "may budget" does
// not find the subject "Budget for May".
bool matchesSearch(const QJsonObject &thread, const QString &text)
{
    if (thread.value(QLatin1String("subject")).toString().contains(text, Qt::CaseInsensitive))
        return true;
    return anyMessage(thread, [&](const QJsonObject &message) {
        return message.value(QLatin1String("snippet")).toString().contains(text, Qt::CaseInsensitive)
            || message.value(QLatin1String("from")).toString().contains(text, Qt::CaseInsensitive);
    });
}

// Every filter given must hold for a thread to be listed. Matches are gathered with their date,
// sorted newest first, and then either announced one by one or answered as a page.
Outcome listThreads(Context &context, const Call &call)
{
    const QString box = call.queryItem(QStringLiteral("box"));
    const QString account = call.queryItem(QStringLiteral("account"));
    const QString list = call.queryItem(QStringLiteral("list"));
    const bool starred = call.queryItem(QStringLiteral("starred")) == QLatin1String("true");
    const bool sent = call.queryItem(QStringLiteral("sent")) == QLatin1String("true");
    const QString waiting = call.queryItem(QStringLiteral("waiting[type]"));
    const QString email = call.queryItem(QStringLiteral("email"));
    const QString search = call.queryItem(QStringLiteral("q"));
    const bool realtime = call.queryItem(QStringLiteral("realtime")) == QLatin1String("true");
    // Stays empty when the query has no "from", which means no upper bound below. A date that
    // cannot be read is refused instead of ignored, as ignoring it would start the listing over at
    // the newest thread.
    std::optional<QDateTime> from;
    if (call.hasQueryItem(QStringLiteral("from"))) {
        from = wireDate(call.queryItem(QStringLiteral("from")));
        if (!from)
            return failure(400, QStringLiteral("\"from\" is not an ISO 8601 date"));
    }
    // "account", "list" and "waiting[type]" only narrow a listing, so "account" alone gets a 400
    // while "account" with "box" passes.
    if (box.isEmpty() && !starred && !sent && email.isEmpty() && search.isEmpty())
        return failure(400, QStringLiteral("a listing needs \"box\", \"starred\", \"sent\", \"email\" or \"q\""));

    // The date a page is ordered and continued by, as the client derives its "from".
    const QString dateKey = sent        ? QStringLiteral("lastSent")
        : (starred || !email.isEmpty()) ? QStringLiteral("internal")
                                        : QStringLiteral("sort");
    std::vector<std::pair<QDateTime, QJsonObject>> found;
    for (const auto &[id, thread] : context.user->threads) {
        if (!account.isEmpty() && thread.value(QLatin1String("account")).toString() != account)
            continue;
        if (!box.isEmpty() && thread.value(QLatin1String("box")).toString() != box)
            continue;
        if (!list.isEmpty() && thread.value(QLatin1String("list")).toString() != list)
            continue;
        // One starred message is enough to list the whole thread.
        if (starred
            && !anyMessage(thread, [](const QJsonObject &m) { return m.value(QLatin1String("starred")).toBool(); }))
            continue;
        if (sent && !thread.contains(QLatin1String("lastSent")))
            continue;
        // The thread must have a "waiting" object that is not empty. If that object names a type,
        // it must be the one asked for; without a "type" it matches any.
        if (!waiting.isEmpty()) {
            const QJsonObject wait = thread.value(QLatin1String("waiting")).toObject();
            if (wait.isEmpty()
                || (wait.contains(QLatin1String("type")) && wait.value(QLatin1String("type")).toString() != waiting))
                continue;
        }
        if (!email.isEmpty() && !mentions(thread, email))
            continue;
        // A text search leaves out threads in the spam box, even when "box" asks for spam.
        if (!search.isEmpty()
            && (thread.value(QLatin1String("box")).toString() == QLatin1String("spam")
                || !matchesSearch(thread, search)))
            continue;
        // A thread with no readable date under dateKey is not listed, as it could not be placed in
        // the order. The bound is exclusive: with threads at 10:00, 09:00 and 08:00, a "from" of
        // 09:00 leaves only the one at 08:00, so the thread a page ended with is not repeated.
        // When "sent" and "starred" are both asked for, "lastSent" is the date used.
        const std::optional<QDateTime> date = wireDate(thread.value(dateKey));
        if (!date || (from && *date >= *from))
            continue;
        found.emplace_back(*date, thread);
    }
    // Being stable, the sort keeps threads of equal date in the order the loop met them, so they
    // do not swap places between two equal calls.
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });

    // Every match is announced here, without going through firstPage. The tag is new for each call
    // and is what ties the frames to the answer, so two searches running side by side can be told
    // apart.
    if (realtime) {
        // The answers come as realtime frames under a tag.
        const QString tag = LocalServiceState::newId();
        for (const auto &[date, thread] : found)
            context.announce(QStringLiteral("SearchResult"),
                QJsonObject { { QStringLiteral("tag"), tag }, { QStringLiteral("thread"), thread } });
        return answer(QJsonObject { { QStringLiteral("tag"), tag } });
    }
    return answer(firstPage(found, LocalServiceRoutes::threadPage));
}

Outcome getThread(Context &context, const QString &id)
{
    const auto thread = context.user->threads.find(id);
    if (thread == context.user->threads.end())
        return failure(404, QStringLiteral("no such thread"));
    return answer(thread->second);
}

// Threads come back in the order asked. Unknown ids are skipped and an id given twice is answered
// twice, so positions in the answer need not line up with those in "ids". A call without a JSON
// object has no "ids" and gets the 400.
Outcome threadsById(Context &context, const Call &call)
{
    const QJsonValue ids = call.json.toObject().value(QLatin1String("ids"));
    if (!ids.isArray())
        return failure(400, QStringLiteral("\"ids\" must be an array of thread ids"));
    QJsonArray threads;
    for (const QJsonValue &id : ids.toArray()) {
        // One id that is not a string fails the whole batch, even when threads before it were
        // already found.
        if (!id.isString())
            return failure(400, QStringLiteral("\"ids\" must be an array of thread ids"));
        const auto thread = context.user->threads.find(id.toString());
        if (thread != context.user->threads.end())
            threads.append(thread->second);
    }
    return answer(threads);
}

// The thread changes of the commit queue: "box", "when" ("" or null clears
// the date), "list" ("" takes the thread out of its list), "read", and per
// message "read" and "starred".
std::optional<QString> applyThreadChange(QJsonObject &thread, const QJsonObject &change)
{
    // An absent key reads as undefined, which is neither null nor "", so "when" is tested with
    // contains() before this is asked. Otherwise leaving the key out and clearing the date could
    // be confused.
    const auto clearsDate = [](const QJsonValue &when) { return when.isNull() || when == QJsonValue(QString()); };
    static const QStringList boxes = { QStringLiteral("inbox"), QStringLiteral("archive"), QStringLiteral("list"),
        QStringLiteral("later"), QStringLiteral("trash"), QStringLiteral("spam") };
    // All checks come before the first insert, so a change that is refused leaves the thread as it
    // was. A "box" that is no string reads as "" and is refused too.
    if (change.contains(QLatin1String("box"))) {
        const QString box = change.value(QLatin1String("box")).toString();
        if (!boxes.contains(box))
            return QStringLiteral("\"box\" is not a box");
    }
    if (change.contains(QLatin1String("when")) && !clearsDate(change.value(QLatin1String("when")))
        && !wireDate(change.value(QLatin1String("when"))))
        return QStringLiteral("\"when\" is not an ISO 8601 date");
    if (change.contains(QLatin1String("messages")) && !change.value(QLatin1String("messages")).isArray())
        return QStringLiteral("\"messages\" must be an array");

    if (change.contains(QLatin1String("box")))
        thread.insert(QStringLiteral("box"), change.value(QLatin1String("box")));
    // Clearing removes the key instead of storing null or "", so a thread without a date has no
    // "when" at all.
    if (change.contains(QLatin1String("when"))) {
        if (clearsDate(change.value(QLatin1String("when"))))
            thread.remove(QStringLiteral("when"));
        else
            thread.insert(QStringLiteral("when"), change.value(QLatin1String("when")));
    }
    // Null or any other value that is no string reads as "" here, and so also takes the thread out
    // of its list.
    if (change.contains(QLatin1String("list"))) {
        const QString list = change.value(QLatin1String("list")).toString();
        if (list.isEmpty())
            thread.remove(QStringLiteral("list"));
        else
            thread.insert(QStringLiteral("list"), list);
    }
    // Qt's JSON getters return copies. Each edited message therefore has to go back into the
    // array, and the array back into the thread, or the changes would be lost.
    QJsonArray messages = thread.value(QLatin1String("messages")).toArray();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QJsonObject message = messages.at(i).toObject();
        // A "read" on the thread itself counts for all messages, but only when the change has no
        // "messages". {"read": true} marks every message, while {"read": true, "messages": [{"id":
        // "m1", "read": false}]} touches m1 alone.
        if (change.value(QLatin1String("read")).isBool() && !change.contains(QLatin1String("messages")))
            message.insert(QStringLiteral("read"), change.value(QLatin1String("read")));
        // Patches find their message by id. One that names an unknown id has no effect, and of two
        // for the same message the later wins.
        for (const QJsonValue &value : change.value(QLatin1String("messages")).toArray()) {
            const QJsonObject patch = value.toObject();
            if (patch.value(QLatin1String("id")).toString() != message.value(QLatin1String("id")).toString())
                continue;
            // Only these two flags are taken from a patch, and a value that is not a boolean is
            // ignored without an error.
            for (const char *flag : { "read", "starred" }) {
                if (patch.value(QLatin1String(flag)).isBool())
                    message.insert(QLatin1String(flag), patch.value(QLatin1String(flag)));
            }
        }
        messages.replace(i, message);
    }
    thread.insert(QStringLiteral("messages"), messages);
    // Set by every change that passes the checks, even an empty object.
    thread.insert(QStringLiteral("status"), QStringLiteral("resolved"));
    return std::nullopt;
}

// Edits a copy and stores it only once applyThreadChange has accepted the change. A refused change
// thus alters nothing and leaves no history entry.
Outcome changeThread(Context &context, const Call &call, const QString &id)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    const auto found = context.user->threads.find(id);
    if (found == context.user->threads.end())
        return failure(404, QStringLiteral("no such thread"));
    QJsonObject thread = found->second;
    if (const std::optional<QString> error = applyThreadChange(thread, call.json.toObject()))
        return failure(400, *error);
    found->second = thread;
    // Recorded after the store, with the thread as it now stands, so the entry and the answer
    // agree.
    context.history(QJsonObject { { QStringLiteral("object"), QStringLiteral("thread") },
        { QStringLiteral("updated"), QJsonArray { id } }, { QStringLiteral("threads"), QJsonArray { thread } } });
    return answer(thread);
}

// erase() returns how many entries went. Deleting the same thread twice therefore gives a 404 the
// second time, and no second history entry.
Outcome deleteThread(Context &context, const QString &id)
{
    if (context.user->threads.erase(id) == 0)
        return failure(404, QStringLiteral("no such thread"));
    context.history(QJsonObject {
        { QStringLiteral("object"), QStringLiteral("thread") }, { QStringLiteral("deleted"), QJsonArray { id } } });
    return answer(QJsonObject());
}

} // namespace

// Each ":" in a path gives one entry of the list handed to the handler, so p[0] is the thread id.
void registerThreadRoutes(RouteTable &table)
{
    using P = const QStringList &;
    table.add("GET", "v2/threads", [](Context &c, const Call &call, P) { return listThreads(c, call); });
    table.add("POST", "v2/threads/batch", [](Context &c, const Call &call, P) { return threadsById(c, call); });
    table.add("GET", "v2/threads/:", [](Context &c, const Call &, P p) { return getThread(c, p[0]); });
    table.add("PATCH", "v2/threads/:", [](Context &c, const Call &call, P p) { return changeThread(c, call, p[0]); });
    table.add("DELETE", "v2/threads/:", [](Context &c, const Call &, P p) { return deleteThread(c, p[0]); });
    // Without a body, or with a JSON null, a repair changes nothing and answers the thread as
    // kept. With one it is the same as a PATCH, history entry included.
    table.add("POST", "v2/threads/:/repair", [](Context &c, const Call &call, P p) {
        if (call.json.isUndefined() || call.json.isNull())
            return getThread(c, p[0]);
        return changeThread(c, call, p[0]);
    });
}

} // namespace orvanta::localservice::routes
