#include "localservice/LocalServiceRoutes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <tuple>

namespace orvanta::localservice {

namespace {

using loopback::HttpReply;
using loopback::HttpRequest;

const QString servicePrefix = QStringLiteral("/service/");
const QString stagingServicePrefix = QStringLiteral("/staging-service/");
const QString accountWebPrefix = QStringLiteral("/account-web/");

// A short page of the local service's own in place of the real one.
QByteArray legalPage(const QString &title)
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head><body>"
                          "<h1>%1</h1><p>This is the local Orvanta service for trying the program on this computer. "
                          "It keeps everything in memory and forgets it when it stops; nothing leaves the "
                          "computer.</p></body></html>")
        .arg(title)
        .toUtf8();
}

// One request, its path split into segments decoded once.
struct Call {
    QByteArray method;
    QStringList segments;
    QList<QPair<QString, QString>> query;
    QJsonValue json = QJsonValue(QJsonValue::Undefined);
    QByteArray body;
    QByteArray host;
    QString token;

    QString queryItem(const QString &name) const
    {
        for (const auto &[key, value] : query) {
            if (key == name)
                return value;
        }
        return {};
    }
    bool hasQueryItem(const QString &name) const
    {
        return std::any_of(query.begin(), query.end(), [&](const auto &item) { return item.first == name; });
    }
};

struct Outcome {
    int status = 200;
    QJsonValue body = QJsonObject();
    QByteArray raw; // sent as is when rawType is set
    QByteArray rawType;
};

struct Frame {
    QString userId;
    QByteArray frame;
};

// What a handler works on: the state (locked), the caller and what to
// announce once the lock is gone.
struct Context {
    LocalServiceState &state;
    UserRecords *user = nullptr;
    std::vector<Frame> frames;

    void announce(const QString &name, const QJsonObject &data = {})
    {
        frames.push_back({ user->id, realtimeFrame(name, data) });
    }
    // Appends a history record for the caller and announces it.
    void history(QJsonObject record)
    {
        const qint64 id = state.appendHistory(user->id, std::move(record));
        announce(QStringLiteral("HistoryUpdated"), QJsonObject { { QStringLiteral("id"), QString::number(id) } });
    }
};

Outcome failure(int status, const QString &text)
{
    return { status, QJsonObject { { QStringLiteral("error"), text } }, {}, {} };
}

Outcome answer(const QJsonValue &body)
{
    return { 200, body, {}, {} };
}

const QString badBody = QStringLiteral("the body must be a JSON object");

QJsonArray values(const std::map<QString, QJsonObject> &records)
{
    QJsonArray array;
    for (const auto &[id, record] : records)
        array.append(record);
    return array;
}

// Keys of patch written over record; nested objects are replaced whole.
void merge(QJsonObject &record, const QJsonObject &patch, std::initializer_list<QLatin1StringView> kept = {})
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (std::any_of(kept.begin(), kept.end(), [&](QLatin1StringView key) { return it.key() == key; }))
            continue;
        record.insert(it.key(), it.value());
    }
}

std::optional<QDateTime> wireDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QString wireText(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString nowText()
{
    return wireText(QDateTime::currentDateTimeUtc());
}

// ---- threads ----

bool anyMessage(const QJsonObject &thread, const std::function<bool(const QJsonObject &)> &test)
{
    for (const QJsonValue &message : thread.value(QLatin1String("messages")).toArray()) {
        if (test(message.toObject()))
            return true;
    }
    return false;
}

bool mentions(const QJsonObject &thread, const QString &address)
{
    return anyMessage(thread, [&](const QJsonObject &message) {
        if (message.value(QLatin1String("from")).toString().contains(address, Qt::CaseInsensitive))
            return true;
        for (const char *field : { "to", "cc", "bcc" }) {
            for (const QJsonValue &to : message.value(QLatin1String(field)).toArray()) {
                if (to.toString().contains(address, Qt::CaseInsensitive))
                    return true;
            }
        }
        return false;
    });
}

bool matchesSearch(const QJsonObject &thread, const QString &text)
{
    if (thread.value(QLatin1String("subject")).toString().contains(text, Qt::CaseInsensitive))
        return true;
    return anyMessage(thread, [&](const QJsonObject &message) {
        return message.value(QLatin1String("snippet")).toString().contains(text, Qt::CaseInsensitive)
            || message.value(QLatin1String("from")).toString().contains(text, Qt::CaseInsensitive);
    });
}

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
    std::optional<QDateTime> from;
    if (call.hasQueryItem(QStringLiteral("from"))) {
        from = wireDate(call.queryItem(QStringLiteral("from")));
        if (!from)
            return failure(400, QStringLiteral("\"from\" is not an ISO 8601 date"));
    }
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
        if (starred
            && !anyMessage(thread, [](const QJsonObject &m) { return m.value(QLatin1String("starred")).toBool(); }))
            continue;
        if (sent && !thread.contains(QLatin1String("lastSent")))
            continue;
        if (!waiting.isEmpty()) {
            const QJsonObject wait = thread.value(QLatin1String("waiting")).toObject();
            if (wait.isEmpty()
                || (wait.contains(QLatin1String("type")) && wait.value(QLatin1String("type")).toString() != waiting))
                continue;
        }
        if (!email.isEmpty() && !mentions(thread, email))
            continue;
        if (!search.isEmpty()
            && (thread.value(QLatin1String("box")).toString() == QLatin1String("spam")
                || !matchesSearch(thread, search)))
            continue;
        const std::optional<QDateTime> date = wireDate(thread.value(dateKey));
        if (!date || (from && *date >= *from))
            continue;
        found.emplace_back(*date, thread);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });

    if (realtime) {
        // The answers come as realtime frames under a tag.
        const QString tag = LocalServiceState::newId();
        for (const auto &[date, thread] : found)
            context.announce(QStringLiteral("SearchResult"),
                QJsonObject { { QStringLiteral("tag"), tag }, { QStringLiteral("thread"), thread } });
        return answer(QJsonObject { { QStringLiteral("tag"), tag } });
    }
    QJsonArray page;
    for (const auto &[date, thread] : found) {
        if (page.size() == LocalServiceRoutes::threadPage)
            break;
        page.append(thread);
    }
    return answer(page);
}

Outcome getThread(Context &context, const QString &id)
{
    const auto thread = context.user->threads.find(id);
    if (thread == context.user->threads.end())
        return failure(404, QStringLiteral("no such thread"));
    return answer(thread->second);
}

