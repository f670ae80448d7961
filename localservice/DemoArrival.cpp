/*
 * Adds one unread inbox thread with a single received message to a user's first Google account.
 * Under the state's lock it writes the thread record, the Gmail-style message record and a history
 * entry; after releasing the lock it announces the history id and then a notification. Both
 * lookups come before the first write, so a call that returns nothing leaves the state as it was.
 */
#include "localservice/DemoArrival.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvanta::localservice {

namespace {

// The Z in the format is quoted, a literal letter, so the conversion to UTC has to come first:
// 12:00 at +02:00 is written as 10:00:00.000Z.
QString arrivalTime(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

const QString arrivalText = QStringLiteral("Hi Dana, are we still meeting on Thursday at ten? I booked the small "
                                           "room on the third floor and will bring the printed plans.");

} // namespace

std::optional<QString> DemoArrival::land(LocalServiceState &state, const QString &userId, const QDateTime &now)
{
    QString threadId;
    QJsonObject notification;
    qint64 historyId = 0;
    {
        // Held from the user lookup to the history entry, so the thread, its message content and
        // its history appear together. The block ends before the announcements.
        std::lock_guard lock(state.mutex);
        const auto found = state.users.find(userId);
        if (found == state.users.end())
            return std::nullopt;
        UserRecords &records = found->second;
        QJsonObject google;
        // The first account of type "google" wins; an empty object after the loop means the user
        // has none.
        for (const QJsonValue &account : records.user.value(QLatin1String("accounts")).toArray()) {
            if (account.toObject().value(QLatin1String("type")).toString() == QLatin1String("google")) {
                google = account.toObject();
                break;
            }
        }
        if (google.isEmpty())
            return std::nullopt;
        threadId = LocalServiceState::newId();
        const QString apiId = LocalServiceState::newId().left(16);
        const QString messageId = LocalServiceState::newId().left(16);
        const QString own = QStringLiteral("%1 <%2>").arg(
            google.value(QLatin1String("name")).toString(), google.value(QLatin1String("email")).toString());
        const QString rfcId = QStringLiteral("<%1@demo.orvanta.invalid>").arg(messageId);
        const QString when = arrivalTime(now);
        // The same rfcId goes into the Message-ID header below, and the same 16-character id keys
        // the Gmail-style record, which ties the list entry to its content.
        const QJsonObject message { { QStringLiteral("id"), messageId },
            { QStringLiteral("subject"), QString(subject) }, { QStringLiteral("from"), QString(sender) },
            { QStringLiteral("to"), QJsonArray { own } }, { QStringLiteral("cc"), QJsonArray() },
            { QStringLiteral("bcc"), QJsonArray() }, { QStringLiteral("snippet"), arrivalText.left(120) },
            { QStringLiteral("internal"), when }, { QStringLiteral("sent"), false }, { QStringLiteral("read"), false },
            { QStringLiteral("starred"), false }, { QStringLiteral("status"), QStringLiteral("resolved") },
            { QStringLiteral("rfcId"), rfcId }, { QStringLiteral("attachments"), QJsonArray() } };
        const QJsonObject thread { { QStringLiteral("id"), threadId },
            { QStringLiteral("account"), google.value(QLatin1String("id")) }, { QStringLiteral("apiId"), apiId },
            { QStringLiteral("subject"), QString(subject) }, { QStringLiteral("box"), QStringLiteral("inbox") },
            { QStringLiteral("messages"), QJsonArray { message } },
            { QStringLiteral("status"), QStringLiteral("resolved") }, { QStringLiteral("internal"), when },
            { QStringLiteral("sort"), when } };
        records.threads[threadId] = thread;

        const QByteArray text = arrivalText.toUtf8();
        QJsonArray headers;
        for (const auto &[name, value] :
            { std::pair { "From", QString(sender) }, std::pair { "To", own }, std::pair { "Subject", QString(subject) },
                std::pair { "Message-ID", rfcId }, std::pair { "Date", now.toUTC().toString(Qt::RFC2822Date) } })
            headers.append(
                QJsonObject { { QStringLiteral("name"), QLatin1String(name) }, { QStringLiteral("value"), value } });
        const QJsonObject part { { QStringLiteral("partId"), QStringLiteral("0") },
            { QStringLiteral("mimeType"), QStringLiteral("text/plain") },
            { QStringLiteral("body"),
                QJsonObject { { QStringLiteral("size"), int(text.size()) },
                    { QStringLiteral("data"),
                        QString::fromLatin1(
                            text.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) } } } };
        // Here threadId is the thread's apiId, not the key of records.threads. internalDate is
        // milliseconds since the epoch, written as a decimal string.
        records.gmailMessages[messageId] = QJsonObject { { QStringLiteral("id"), messageId },
            { QStringLiteral("threadId"), apiId }, { QStringLiteral("snippet"), arrivalText.left(120) },
            { QStringLiteral("internalDate"), QString::number(now.toMSecsSinceEpoch()) },
            { QStringLiteral("payload"),
                QJsonObject { { QStringLiteral("partId"), QString() },
                    { QStringLiteral("mimeType"), QStringLiteral("multipart/mixed") },
                    { QStringLiteral("headers"), headers }, { QStringLiteral("parts"), QJsonArray { part } } } } };

        // Appended once both records are stored. The entry carries the whole thread, and its id is
        // what the clients are told below.
        historyId = state.appendHistory(userId,
            QJsonObject { { QStringLiteral("object"), QStringLiteral("thread") },
                { QStringLiteral("new"), QJsonArray { threadId } },
                { QStringLiteral("threads"), QJsonArray { thread } } });
        notification = QJsonObject { { QStringLiteral("type"), QStringLiteral("mail") },
            { QStringLiteral("title"), QStringLiteral("Kira Novak") },
            { QStringLiteral("body"), QString(subject) + QStringLiteral("\n") + arrivalText },
            { QStringLiteral("thread"), threadId } };
    }
    // The history id goes out first, so the change is announced before the notification that names
    // the new thread.
    state.announce(userId,
        realtimeFrame(
            QStringLiteral("HistoryUpdated"), QJsonObject { { QStringLiteral("id"), QString::number(historyId) } }));
    state.announce(userId, realtimeFrame(QStringLiteral("Notification"), notification));
    return threadId;
}

} // namespace orvanta::localservice
