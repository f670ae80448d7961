// Answers GET/POST v1/drafts, GET/PATCH/DELETE v1/drafts/<id>, POST v1/drafts/<id>/cancelSend and
// POST v2/drafts/<id>/send; sends held for later go out at the first request after they fall due.
#include "localservice/routes/RecordRoutes.h"

#include <QRegularExpression>

namespace orvanta::localservice::routes {

namespace {

// Shared by the common record routes and by each recordChanged call below, so that a draft changed
// by sending is reported as the same kind of record as one that was edited.
const RecordKind draftKind { &UserRecords::drafts, "draft", "DraftUpdated", nullptr };

// How long a send without a body waits for the user's undo.
constexpr qint64 undoWindowSeconds = 10;
// The date a held send goes out, kept on the draft until then.
const QString sendAtKey = QStringLiteral("sendAt");

// Works as long as the draft exists. Once deliver() has run, the draft is erased and a late cancel
// gets the 404.
Outcome cancelSend(Context &context, const QString &id)
{
    auto &drafts = context.user->drafts;
    const auto found = drafts.find(id);
    if (found == drafts.end())
        return failure(404, QStringLiteral("no such draft"));
    // Removing "sendAt" is what stops the send, since releaseDueSends() passes over drafts without
    // it. The schedule goes too, so a later send without a body gets the undo window.
    for (const char *key : { "send", "sendAt", "scheduled", "cancelBy" })
        found->second.remove(QLatin1String(key));
    // Taken back, it is a draft again.
    found->second.insert(QStringLiteral("status"), QStringLiteral("draft"));
    found->second.insert(QStringLiteral("updated"), wireText(context.state.now()));
    recordChanged(context, draftKind, id, &found->second, false);
    return answer(found->second);
}

// Keeps the text items of an array and drops the rest: ["a", 5, null] becomes ["a"]. A missing
// value or one that is no array gives an empty array.
QJsonArray strings(const QJsonValue &value)
{
    QJsonArray out;
    for (const QJsonValue &item : value.toArray()) {
        if (item.isString())
            out.append(item);
    }
    return out;
}

// Tags become blanks rather than nothing, so that "<p>Hi</p><p>you</p>" reads "Hi you" and not
// "Hiyou". Runs of blanks are collapsed last, because the earlier steps create them.
QString textOf(const QString &html)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString text = html;
    text.replace(tags, QStringLiteral(" "));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return text.replace(blanks, QStringLiteral(" ")).trimmed();
}

// The message a draft becomes, put at the end of its "threadV2" thread or in
// a new thread of the sent box, with its Gmail-style copy for a Gmail account
// so that its body can be read; the draft is gone afterwards.
void deliver(Context &context, const QString &id)
{
    UserRecords &user = *context.user;
    const auto found = user.drafts.find(id);
    if (found == user.drafts.end())
        return;
    // A copy, so its fields can be read without touching the stored draft, which stays in the map
    // until the end of the function.
    const QJsonObject draft = found->second;
    const QDateTime now = context.state.now();
    const QString when = wireText(now);

    const QString accountId = draft.value(QLatin1String("account")).toString();
    // Stays empty if no account has the draft's id. The sender is then the draft's own "from" with
    // no name around it, and no Gmail copy is made.
    QJsonObject account;
    for (const QJsonValue &value : accounts(user)) {
        if (value.toObject().value(QLatin1String("id")).toString() == accountId)
            account = value.toObject();
    }
    const QString email = account.value(QLatin1String("email")).toString(draft.value(QLatin1String("from")).toString());
    const QString name = account.value(QLatin1String("name")).toString();
    const QString from = name.isEmpty() ? email : QStringLiteral("%1 <%2>").arg(name, email);
    const QString body = draft.value(QLatin1String("body")).toString();
    const QString subject = draft.value(QLatin1String("subject")).toString();

    const QString threadId = draft.value(QLatin1String("threadV2")).toString();
    // A thread id that is not found counts as none, and the message opens a new thread.
    const auto thread = threadId.isEmpty() ? user.threads.end() : user.threads.find(threadId);
    const bool existing = thread != user.threads.end();
    // Goes into a new thread here and into the Gmail copy's "threadId" below, so both name the
    // same conversation.
    const QString apiId
        = existing ? thread->second.value(QLatin1String("apiId")).toString() : LocalServiceState::newId().left(16);
    const QString messageId = LocalServiceState::newId().left(16);
    // Built from the draft's id, and used again as the Message-ID header of the Gmail copy.
    const QString rfcId = QStringLiteral("<%1@%2>").arg(id, LocalServiceState::mailDomain());
    // The message holds no body, only a snippet of at most 120 characters.
    const QJsonObject message { { QStringLiteral("id"), messageId }, { QStringLiteral("subject"), subject },
        { QStringLiteral("from"), from }, { QStringLiteral("to"), strings(draft.value(QLatin1String("to"))) },
        { QStringLiteral("cc"), strings(draft.value(QLatin1String("cc"))) },
        { QStringLiteral("bcc"), strings(draft.value(QLatin1String("bcc"))) },
        { QStringLiteral("snippet"), textOf(body).left(120) }, { QStringLiteral("internal"), when },
        { QStringLiteral("sent"), true }, { QStringLiteral("read"), true }, { QStringLiteral("starred"), false },
        { QStringLiteral("status"), QStringLiteral("resolved") }, { QStringLiteral("rfcId"), rfcId },
        { QStringLiteral("attachments"), QJsonArray() } };

    QJsonObject changed;
    if (existing) {
        // The thread is changed as a copy and written back below; the same object then goes into
        // the history entry.
        changed = thread->second;
        QJsonArray messages = changed.value(QLatin1String("messages")).toArray();
        messages.append(message);
        changed.insert(QStringLiteral("messages"), messages);
    } else {
        changed = QJsonObject { { QStringLiteral("id"), LocalServiceState::newId() },
            { QStringLiteral("account"), accountId }, { QStringLiteral("apiId"), apiId },
            { QStringLiteral("subject"), subject }, { QStringLiteral("box"), QStringLiteral("sent") },
            { QStringLiteral("messages"), QJsonArray { message } }, { QStringLiteral("internal"), when },
            { QStringLiteral("sort"), when } };
    }
    // For a thread that was already there, only the messages, "lastSent" and "status" change; its
    // box, subject and sort date stay as they were.
    changed.insert(QStringLiteral("lastSent"), when);
    changed.insert(QStringLiteral("status"), QStringLiteral("resolved"));
    const QString changedId = changed.value(QLatin1String("id")).toString();
    user.threads[changedId] = changed;

    if (account.value(QLatin1String("type")).toString() == QLatin1String("google")) {
        QJsonArray headers;
        const QStringList to = draft.value(QLatin1String("to")).toVariant().toStringList();
        for (const auto &[header, value] : { std::pair { "From", from },
                 std::pair { "To", to.join(QStringLiteral(", ")) }, std::pair { "Subject", subject },
                 std::pair { "Message-ID", rfcId }, std::pair { "Date", now.toUTC().toString(Qt::RFC2822Date) } })
            headers.append(
                QJsonObject { { QStringLiteral("name"), QLatin1String(header) }, { QStringLiteral("value"), value } });
        // The size counts the UTF-8 bytes before encoding, so "é" counts as 2. The URL form of
        // base64 uses "-" and "_" in place of "+" and "/".
        const QByteArray html = body.toUtf8();
        const QJsonObject part { { QStringLiteral("partId"), QStringLiteral("0") },
            { QStringLiteral("mimeType"), QStringLiteral("text/html") },
            { QStringLiteral("body"),
                QJsonObject { { QStringLiteral("size"), int(html.size()) },
                    { QStringLiteral("data"), QString::fromLatin1(html.toBase64(QByteArray::Base64UrlEncoding)) } } } };
        // Stored under the id of the message in the thread, which is how the two are matched.
        user.gmailMessages[messageId] = QJsonObject { { QStringLiteral("id"), messageId },
            { QStringLiteral("threadId"), apiId },
            { QStringLiteral("snippet"), message.value(QLatin1String("snippet")) },
            { QStringLiteral("internalDate"), QString::number(now.toMSecsSinceEpoch()) },
            { QStringLiteral("payload"),
                QJsonObject { { QStringLiteral("partId"), QString() },
                    { QStringLiteral("mimeType"), QStringLiteral("multipart/mixed") },
                    { QStringLiteral("headers"), headers }, { QStringLiteral("parts"), QJsonArray { part } } } } };
    }

    context.history(QJsonObject { { QStringLiteral("object"), QStringLiteral("thread") },
        { existing ? QStringLiteral("updated") : QStringLiteral("new"), QJsonArray { changedId } },
        { QStringLiteral("threads"), QJsonArray { changed } } });
    // Erased only after the thread and the history hold the message. The change is then reported
    // with a null record, as there is no draft left to show.
    user.drafts.erase(found);
    recordChanged(context, draftKind, id, nullptr, false);
}

// {"delay": 0} sends at once; no body holds the send for the undo window, or
// until the "scheduled" date of a draft saved as scheduled.
Outcome sendDraft(Context &context, const Call &call, const QString &id)
{
    auto &drafts = context.user->drafts;
    const auto found = drafts.find(id);
    if (found == drafts.end())
        return failure(404, QStringLiteral("no such draft"));
    // A send replaces a hold of the same draft: it goes out once.
    found->second.remove(sendAtKey);
    found->second.remove(QStringLiteral("cancelBy"));
    // Left empty when no delay was given, which is not the same as 0: empty means hold, 0 means
    // send now.
    std::optional<qint64> delay;
    if (!call.json.isUndefined() && !call.json.isNull()) {
        const QJsonValue value = call.json.toObject().value(QLatin1String("delay"));
        if (!call.json.isObject() || !value.isDouble() || value.toDouble() < 0)
            return failure(400, QStringLiteral("\"delay\" must be a number of seconds"));
        // Fractions are cut off, so 2.9 waits 2 seconds and 0.5 counts as 0.
        delay = qint64(value.toDouble());
    }
    QJsonObject &draft = found->second;
    const QDateTime now = context.state.now();
    const std::optional<QDateTime> scheduled = wireDate(draft.value(QLatin1String("scheduled")));
    const bool isScheduled = draft.value(QLatin1String("status")).toString() == QLatin1String("scheduled");
    if (delay == 0) {
        // Copied before deliver() erases the draft, as the reference would dangle afterwards. The
        // answer shows the draft as it was, marked "sending".
        QJsonObject sent = draft;
        sent.insert(QStringLiteral("status"), QStringLiteral("sending"));
        sent.insert(QStringLiteral("updated"), wireText(now));
        deliver(context, id);
        return answer(sent);
    }
    QDateTime due;
    if (delay) {
        due = now.addSecs(*delay);
    } else if (isScheduled && scheduled) {
        // With no delay given, a scheduled draft waits for its own date. If its date is missing or
        // can't be read, it falls to the undo window: sent at 12:00:00, it is due at 12:00:10.
        due = *scheduled;
    } else {
        due = now.addSecs(undoWindowSeconds);
    }
    draft.insert(sendAtKey, wireText(due));
    // "cancelBy" also tells releaseDueSends() which kind of hold this is: with it "sendAt"
    // decides, without it the draft's schedule does.
    if (!isScheduled || !scheduled) {
        draft.insert(QStringLiteral("status"), QStringLiteral("sending"));
        draft.insert(QStringLiteral("cancelBy"), wireText(due));
    }
    draft.insert(QStringLiteral("updated"), wireText(now));
    recordChanged(context, draftKind, id, &draft, false);
    return answer(draft);
}

} // namespace