Outcome threadsById(Context &context, const Call &call)
{
    const QJsonValue ids = call.json.toObject().value(QLatin1String("ids"));
    if (!ids.isArray())
        return failure(400, QStringLiteral("\"ids\" must be an array of thread ids"));
    QJsonArray threads;
    for (const QJsonValue &id : ids.toArray()) {
        if (!id.isString())
            return failure(400, QStringLiteral("\"ids\" must be an array of thread ids"));
        const auto thread = context.user->threads.find(id.toString());
        if (thread != context.user->threads.end())
            threads.append(thread->second);
    }
    return answer(threads);
}

// The links of one thread's messages ("type" and "thread" must be given).
Outcome listShares(Context &context, const Call &call)
{
    const QString type = call.queryItem(QStringLiteral("type"));
    const QString thread = call.queryItem(QStringLiteral("thread"));
    if (type.isEmpty() || thread.isEmpty())
        return failure(400, QStringLiteral("\"type\" and \"thread\" are required"));
    QJsonArray links;
    for (const auto &[id, share] : context.user->shares) {
        if (share.value(QLatin1String("type")) == type && share.value(QLatin1String("thread")) == thread)
            links.append(share);
    }
    return answer(links);
}

// A new public link to the message the body describes; the address is under
// the share base, which nothing here serves.
Outcome createShare(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    const QJsonObject body = call.json.toObject();
    for (const char *key : { "type", "thread", "message", "account" }) {
        if (!body.value(QLatin1String(key)).isString())
            return failure(400, QStringLiteral("\"%1\" must be a string").arg(QLatin1String(key)));
    }
    const QString id = LocalServiceState::newId();
    QJsonObject share = body;
    share.insert(QStringLiteral("id"), id);
    share.insert(QStringLiteral("link"), QStringLiteral("https://share.orvanta.invalid/") + id);
    share.insert(QStringLiteral("created"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    context.user->shares[id] = share;
    return answer(share);
}

// The thread changes of the commit queue: "box", "when", "list" ("" takes
// the thread out of its list), "read", and per message "read" and "starred".
std::optional<QString> applyThreadChange(QJsonObject &thread, const QJsonObject &change)
{
    static const QStringList boxes = { QStringLiteral("inbox"), QStringLiteral("archive"), QStringLiteral("list"),
        QStringLiteral("later"), QStringLiteral("trash"), QStringLiteral("spam") };
    if (change.contains(QLatin1String("box"))) {
        const QString box = change.value(QLatin1String("box")).toString();
        if (!boxes.contains(box))
            return QStringLiteral("\"box\" is not a box");
    }
    if (change.contains(QLatin1String("when")) && !change.value(QLatin1String("when")).isNull()
        && !wireDate(change.value(QLatin1String("when"))))
        return QStringLiteral("\"when\" is not an ISO 8601 date");
    if (change.contains(QLatin1String("messages")) && !change.value(QLatin1String("messages")).isArray())
        return QStringLiteral("\"messages\" must be an array");

    if (change.contains(QLatin1String("box")))
        thread.insert(QStringLiteral("box"), change.value(QLatin1String("box")));
    if (change.contains(QLatin1String("when"))) {
        if (change.value(QLatin1String("when")).isNull())
            thread.remove(QStringLiteral("when"));
        else
            thread.insert(QStringLiteral("when"), change.value(QLatin1String("when")));
    }
    if (change.contains(QLatin1String("list"))) {
        const QString list = change.value(QLatin1String("list")).toString();
        if (list.isEmpty())
            thread.remove(QStringLiteral("list"));
        else
            thread.insert(QStringLiteral("list"), list);
    }
    QJsonArray messages = thread.value(QLatin1String("messages")).toArray();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QJsonObject message = messages.at(i).toObject();
        if (change.value(QLatin1String("read")).isBool() && !change.contains(QLatin1String("messages")))
            message.insert(QStringLiteral("read"), change.value(QLatin1String("read")));
        for (const QJsonValue &value : change.value(QLatin1String("messages")).toArray()) {
            const QJsonObject patch = value.toObject();
            if (patch.value(QLatin1String("id")).toString() != message.value(QLatin1String("id")).toString())
                continue;
            for (const char *flag : { "read", "starred" }) {
                if (patch.value(QLatin1String(flag)).isBool())
                    message.insert(QLatin1String(flag), patch.value(QLatin1String(flag)));
            }
        }
        messages.replace(i, message);
    }
    thread.insert(QStringLiteral("messages"), messages);
    thread.insert(QStringLiteral("status"), QStringLiteral("resolved"));
    return std::nullopt;
}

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
    context.history(QJsonObject { { QStringLiteral("object"), QStringLiteral("thread") },
        { QStringLiteral("updated"), QJsonArray { id } }, { QStringLiteral("threads"), QJsonArray { thread } } });
    return answer(thread);
}

Outcome deleteThread(Context &context, const QString &id)
{
    if (context.user->threads.erase(id) == 0)
        return failure(404, QStringLiteral("no such thread"));
    context.history(QJsonObject {
        { QStringLiteral("object"), QStringLiteral("thread") }, { QStringLiteral("deleted"), QJsonArray { id } } });
    return answer(QJsonObject());
}

// ---- history ----

Outcome historyPage(Context &context, const Call &call)
{
    const auto &history = context.state.history;
    auto mine = [&](const HistoryEntry &entry) { return entry.userId == context.user->id; };
    QJsonArray page;
    if (!call.hasQueryItem(QStringLiteral("to"))) {
        // The newest record is where the client starts.
        const auto newest = std::find_if(history.rbegin(), history.rend(), mine);
        if (newest != history.rend())
            page.append(newest->record);
        return answer(page);
    }
    bool ok = false;
    const qint64 to = call.queryItem(QStringLiteral("to")).toLongLong(&ok);
    if (!ok)
        return failure(400, QStringLiteral("\"to\" is not a history id"));
    if (to < context.state.firstHistoryId())
        return failure(400, QStringLiteral("the history position is older than this service's history"));
    // The oldest records above the position, newest first.
    std::vector<const HistoryEntry *> above;
    for (const HistoryEntry &entry : history) {
        if (entry.id > to && mine(entry)) {
            above.push_back(&entry);
            if (int(above.size()) == LocalServiceRoutes::historyPage)
                break;
        }
    }
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        page.append((*it)->record);
    return answer(page);
}

// ---- records paged by date (drafts, templates) ----

