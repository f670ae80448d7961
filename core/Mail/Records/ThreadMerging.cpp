// The pure operations that fold newer data into a stored thread: a newer
// copy from the service, fetched message content, and the user's queued
// commits. Callers save the results themselves.
#include "Mail/Records/Thread.h"

#include "Base/Commits/Commit.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/JsonValues.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace orvanta {

namespace {

void sortByDate(QList<Thread::Message> &messages)
{
    std::stable_sort(messages.begin(), messages.end(),
        [](const Thread::Message &a, const Thread::Message &b) { return a.internalDate < b.internalDate; });
}

} // namespace

Thread Thread::patch(const Thread &old, const Thread &newer)
{
    Thread merged = old;
    merged.box = newer.box;
    merged.listId = newer.listId;
    merged.internalDate = newer.internalDate;
    merged.sortDate = newer.sortDate;
    merged.when = newer.when;
    merged.waiting = newer.waiting;
    if (newer.lastSent)
        merged.lastSent = newer.lastSent;

    // Ids are matched against the stored summaries as they were before the
    // merge, so a new id listed twice is added twice.
    QHash<QString, qsizetype> storedPositions;
    for (qsizetype i = old.messages.size() - 1; i >= 0; --i)
        storedPositions.insert(old.messages[i].id, i);
    QSet<QString> newIds;
    bool added = false;
    for (const Message &message : newer.messages) {
        newIds.insert(message.id);
        const auto found = storedPositions.constFind(message.id);
        if (found != storedPositions.constEnd()) {
            Message &stored = merged.messages[*found];
            stored.read = message.read;
            stored.tracked = message.tracked;
            stored.tracks = message.tracks;
            stored.starred = message.starred;
        } else {
            Message appended = message;
            appended.status = Status::meta;
            merged.messages.append(appended);
            added = true;
            if (old.status != Status::meta)
                merged.status = Status::stale;
        }
    }
    // Summaries the service no longer lists go, unless made here for a
    // message being sent, which the service does not know yet.
    QSet<QString> gone;
    for (const Message &message : old.messages) {
        if (!newIds.contains(message.id) && !message.optimistic)
            gone.insert(message.id);
    }
    if (!gone.isEmpty()) {
        merged.messages.removeIf([&](const Message &message) { return gone.contains(message.id); });
    }
    if (added)
        sortByDate(merged.messages);
    return merged;
}

bool Thread::isSame(const Thread &old, const Thread &newer)
{
    if (!(old.mailbox() == newer.mailbox()))
        return false;
    if (old.tracks() != newer.tracks())
        return false;
    if (old.messages.size() != newer.messages.size())
        return false;
    if (old.waiting.has_value() != newer.waiting.has_value())
        return false;
    QHash<QString, int> flags;
    for (const Message &message : old.messages)
        flags.insert(message.id, int(message.read) + 10 * int(message.starred));
    return std::all_of(newer.messages.begin(), newer.messages.end(), [&](const Message &message) {
        const auto found = flags.constFind(message.id);
        return found != flags.constEnd() && *found == int(message.read) + 10 * int(message.starred);
    });
}

Thread Thread::patch(const QList<orvanta::Message> &fetched) const
{
    Thread patched = *this;
    for (const orvanta::Message &message : fetched) {
        const auto found = std::find_if(patched.messages.begin(), patched.messages.end(),
            [&](const Message &summary) { return summary.id == message.id; });
        if (found != patched.messages.end())
            *found = Message(message, false);
    }
    sortByDate(patched.messages);
    const bool anyMeta = std::any_of(patched.messages.begin(), patched.messages.end(),
        [](const Message &summary) { return summary.status == Status::meta; });
    if (!anyMeta)
        patched.status = Status::resolved;
    // The providers call this with no messages and save the result: the
    // subject stays rather than becoming the placeholder.
    if (!fetched.isEmpty())
        patched.subject = fetched.last().subject;
    return patched;
}

Thread Thread::patch(const Thread &thread, const Commit &commit) const
{
    if (!commit.params)
        return thread;
    const QJsonObject &params = *commit.params;
    Thread patched = thread;
    if (std::optional<QString> value = jsonString(params, u"id"))
        patched.id = *value;
    if (std::optional<QDateTime> value = jsonDate(params, u"internal"))
        patched.internalDate = *value;
    if (jsonString(params, u"when"))
        patched.when = jsonDate(params, u"when"); // a text that holds no date clears it
    if (std::optional<QString> value = jsonString(params, u"account"))
        patched.accountId = *value;
    if (const std::optional<QString> text = jsonString(params, u"box")) {
        if (const std::optional<Box> value = boxFromRawValue(*text)) {
            patched.box = *value;
            patched.listId.reset();
        }
    }
    if (std::optional<QString> value = jsonString(params, u"list")) {
        if (value->isEmpty())
            patched.listId.reset();
        else
            patched.listId = *value;
    }
    if (const std::optional<QList<QJsonObject>> entries = jsonObjectArray(params, u"messages")) {
        // Entries name the receiver's summaries as they were before the first.
        QHash<QString, qsizetype> known;
        for (qsizetype i = messages.size() - 1; i >= 0; --i)
            known.insert(messages[i].id, i);
        for (const QJsonObject &entry : *entries) {
            const std::optional<QString> entryId = jsonString(entry, u"id");
            const auto found = entryId ? known.constFind(*entryId) : known.constEnd();
            if (found != known.constEnd() && *found < patched.messages.size())
                patched.messages[*found] = patched.messages[*found].patch(entry);
            else
                patched.messages.append(Message(entry, accountId, id, apiId));
        }
    }
    if (const std::optional<QString> text = jsonString(params, u"status")) {
        if (const std::optional<Status> value = threadStatusFromRawValue(*text))
            patched.status = *value;
    }
    if (std::optional<QDateTime> value = jsonDate(params, u"lastSent"))
        patched.lastSent = *value;
    return patched;
}

} // namespace orvanta
