#include "Mail/ThreadMessage.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"

#include <QJsonArray>

namespace orvanta {

namespace {

template<class T> QList<T> readAll(const QJsonObject &json, QStringView key)
{
    QList<T> values;
    if (const std::optional<QList<QJsonObject>> objects = jsonObjectArray(json, key)) {
        values.reserve(objects->size());
        for (const QJsonObject &object : *objects)
            values.append(T(object));
    }
    return values;
}

template<class T> QJsonArray writeAll(const QList<T> &values)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(value.json());
    return array;
}

} // namespace

ThreadMessage::ThreadMessage(
    const QJsonObject &json, QString thisAccountId, QString thisThreadId, std::optional<QString> apiId)
    : id(jsonString(json, u"id").value_or(QString()))
    , sent(jsonBool(json, u"sent").value_or(false))
    , read(jsonBool(json, u"read").value_or(false))
    , internalDate(jsonDate(json, u"internal").value_or(TimeSource::instance().currentDateTime()))
    , tracks(jsonInteger(json, u"tracks").value_or(0))
    , tracked(jsonBool(json, u"tracked").value_or(false))
    , snippet(jsonString(json, u"snippet").value_or(QString()))
    , from(jsonString(json, u"from").value_or(QString()))
    , replyTo(jsonString(json, u"replyTo"))
    , to(jsonStringArray(json, u"to").value_or(QStringList()))
    , cc(jsonStringArray(json, u"cc").value_or(QStringList()))
    , bcc(jsonStringArray(json, u"bcc").value_or(QStringList()))
    , attachments(readAll<ThreadMessageAttachment>(json, u"attachments"))
    , subject(jsonString(json, u"subject").value_or(QStringLiteral("(No Subject)")))
    , threadApiId(std::move(apiId))
    , optimistic(jsonBool(json, u"optimistic").value_or(false))
    , starred(jsonBool(json, u"starred").value_or(false))
    , imap(readAll<ThreadIMAP>(json, u"imap"))
    , rfcId(jsonString(json, u"rfcId"))
    , accountId(std::move(thisAccountId))
    , threadId(std::move(thisThreadId))
{
    if (const std::optional<QString> text = jsonString(json, u"status"))
        status = threadStatusFromRawValue(*text).value_or(ThreadStatus::meta);
}

QJsonObject ThreadMessage::json() const
{
    QJsonObject json {
        { QStringLiteral("subject"), subject },
        { QStringLiteral("id"), id },
        { QStringLiteral("sent"), sent },
        { QStringLiteral("read"), read },
        { QStringLiteral("internal"), toISO8601String(internalDate) },
        { QStringLiteral("tracks"), tracks },
        { QStringLiteral("tracked"), tracked },
        { QStringLiteral("snippet"), snippet },
        { QStringLiteral("from"), from },
        { QStringLiteral("to"), QJsonArray::fromStringList(to) },
        { QStringLiteral("cc"), QJsonArray::fromStringList(cc) },
        { QStringLiteral("bcc"), QJsonArray::fromStringList(bcc) },
        { QStringLiteral("accountId"), accountId },
        { QStringLiteral("threadId"), threadId },
        { QStringLiteral("imap"), writeAll(imap) },
        { QStringLiteral("attachments"), writeAll(attachments) },
        { QStringLiteral("status"), rawValue(status) },
        { QStringLiteral("optimistic"), optimistic },
        { QStringLiteral("starred"), starred },
    };
    if (replyTo)
        json.insert(QStringLiteral("replyTo"), *replyTo);
    if (rfcId)
        json.insert(QStringLiteral("rfcId"), *rfcId);
    if (threadApiId)
        json.insert(QStringLiteral("threadApiId"), *threadApiId);
    return json;
}

} // namespace orvanta