struct RecordKind {
    std::map<QString, QJsonObject> UserRecords::*records;
    const char *historyObject;
    const char *frame;
    const char *fullCopies; // the history record's list of full copies, or null
};

const RecordKind draftKind { &UserRecords::drafts, "draft", "DraftUpdated", nullptr };
const RecordKind templateKind { &UserRecords::templates, "template", "TemplateUpdated", nullptr };
const RecordKind contactKind { &UserRecords::contacts, "contact", "ContactUpdated", "contacts" };
const RecordKind groupKind { &UserRecords::contactGroups, "contactGroup", "ContactUpdated", "contactGroups" };
const RecordKind noteKind { &UserRecords::contactNotes, "contactNote", "ContactUpdated", "contactNotes" };

Outcome listByDate(Context &context, const Call &call, const RecordKind &kind)
{
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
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
        if (team ? recordTeam != *team : recordTeam.isString())
            continue;
        const QDateTime updated = wireDate(record.value(QLatin1String("updated"))).value_or(QDateTime());
        if ((from && updated > *from) || (to && updated <= *to))
            continue;
        found.emplace_back(updated, record);
    }
    std::stable_sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QJsonArray page;
    for (const auto &[date, record] : found) {
        if (page.size() == LocalServiceRoutes::recordPage)
            break;
        page.append(record);
    }
    return answer(page);
}

// Records paged by id: those after "from", in id order.
Outcome listById(Context &context, const Call &call, const RecordKind &kind)
{
    const QString from = call.queryItem(QStringLiteral("from"));
    QJsonArray page;
    const auto &records = context.user->*kind.records;
    for (auto it = from.isEmpty() ? records.begin() : records.upper_bound(from); it != records.end(); ++it) {
        if (page.size() == LocalServiceRoutes::recordPage)
            break;
        page.append(it->second);
    }
    return answer(page);
}

void recordChanged(Context &context, const RecordKind &kind, const QString &id, const QJsonObject *copy, bool created)
{
    QJsonObject record { { QStringLiteral("object"), QLatin1String(kind.historyObject) } };
    record.insert(copy ? (created ? QStringLiteral("new") : QStringLiteral("updated")) : QStringLiteral("deleted"),
        QJsonArray { id });
    if (copy && kind.fullCopies)
        record.insert(QLatin1String(kind.fullCopies), QJsonArray { *copy });
    const qint64 historyId = context.state.appendHistory(context.user->id, record);
    context.announce(
        QStringLiteral("HistoryUpdated"), QJsonObject { { QStringLiteral("id"), QString::number(historyId) } });
    context.announce(QLatin1String(kind.frame));
}

Outcome createRecord(Context &context, const Call &call, const RecordKind &kind)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    QJsonObject record = call.json.toObject();
    QString id = record.value(QLatin1String("id")).toString();
    if (id.isEmpty())
        id = LocalServiceState::newId();
    auto &records = context.user->*kind.records;
    if (records.count(id))
        return failure(400, QStringLiteral("a record with this id exists"));
    record.insert(QStringLiteral("id"), id);
    record.insert(QStringLiteral("updated"), nowText());
    if (!record.contains(QLatin1String("created")))
        record.insert(QStringLiteral("created"), record.value(QLatin1String("updated")));
    records[id] = record;
    recordChanged(context, kind, id, &record, true);
    return answer(record);
}

Outcome getRecord(Context &context, const RecordKind &kind, const QString &id)
{
    const auto &records = context.user->*kind.records;
    const auto found = records.find(id);
    if (found == records.end())
        return failure(404, QStringLiteral("no such record"));
    return answer(found->second);
}

Outcome patchRecord(Context &context, const Call &call, const RecordKind &kind, const QString &id)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    auto &records = context.user->*kind.records;
    const auto found = records.find(id);
    if (found == records.end())
        return failure(404, QStringLiteral("no such record"));
    merge(found->second, call.json.toObject(), { QLatin1StringView("id") });
    found->second.insert(QStringLiteral("updated"), nowText());
    recordChanged(context, kind, id, &found->second, false);
    return answer(found->second);
}

Outcome deleteRecord(Context &context, const RecordKind &kind, const QString &id)
{
    auto &records = context.user->*kind.records;
    if (records.erase(id) == 0)
        return failure(404, QStringLiteral("no such record"));
    recordChanged(context, kind, id, nullptr, false);
    return answer(QJsonObject());
}

Outcome shareTemplate(Context &context, const Call &call, const QString &id)
{
    const QJsonValue team = call.json.toObject().value(QLatin1String("team"));
    if (!team.isString() || team.toString().isEmpty())
        return failure(400, QStringLiteral("sharing needs \"team\", a text"));
    auto &templates = context.user->templates;
    const auto found = templates.find(id);
    if (found == templates.end())
        return failure(404, QStringLiteral("no such template"));
    found->second.insert(QStringLiteral("team"), team);
    found->second.insert(QStringLiteral("updated"), nowText());
    recordChanged(context, templateKind, id, &found->second, false);
    return answer(found->second);
}

Outcome removeTemplateAttachment(Context &context, const QString &id, const QString &attachmentId)
{
    auto &templates = context.user->templates;
    const auto found = templates.find(id);
    if (found == templates.end())
        return failure(404, QStringLiteral("no such template"));
    QJsonArray kept;
    const QJsonArray attachments = found->second.value(QLatin1String("attachments")).toArray();
    for (const QJsonValue &attachment : attachments) {
        if (attachment.toObject().value(QLatin1String("id")) != attachmentId)
            kept.append(attachment);
    }
    if (kept.size() == attachments.size())
        return failure(404, QStringLiteral("no such attachment"));
    found->second.insert(QStringLiteral("attachments"), kept);
    found->second.insert(QStringLiteral("updated"), nowText());
    recordChanged(context, templateKind, id, &found->second, false);
    return answer(QJsonObject());
}

// The buttons the editors put on link-preview cards; a transparent pixel
// stands in for the service's pictures.
Outcome linkPreviewImage(const QString &name)
{
    if (name != QLatin1String("close@3x.png") && name != QLatin1String("link@3x.png"))
        return failure(404, QStringLiteral("no such image"));
    static const QByteArray pixel = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");
    return { 200, {}, pixel, "image/png" };
}

Outcome cancelSend(Context &context, const QString &id)
{
    auto &drafts = context.user->drafts;
    const auto found = drafts.find(id);
    if (found == drafts.end())
        return failure(404, QStringLiteral("no such draft"));
    for (const char *key : { "send", "sendAt", "scheduled" })
        found->second.remove(QLatin1String(key));
    found->second.insert(QStringLiteral("updated"), nowText());
    recordChanged(context, draftKind, id, &found->second, false);
    return answer(found->second);
}