// Works in two passes, first collecting the ids that are due and then delivering them, because
// deliver() erases from the map that the first loop walks.
void releaseDueSends(Context &context)
{
    const QDateTime now = context.state.now();
    QStringList due;
    for (auto &[id, draft] : context.user->drafts) {
        // A draft that isn't held has no such date and is passed over.
        std::optional<QDateTime> at = wireDate(draft.value(sendAtKey));
        if (!at)
            continue;
        // A send held to its date follows the draft's schedule: one saved
        // since without it (unscheduled) is no longer sent.
        if (!draft.contains(QLatin1String("cancelBy"))) {
            // The date is read afresh from the schedule: held for 09:00 and since saved with
            // 11:00, the draft goes out at 11:00.
            at = draft.value(QLatin1String("status")).toString() == QLatin1String("scheduled")
                ? wireDate(draft.value(QLatin1String("scheduled")))
                : std::nullopt;
            if (!at) {
                // Changes the draft but not the map, so the loop can go on. Without the key, later
                // calls pass over this draft.
                draft.remove(sendAtKey);
                continue;
            }
        }
        if (*at <= now)
            due.append(id);
    }
    for (const QString &id : due)
        deliver(context, id);
}

void registerDraftRoutes(RouteTable &table)
{
    using P = const QStringList &;
    // The plain record paths come from the shared code; the two routes after it add what is
    // special to drafts, holding and sending.
    registerRecordRoutes(table, "v1/drafts", draftKind, true);
    table.add("POST", "v1/drafts/:/cancelSend", [](Context &c, const Call &, P p) { return cancelSend(c, p[0]); });
    table.add("POST", "v2/drafts/:/send", [](Context &c, const Call &call, P p) { return sendDraft(c, call, p[0]); });
}

} // namespace orvanta::localservice::routes
