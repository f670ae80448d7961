/*
 * Simulates one more open of a tracked Gmail-style message. Under the state's lock it finds the
 * message whose count stands at three, adds a read activity, extends the message's track, raises
 * the count and records the changed thread in the history. The two announcements follow once the
 * lock is released. The lookups come before the first write, so an empty result means nothing
 * changed.
 */
#include "localservice/DemoOpen.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvanta::localservice {

namespace {

// Converts to UTC before formatting, since the quoted Z is plain text and does not convert
// anything.
QString openTime(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

// Gives the id of the first Google account, or an empty string, which open() treats as having no
// such mailbox.
QString googleAccountId(const UserRecords &records)
{
    for (const QJsonValue &account : records.user.value(QLatin1String("accounts")).toArray()) {
        if (account.toObject().value(QLatin1String("type")).toString() == QLatin1String("google"))
            return account.toObject().value(QLatin1String("id")).toString();
    }
    return {};
}

} // namespace

std::optional<QString> DemoOpen::open(LocalServiceState &state, const QString &userId, const QDateTime &now)
{
    QString activityId;
    qint64 historyId = 0;
    {
        std::lock_guard lock(state.mutex);
        const auto found = state.users.find(userId);
        if (found == state.users.end())
            return std::nullopt;
        UserRecords &records = found->second;
        const QString account = googleAccountId(records);
        if (account.isEmpty())
            return std::nullopt;
        // The Gmail-style sent message with three opens: its thread, and the
        // message's place in it.
        QJsonObject *thread = nullptr;
        qsizetype index = -1;
        for (auto &[id, candidate] : records.threads) {
            if (candidate.value(QLatin1String("account")).toString() != account)
                continue;
            const QJsonArray messages = candidate.value(QLatin1String("messages")).toArray();
            for (qsizetype m = 0; m < messages.size(); ++m) {
                const QJsonObject message = messages.at(m).toObject();
                // The count becomes 4 below, so a later call no longer matches this message.
                // Within a thread the last match wins; the outer loop stops at the first thread
                // that has one.
                if (message.value(QLatin1String("tracked")).toBool()
                    && message.value(QLatin1String("tracks")).toInt() == 3) {
                    // Points at the stored record, not a copy, so the insert further down changes
                    // the state itself. It is used under this same lock.
                    thread = &candidate;
                    index = m;
                }
            }
            if (thread)
                break;
        }
        if (!thread)
            return std::nullopt;
        // The JSON values taken out here are copies: the changed message must go back into the
        // array, and the array into the thread.
        QJsonArray messages = thread->value(QLatin1String("messages")).toArray();
        QJsonObject message = messages.at(index).toObject();
        const QString threadId = thread->value(QLatin1String("id")).toString();
        const QString messageId = message.value(QLatin1String("id")).toString();
        const QJsonArray to = message.value(QLatin1String("to")).toArray();
        const QString reader = to.isEmpty() ? QStringLiteral("someone") : to.at(0).toString();
        const QString when = openTime(now);

        activityId = LocalServiceState::newId();
        records.activities[activityId]
            = QJsonObject { { QStringLiteral("id"), activityId }, { QStringLiteral("type"), QStringLiteral("read") },
                  { QStringLiteral("date"), when }, { QStringLiteral("updated"), when },
                  { QStringLiteral("recipient"), reader }, { QStringLiteral("thread"), threadId },
                  { QStringLiteral("message"), messageId }, { QStringLiteral("account"), account },
                  { QStringLiteral("subject"), thread->value(QLatin1String("subject")).toString() } };

        // The track the tracking pop-over reads names the read too.
        if (const auto track = records.tracks.find(threadId + u'/' + messageId); track != records.tracks.end()) {
            // A reader without earlier actions yields an empty array, so this read becomes the
            // first entry.
            QJsonObject actions = track->second.value(QLatin1String("actions")).toObject();
            QJsonArray reads = actions.value(reader).toArray();
            reads.append(QJsonObject { { QStringLiteral("date"), when } });
            actions.insert(reader, reads);
            track->second.insert(QStringLiteral("actions"), actions);
        }
        message.insert(QStringLiteral("tracks"), message.value(QLatin1String("tracks")).toInt() + 1);
        messages.replace(index, message);
        thread->insert(QStringLiteral("messages"), messages);
        // Comes after the thread is updated, because the entry takes the thread as it stands now,
        // with the new count.
        historyId = state.appendHistory(userId,
            QJsonObject { { QStringLiteral("object"), QStringLiteral("thread") },
                { QStringLiteral("updated"), QJsonArray { threadId } },
                { QStringLiteral("threads"), QJsonArray { *thread } } });
    }
    state.announce(userId,
        realtimeFrame(
            QStringLiteral("HistoryUpdated"), QJsonObject { { QStringLiteral("id"), QString::number(historyId) } }));
    state.announce(userId, realtimeFrame(QStringLiteral("ActivityUpdated")));
    return activityId;
}

} // namespace orvanta::localservice