// ---- the user ----

QJsonObject userResource(const UserRecords &records)
{
    QJsonObject user = records.user;
    user.insert(QStringLiteral("devices"), values(records.devices));
    return user;
}

QJsonArray accounts(const UserRecords &records)
{
    return records.user.value(QLatin1String("accounts")).toArray();
}

// The index of the caller's account with that id, or -1.
qsizetype accountIndex(const UserRecords &records, const QString &id)
{
    const QJsonArray all = accounts(records);
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.at(i).toObject().value(QLatin1String("id")).toString() == id)
            return i;
    }
    return -1;
}

void meUpdated(Context &context)
{
    context.announce(QStringLiteral("MeUpdated"));
}

Outcome signIn(Context &context, const Call &call)
{
    const QJsonObject body = call.json.toObject();
    if (!body.value(QLatin1String("email")).isString() || !body.value(QLatin1String("password")).isString())
        return failure(400, QStringLiteral("sign-in needs \"email\" and \"password\""));
    UserRecords *user = context.state.userByEmail(body.value(QLatin1String("email")).toString());
    if (!user || user->password != body.value(QLatin1String("password")).toString())
        return failure(401, QStringLiteral("wrong e-mail address or password"));
    const QString token = LocalServiceState::newToken();
    context.state.sessions[token] = user->id;
    return answer(QJsonObject { { QStringLiteral("token"), token } });
}

Outcome signUp(Context &context, const Call &call)
{
    const QJsonObject body = call.json.toObject();
    const QString email = body.value(QLatin1String("email")).toString();
    const QString password = body.value(QLatin1String("password")).toString();
    if (email.isEmpty() || !email.contains(u'@') || password.isEmpty())
        return failure(400, QStringLiteral("sign-up needs an \"email\" address and a \"password\""));
    if (context.state.userByEmail(email))
        return failure(400, QStringLiteral("this e-mail address already has an account"));
    UserRecords records;
    records.id = LocalServiceState::newId();
    records.password = password;
    records.user = QJsonObject { { QStringLiteral("id"), records.id }, { QStringLiteral("email"), email },
        { QStringLiteral("accounts"), QJsonArray() }, { QStringLiteral("lists"), QJsonArray() },
        { QStringLiteral("updated"), nowText() } };
    for (const char *key : { "firstName", "lastName" }) {
        if (body.value(QLatin1String(key)).isString())
            records.user.insert(QLatin1String(key), body.value(QLatin1String(key)));
    }
    const QJsonObject user = records.user;
    context.state.users.emplace(records.id, std::move(records));
    return answer(user);
}

Outcome patchMe(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    QJsonObject patch = call.json.toObject();
    if (patch.contains(QLatin1String("email"))) {
        const QString email = patch.value(QLatin1String("email")).toString();
        if (!email.contains(u'@'))
            return failure(400, QStringLiteral("\"email\" is not an e-mail address"));
        const UserRecords *other = context.state.userByEmail(email);
        if (other && other != context.user)
            return failure(400, QStringLiteral("this e-mail address already has an account"));
    }
    if (patch.value(QLatin1String("password")).isString()
        && !patch.value(QLatin1String("password")).toString().isEmpty())
        context.user->password = patch.value(QLatin1String("password")).toString();
    merge(context.user->user, patch,
        { QLatin1StringView("id"), QLatin1StringView("password"), QLatin1StringView("devices"),
            QLatin1StringView("accounts") });
    context.user->user.insert(QStringLiteral("updated"), nowText());
    meUpdated(context);
    return answer(userResource(*context.user));
}

Outcome addDevice(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    QJsonObject device = call.json.toObject();
    const QString id = LocalServiceState::newId();
    device.insert(QStringLiteral("id"), id);
    device.insert(QStringLiteral("created"), nowText());
    device.insert(QStringLiteral("updated"), nowText());
    context.user->devices[id] = device;
    meUpdated(context);
    return answer(device);
}

Outcome patchDevice(Context &context, const Call &call, const QString &id)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    const auto found = context.user->devices.find(id);
    if (found == context.user->devices.end())
        return failure(404, QStringLiteral("no such device"));
    merge(found->second, call.json.toObject(), { QLatin1StringView("id") });
    found->second.insert(QStringLiteral("updated"), nowText());
    meUpdated(context);
    return answer(found->second);
}

Outcome deleteDevice(Context &context, const QString &id)
{
    if (context.user->devices.erase(id) == 0)
        return failure(404, QStringLiteral("no such device"));
    meUpdated(context);
    return answer(QJsonObject());
}

Outcome deviceConfig(Context &context, const QString &id)
{
    if (!context.user->devices.count(id))
        return failure(404, QStringLiteral("no such device"));
    return answer(QJsonObject { { QStringLiteral("id"), QStringLiteral("serverConfig") },
        { QStringLiteral("googleBatchFetchSize"), 20 }, { QStringLiteral("microsoftBatchFetchSize"), 20 },
        { QStringLiteral("microsoftFetchDelay"), 0 }, { QStringLiteral("microsoftMessageLimit"), 100 } });
}

Outcome patchOnboarding(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    merge(context.user->onboarding, call.json.toObject());
    return answer(context.user->onboarding);
}

Outcome createAccount(Context &context, const Call &call)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    QJsonObject account = call.json.toObject();
    const QString email = account.value(QLatin1String("email")).toString();
    if (!email.contains(u'@'))
        return failure(400, QStringLiteral("an account needs an \"email\" address"));
    // The password reaches the mail server, never the user resource.
    account.remove(QStringLiteral("password"));
    QJsonObject imap = account.value(QLatin1String("imap")).toObject();
    if (imap.contains(QLatin1String("password"))) {
        imap.remove(QStringLiteral("password"));
        account.insert(QStringLiteral("imap"), imap);
    }
    const QString id = LocalServiceState::newId();
    account.insert(QStringLiteral("id"), id);
    if (!account.contains(QLatin1String("type")))
        account.insert(QStringLiteral("type"), QStringLiteral("imap"));
    account.insert(QStringLiteral("created"), nowText());
    account.insert(QStringLiteral("updated"), nowText());
    QJsonArray all = accounts(*context.user);
    all.append(account);
    context.user->user.insert(QStringLiteral("accounts"), all);
    meUpdated(context);
    return answer(account);
}

Outcome patchAccount(Context &context, const Call &call, const QString &id)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    const qsizetype index = accountIndex(*context.user, id);
    if (index < 0)
        return failure(404, QStringLiteral("no such account"));
    QJsonArray all = accounts(*context.user);
    QJsonObject account = all.at(index).toObject();
    merge(account, call.json.toObject(), { QLatin1StringView("id"), QLatin1StringView("password") });
    account.insert(QStringLiteral("updated"), nowText());
    all.replace(index, account);
    context.user->user.insert(QStringLiteral("accounts"), all);
    meUpdated(context);
    return answer(account);
}

Outcome deleteAccount(Context &context, const QString &id)
{
    const qsizetype index = accountIndex(*context.user, id);
    if (index < 0)
        return failure(404, QStringLiteral("no such account"));
    QJsonArray all = accounts(*context.user);
    all.removeAt(index);
    context.user->user.insert(QStringLiteral("accounts"), all);
    meUpdated(context);
    return answer(QJsonObject());
}

Outcome accountToken(Context &context, const QString &id)
{
    if (accountIndex(*context.user, id) < 0)
        return failure(404, QStringLiteral("no such account"));
    const QString token = LocalServiceState::newToken();
    context.state.providerTokens[token] = id;
    return answer(QJsonObject { { QStringLiteral("token"), token }, { QStringLiteral("ttl"), 3600 } });
}

QString labelOfList(const QString &listId)
{
    return QStringLiteral("Label_") + listId;
}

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

Outcome labelOfListRoute(Context &context, const QString &listId)
{
    for (const QJsonValue &list : context.user->user.value(QLatin1String("lists")).toArray()) {
        if (list.toObject().value(QLatin1String("id")).toString() == listId)
            return answer(QJsonObject { { QStringLiteral("labelId"), labelOfList(listId) } });
    }
    return failure(404, QStringLiteral("no such list"));
}

Outcome changeSignatureImages(Context &context, const Call &call, const QString &accountId, const QString *imageId)
{
    const qsizetype index = accountIndex(*context.user, accountId);
    if (index < 0)
        return failure(404, QStringLiteral("no such account"));
    QJsonArray all = accounts(*context.user);
    QJsonObject account = all.at(index).toObject();
    QJsonArray images = account.value(QLatin1String("signatureImages")).toArray();
    if (imageId) {
        const auto before = images.size();
        for (qsizetype i = images.size() - 1; i >= 0; --i) {
            if (images.at(i).toObject().value(QLatin1String("id")).toString() == *imageId)
                images.removeAt(i);
        }
        if (images.size() == before)
            return failure(404, QStringLiteral("no such signature image"));
    } else {
        if (!call.json.isObject() || !call.json.toObject().value(QLatin1String("id")).isString())
            return failure(400, QStringLiteral("a signature image needs an \"id\""));
        images.append(call.json);
    }
    account.insert(QStringLiteral("signatureImages"), images);
    all.replace(index, account);
    context.user->user.insert(QStringLiteral("accounts"), all);
    meUpdated(context);
    return answer(QJsonObject());
}

Outcome signatureImageFile(Context &context, const QString &accountId, const QString &imageId)
{
    const qsizetype index = accountIndex(*context.user, accountId);
    if (index < 0)
        return failure(404, QStringLiteral("no such account"));
    for (const QJsonValue &image :
        accounts(*context.user).at(index).toObject().value(QLatin1String("signatureImages")).toArray()) {
        if (image.toObject().value(QLatin1String("id")).toString() != imageId)
            continue;
        const auto file = context.state.uploads.find(image.toObject().value(QLatin1String("cloudFile")).toString());
        if (file == context.state.uploads.end())
            break;
        return { 200, {}, file->second, "application/octet-stream" };
    }
    return failure(404, QStringLiteral("no such signature image"));
}

// ---- uploads ----

Outcome uploadTarget(Context &context, const Call &call)
{
    if (!call.json.toObject().value(QLatin1String("type")).isString())
        return failure(400, QStringLiteral("an upload needs a \"type\""));
    const QString name = LocalServiceState::newId();
    context.state.uploads[name] = QByteArray(); // issued, nothing put yet
    const QString url
        = QStringLiteral("http://%1%2uploads/%3").arg(QString::fromLatin1(call.host), servicePrefix, name);
    return answer(QJsonObject { { QStringLiteral("url"), url }, { QStringLiteral("cloudFile"), name } });
}

Outcome putUpload(LocalServiceState &state, const Call &call, const QString &name)
{
    const auto found = state.uploads.find(name);
    if (found == state.uploads.end())
        return failure(404, QStringLiteral("no such upload"));
    found->second = call.body;
    return { 200, {}, QByteArray(), "text/plain" };
}

// The Google sign-in of the local service: the address the client opens in
// the browser, holding a one-time grant for the signed-in user.
Outcome googleSignInStart(Context &context, const Call &call)
{
    const QString grant = LocalServiceState::newToken();
    context.state.googleSignIns[grant] = context.user->id;
    const QString host = QString::fromLatin1(call.host.isEmpty() ? QByteArrayLiteral("127.0.0.1") : call.host);
    return answer(QJsonObject { { QStringLiteral("url"),
        QStringLiteral("http://%1%2google/signin?grant=%3").arg(host, accountWebPrefix, grant) } });
}

HttpReply htmlPage(int status, const QString &title, const QString &body, const QString &head = {})
{
    return HttpReply::raw(status,
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>%3</head>"
                       "<body><h1>%1</h1>%2</body></html>")
            .arg(title.toHtmlEscaped(), body, head)
            .toUtf8(),
        "text/html; charset=utf-8");
}

// Copies of some of the demo's Gmail-style threads for a new account, with
// their Gmail-style messages under fresh ids.
void copyDemoMail(UserRecords &user, const QString &from, const QJsonObject &account)
{
    const QString accountId = account.value(QLatin1String("id")).toString();
    std::vector<QJsonObject> copies;
    for (const auto &[id, thread] : user.threads) {
        if (copies.size() == 8)
            break;
        if (thread.value(QLatin1String("account")).toString() != from
            || thread.value(QLatin1String("box")).toString() != QLatin1String("inbox"))
            continue;
        QJsonObject copy = thread;
        const QString apiId = LocalServiceState::newId().left(16);
        copy[QStringLiteral("id")] = LocalServiceState::newId();
        copy[QStringLiteral("account")] = accountId;
        copy[QStringLiteral("apiId")] = apiId;
        QJsonArray messages;
        for (const QJsonValue &value : thread.value(QLatin1String("messages")).toArray()) {
            QJsonObject message = value.toObject();
            const QString oldId = message.value(QLatin1String("id")).toString();
            const QString newId = LocalServiceState::newId().left(16);
            message[QStringLiteral("id")] = newId;
            messages.append(message);
            const auto gmail = user.gmailMessages.find(oldId);
            if (gmail != user.gmailMessages.end()) {
                QJsonObject body = gmail->second;
                body[QStringLiteral("id")] = newId;
                body[QStringLiteral("threadId")] = apiId;
                user.gmailMessages[newId] = body;
            }
        }
        copy[QStringLiteral("messages")] = messages;
        copies.push_back(copy);
    }
    for (const QJsonObject &copy : copies)
        user.threads[copy.value(QLatin1String("id")).toString()] = copy;
}

// The browser's pages: "google/signin?grant=" offers the demo account,
// "google/connect?grant=" adds it once and hands the program its link.
std::optional<HttpReply> googleSignInPage(
    LocalServiceState &state, const HttpRequest &request, std::vector<Frame> &frames)
{
    if (request.method != "GET")
        return std::nullopt;
    const QString page = request.path.mid(accountWebPrefix.size());
    if (page != QLatin1String("google/signin") && page != QLatin1String("google/connect"))
        return std::nullopt;
    const QString grant = request.queryItem(QStringLiteral("grant"));
    const auto found = state.googleSignIns.find(grant);
    UserRecords *user = nullptr;
    if (found != state.googleSignIns.end()) {
        const auto owner = state.users.find(found->second);
        user = owner == state.users.end() ? nullptr : &owner->second;
    }
    if (grant.isEmpty() || !user)
        return htmlPage(404, QStringLiteral("Sign-in link expired"),
            QStringLiteral("<p>This sign-in link was used already or never given. Start again from Orvanta.</p>"));
    const QString name = QStringLiteral("%1 %2")
                             .arg(user->user.value(QLatin1String("firstName")).toString(),
                                 user->user.value(QLatin1String("lastName")).toString())
                             .trimmed();
    if (page == QLatin1String("google/signin")) {
        return htmlPage(200, QStringLiteral("Sign in with Google"),
            QStringLiteral("<p>This is the local Orvanta service: no Google account is reached. Continuing adds a "
                           "demo Gmail account with demo mail for %1.</p><p><a id=\"continue\" "
                           "href=\"connect?grant=%2\">Continue</a></p>")
                .arg(name.toHtmlEscaped(), grant.toHtmlEscaped()));
    }

    state.googleSignIns.erase(found);
    QJsonArray accounts = user->user.value(QLatin1String("accounts")).toArray();
    const QString id = LocalServiceState::newId();
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QJsonObject account { { QStringLiteral("id"), id },
        { QStringLiteral("email"), QStringLiteral("demo.%1@gmail.invalid").arg(id.left(8)) },
        { QStringLiteral("name"), name }, { QStringLiteral("type"), QStringLiteral("google") },
        { QStringLiteral("status"), QStringLiteral("ok") }, { QStringLiteral("created"), now },
        { QStringLiteral("updated"), now }, { QStringLiteral("signatureImages"), QJsonArray() } };
    QString template_;
    for (const QJsonValue &existing : accounts) {
        if (existing.toObject().value(QLatin1String("type")).toString() == QLatin1String("google")) {
            template_ = existing.toObject().value(QLatin1String("id")).toString();
            break;
        }
    }
    accounts.append(account);
    user->user[QStringLiteral("accounts")] = accounts;
    if (!template_.isEmpty())
        copyDemoMail(*user, template_, account);
    frames.push_back({ user->id, realtimeFrame(QStringLiteral("MeUpdated")) });
    const QString link = QStringLiteral("orvanta://added?account=") + id;
    return htmlPage(200, QStringLiteral("Account added"),
        QStringLiteral("<p>The demo Gmail account was added. <a id=\"return\" href=\"%1\">Return to Orvanta</a></p>")
            .arg(link.toHtmlEscaped()),
        QStringLiteral("<meta http-equiv=\"refresh\" content=\"0; url=%1\">").arg(link.toHtmlEscaped()));
}

// ---- routing ----

struct Route {
    const char *method;
    QStringList pattern; // ":" matches any one segment
    std::function<Outcome(Context &, const Call &, const QStringList &params)> handler;
    bool signedIn = true;
};

QStringList split(const char *path)
{
    return QString::fromLatin1(path).split(u'/');
}

const std::vector<Route> &routes()
{
    using P = const QStringList &;
    static const std::vector<Route> table = [] {
        std::vector<Route> r;
        auto add = [&](const char *method, const char *path, auto handler, bool signedIn = true) {
            r.push_back({ method, split(path), handler, signedIn });
        };
        // Session and user.
        add(
            "POST", "v1/auth/login", [](Context &c, const Call &call, P) { return signIn(c, call); }, false);
        add("GET", "v1/auth/logout", [](Context &c, const Call &call, P) {
            c.state.sessions.erase(call.token);
            return answer(QJsonObject());
        });
        add(
            "POST", "v1/auth/reset",
            [](Context &c, const Call &, P) {
                ++c.state.passwordResets;
                qInfo("local service: a password reset was asked for; no mail is sent");
                return answer(QJsonObject());
            },
            false);
        add(
            "POST", "v1/me", [](Context &c, const Call &call, P) { return signUp(c, call); }, false);
        add("GET", "v1/me", [](Context &c, const Call &, P) { return answer(userResource(*c.user)); });
        add("PATCH", "v1/me", [](Context &c, const Call &call, P) { return patchMe(c, call); });
        add("POST", "v1/me/devices", [](Context &c, const Call &call, P) { return addDevice(c, call); });
        add("PATCH", "v1/me/devices/:", [](Context &c, const Call &call, P p) { return patchDevice(c, call, p[0]); });
        add("DELETE", "v1/me/devices/:", [](Context &c, const Call &, P p) { return deleteDevice(c, p[0]); });
        add("GET", "v1/me/devices/:/config", [](Context &c, const Call &, P p) { return deviceConfig(c, p[0]); });
        add("GET", "v1/me/onboarding", [](Context &c, const Call &, P) { return answer(c.user->onboarding); });
        add("PATCH", "v1/me/onboarding", [](Context &c, const Call &call, P) { return patchOnboarding(c, call); });
        // Mail accounts and their tokens.
        add("POST", "v1/me/accounts", [](Context &c, const Call &call, P) { return createAccount(c, call); });
        add("PATCH", "v1/me/accounts/:", [](Context &c, const Call &call, P p) { return patchAccount(c, call, p[0]); });
        add("DELETE", "v1/me/accounts/:", [](Context &c, const Call &, P p) { return deleteAccount(c, p[0]); });
        add("POST", "v1/me/accounts/:/token", [](Context &c, const Call &, P p) { return accountToken(c, p[0]); });
        add("POST", "v1/me/accounts/:/reauthorize", [](Context &c, const Call &, P p) {
            return accountIndex(*c.user, p[0]) < 0 ? failure(404, QStringLiteral("no such account"))
                                                   : answer(QJsonObject());
        });
        add("POST", "v1/me/accounts/:/readLaterGoogle", [](Context &c, const Call &, P p) {
            if (accountIndex(*c.user, p[0]) < 0)
                return failure(404, QStringLiteral("no such account"));
            return answer(QJsonObject { { QStringLiteral("labelId"), QStringLiteral("Label_readLater") } });
        });
        add("POST", "v1/me/accounts/:/list",
            [](Context &c, const Call &call, P p) { return listOfLabel(c, call, p[0]); });
        add("POST", "v1/me/lists/:/google", [](Context &c, const Call &, P p) { return labelOfListRoute(c, p[0]); });
        // The Google sign-in runs in the browser on the local service's own
        // page (googleSignInPage), which adds a demo account.
        for (const char *path : { "v1/me/accounts/login", "v3/me/accounts/login" }) {
            add(QByteArrayView(path).startsWith("v1") ? "GET" : "POST", path,
                [](Context &c, const Call &call, P) { return googleSignInStart(c, call); });
        }
        add("POST", "v2/me/accounts/:/signatureImages",
            [](Context &c, const Call &call, P p) { return changeSignatureImages(c, call, p[0], nullptr); });
        add("DELETE", "v2/me/accounts/:/signatureImages/:", [](Context &c, const Call &call, P p) {
            return changeSignatureImages(c, call, p[0], &p[1]);
        });
        add("GET", "v2/me/accounts/:/signatureImages/:/cloudFile",
            [](Context &c, const Call &, P p) { return signatureImageFile(c, p[0], p[1]); });
        // The demo has no team and no integrations.
        add("GET", "v1/teams", [](Context &, const Call &, P) { return answer(QJsonArray()); });
        add("GET", "v1/integrations", [](Context &, const Call &, P) { return answer(QJsonArray()); });
        // What clients report is kept.
        for (auto [path, member] : { std::pair { "v1/logs", &LocalServiceState::logs },
                 std::pair { "v1/telemetry", &LocalServiceState::telemetry },
                 std::pair { "v1/analytics/track", &LocalServiceState::analytics } }) {
            QJsonArray LocalServiceState::*kept = member; // clang 14 cannot capture a structured binding
            add("POST", path, [kept](Context &c, const Call &call, P) {
                (c.state.*kept).append(call.json.isUndefined() ? QJsonValue() : call.json);
                return answer(QJsonObject());
            });
        }
        add("POST", "v1/uploads/url", [](Context &c, const Call &call, P) { return uploadTarget(c, call); });
        add(
            "PUT", "uploads/:", [](Context &c, const Call &call, P p) { return putUpload(c.state, call, p[0]); },
            false);
        // History.
        add("GET", "v3/history", [](Context &c, const Call &call, P) { return historyPage(c, call); });
        // Threads.
        add("GET", "v2/threads", [](Context &c, const Call &call, P) { return listThreads(c, call); });
        add("POST", "v2/threads/batch", [](Context &c, const Call &call, P) { return threadsById(c, call); });
        add("GET", "v2/threads/:", [](Context &c, const Call &, P p) { return getThread(c, p[0]); });
        add("PATCH", "v2/threads/:", [](Context &c, const Call &call, P p) { return changeThread(c, call, p[0]); });
        add("DELETE", "v2/threads/:", [](Context &c, const Call &, P p) { return deleteThread(c, p[0]); });
        add("POST", "v2/threads/:/repair", [](Context &c, const Call &call, P p) {
            if (call.json.isUndefined() || call.json.isNull())
                return getThread(c, p[0]);
            return changeThread(c, call, p[0]);
        });
        // Share links.
        add("GET", "v1/shares", [](Context &c, const Call &call, P) { return listShares(c, call); });
        add("POST", "v1/shares", [](Context &c, const Call &call, P) { return createShare(c, call); });
        // Drafts, templates and contacts.
        for (auto [collection, kind, byDate] :
            { std::tuple { "v1/drafts", &draftKind, true }, std::tuple { "v1/templates", &templateKind, true },
                std::tuple { "v2/contacts", &contactKind, false }, std::tuple { "v1/contactGroups", &groupKind, false },
                std::tuple { "v1/contactNotes", &noteKind, false } }) {
            const RecordKind &k = *kind;
            const std::string one = std::string(collection) + "/:";
            if (byDate)
                add("GET", collection, [&k](Context &c, const Call &call, P) { return listByDate(c, call, k); });
            else
                add("GET", collection, [&k](Context &c, const Call &call, P) { return listById(c, call, k); });
            add("POST", collection, [&k](Context &c, const Call &call, P) { return createRecord(c, call, k); });
            add("GET", one.c_str(), [&k](Context &c, const Call &, P p) { return getRecord(c, k, p[0]); });
            add("PATCH", one.c_str(),
                [&k](Context &c, const Call &call, P p) { return patchRecord(c, call, k, p[0]); });
            add("DELETE", one.c_str(), [&k](Context &c, const Call &, P p) { return deleteRecord(c, k, p[0]); });
        }
        add("POST", "v1/drafts/:/cancelSend", [](Context &c, const Call &, P p) { return cancelSend(c, p[0]); });
        add(
            "GET", "v1/img/link-preview/:", [](Context &, const Call &, P p) { return linkPreviewImage(p[0]); }, false);
        add("POST", "v1/templates/:/share",
            [](Context &c, const Call &call, P p) { return shareTemplate(c, call, p[0]); });
        add("DELETE", "v1/templates/:/attachments/:", [](Context &c, const Call &, P p) {
            return removeTemplateAttachment(c, p[0], p[1]);
        });
        return r;
    }();
    return table;
}

std::optional<Outcome> dispatch(Context &context, const Call &call);

// The commit queue's batch: each element is routed as a request of its own
// (the same session), and answered with its status and body, in order.
Outcome batch(Context &context, const Call &call)
{
    const QJsonValue requests = call.json.toObject().value(QLatin1String("requests"));
    if (!requests.isArray())
        return failure(400, QStringLiteral("a batch needs \"requests\", an array"));
    QJsonArray answers;
    for (const QJsonValue &value : requests.toArray()) {
        const QJsonObject element = value.toObject();
        const QString url = element.value(QLatin1String("url")).toString();
        const QString method = element.value(QLatin1String("method")).toString();
        if (url.isEmpty() || method.isEmpty()) {
            answers.append(QJsonObject { { QStringLiteral("code"), 400 },
                { QStringLiteral("body"),
                    failure(400, QStringLiteral("an element needs \"method\" and \"url\"")).body } });
            continue;
        }
        Call inner;
        inner.method = method.toUpper().toLatin1();
        inner.host = call.host;
        inner.token = call.token;
        const QUrl parsed(url.startsWith(u'/') ? url.mid(1) : url);
        for (const QString &segment : parsed.path(QUrl::FullyEncoded).split(u'/'))
            inner.segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
        inner.query = loopback::decodeQuery(parsed.query(QUrl::FullyEncoded).toUtf8());
        if (element.value(QLatin1String("body")).isString()) {
            const QByteArray bytes = QByteArray::fromBase64(element.value(QLatin1String("body")).toString().toLatin1());
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
            if (error.error != QJsonParseError::NoError) {
                answers.append(QJsonObject { { QStringLiteral("code"), 400 },
                    { QStringLiteral("body"), failure(400, QStringLiteral("an element's body is not JSON")).body } });
                continue;
            }
            inner.json = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        }
        std::optional<Outcome> outcome;
        if (inner.segments.value(0) == QLatin1String("v2") && inner.segments.value(1) == QLatin1String("batch"))
            outcome = failure(400, QStringLiteral("a batch cannot hold a batch"));
        else
            outcome = dispatch(context, inner);
        if (!outcome)
            outcome = failure(501, QStringLiteral("not served by the local service"));
        answers.append(
            QJsonObject { { QStringLiteral("code"), outcome->status }, { QStringLiteral("body"), outcome->body } });
    }
    return answer(answers);
}

std::optional<Outcome> dispatch(Context &context, const Call &call)
{
    if (call.method == "POST" && call.segments == QStringList { QStringLiteral("v2"), QStringLiteral("batch") }) {
        if (!context.user)
            return failure(401, QStringLiteral("not signed in"));
        return batch(context, call);
    }
    for (const Route &route : routes()) {
        if (call.method != route.method || call.segments.size() != route.pattern.size())
            continue;
        QStringList params;
        bool matches = true;
        for (qsizetype i = 0; i < route.pattern.size() && matches; ++i) {
            if (route.pattern[i] == QLatin1String(":")) {
                if (call.segments[i].isEmpty())
                    matches = false;
                params.append(call.segments[i]);
            } else if (route.pattern[i] != call.segments[i]) {
                matches = false;
            }
        }
        if (!matches)
            continue;
        if (route.signedIn && !context.user)
            return failure(401, QStringLiteral("not signed in"));
        return route.handler(context, call, params);
    }
    return std::nullopt;
}

HttpReply reply(const Outcome &outcome)
{
    if (!outcome.rawType.isEmpty())
        return HttpReply::raw(outcome.status, outcome.raw, outcome.rawType);
    return HttpReply::json(outcome.status, outcome.body);
}

} // namespace

LocalServiceRoutes::LocalServiceRoutes(std::shared_ptr<LocalServiceState> state)
    : m_state(std::move(state))
{
}

std::optional<HttpReply> LocalServiceRoutes::handle(const HttpRequest &request) const
{
    // The account web site's legal pages, linked from the sign-up form.
    if (request.method == "GET") {
        for (const auto &[path, title] :
            { std::pair { "legal/tos", "Terms of Service" }, std::pair { "legal/privacy", "Privacy Policy" } }) {
            if (request.path == accountWebPrefix + QLatin1String(path))
                return HttpReply::raw(200, legalPage(QString::fromLatin1(title)), "text/html; charset=utf-8");
        }
        if (request.path.startsWith(accountWebPrefix + QLatin1String("google/"))) {
            std::vector<Frame> frames;
            std::optional<HttpReply> page;
            {
                std::lock_guard lock(m_state->mutex);
                page = googleSignInPage(*m_state, request, frames);
            }
            for (const Frame &frame : frames)
                m_state->announce(frame.userId, frame.frame);
            if (page)
                return page;
        }
    }
    QString path;
    if (request.path.startsWith(servicePrefix))
        path = request.path.mid(servicePrefix.size());
    else if (request.path.startsWith(stagingServicePrefix))
        path = request.path.mid(stagingServicePrefix.size());
    else
        return std::nullopt;

    Call call;
    call.method = request.method;
    for (const QString &segment : path.split(u'/'))
        call.segments.append(QUrl::fromPercentEncoding(segment.toUtf8()));
    call.query = request.query;
    call.body = request.body;
    call.host = request.header("Host");
    const QByteArray authorization = request.header("Authorization");
    if (authorization.startsWith("ZQ "))
        call.token = QString::fromLatin1(authorization.mid(3));
    if (!request.body.isEmpty()) {
        const bool json = request.header("Content-Type").startsWith("application/json");
        if (json && !request.json.isObject() && !request.json.isArray())
            return HttpReply::json(400, failure(400, QStringLiteral("the body is not JSON")).body);
        call.json = request.json;
    }

    std::optional<Outcome> outcome;
    std::vector<Frame> frames;
    {
        std::lock_guard lock(m_state->mutex);
        Context context { *m_state, m_state->userBySession(call.token), {} };
        outcome = dispatch(context, call);
        // A failed request announces nothing: it changed nothing.
        if (outcome && outcome->status < 300)
            frames = std::move(context.frames);
    }
    for (const Frame &frame : frames)
        m_state->announce(frame.userId, frame.frame);
    if (!outcome)
        return std::nullopt;
    return reply(*outcome);
}

std::optional<QString> LocalServiceRoutes::realtimeUser(const HttpRequest &request) const
{
    const QString token = request.queryItem(QStringLiteral("token"));
    std::lock_guard lock(m_state->mutex);
    const UserRecords *user = m_state->userBySession(token);
    if (!user)
        return std::nullopt;
    return user->id;
}

} // namespace orvanta::localservice
