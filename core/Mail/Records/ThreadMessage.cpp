#include "Mail/Records/ThreadMessage.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/CborWriter.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QJsonArray>

#include <array>

namespace orvanta {

namespace {

template<class T> QList<T> readAll(const QList<QJsonObject> &objects)
{
    QList<T> values;
    values.reserve(objects.size());
    for (const QJsonObject &object : objects)
        values.append(T(object));
    return values;
}

template<class T> QJsonArray writeAll(const QList<T> &values)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(value.json());
    return array;
}

// The keys of a summary as a JSON object holds them.
class JsonFields {
public:
    explicit JsonFields(const QJsonObject &json)
        : m_json(json)
    {
    }
    std::optional<QString> string(QStringView key) const { return jsonString(m_json, key); }
    std::optional<bool> boolean(QStringView key) const { return jsonBool(m_json, key); }
    std::optional<qint64> integer(QStringView key) const { return jsonInteger(m_json, key); }
    std::optional<QDateTime> date(QStringView key) const { return jsonDate(m_json, key); }
    std::optional<QStringList> strings(QStringView key) const { return jsonStringArray(m_json, key); }
    std::optional<QList<QJsonObject>> objects(QStringView key) const { return jsonObjectArray(m_json, key); }

private:
    const QJsonObject &m_json;
};

// The keys of a summary in its CBOR form, read as its JSON form would read
// them. Strings, integers, Booleans, null, arrays and maps turn into JSON
// one for one and are read as they are; any other value (a double, a tag, a
// byte string) goes through its JSON form. A map that JSON would read
// otherwise (a key that is no string, or one of ours twice, where JSON keeps
// the last) is not plain and is read as JSON whole.
class CborFields {
public:
    explicit CborFields(const QCborMap &map)
    {
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            const QCborValue key = it.key();
            if (!key.isString()) {
                m_plain = false;
                return;
            }
            const qsizetype slot = slotOf(key.toString());
            if (slot < 0)
                continue;
            if (m_values[slot]) {
                m_plain = false;
                return;
            }
            m_values[slot] = it.value();
        }
    }

    bool isPlain() const { return m_plain; }

    std::optional<QString> string(QStringView key) const
    {
        const QCborValue *value = find(key);
        if (!value)
            return std::nullopt;
        if (value->isString())
            return value->toString();
        return isDirect(*value) ? std::nullopt : jsonString(asJson(key, *value), key);
    }
    std::optional<bool> boolean(QStringView key) const
    {
        const QCborValue *value = find(key);
        if (!value)
            return std::nullopt;
        if (value->isBool())
            return value->toBool();
        return isDirect(*value) ? std::nullopt : jsonBool(asJson(key, *value), key);
    }
    std::optional<qint64> integer(QStringView key) const
    {
        const QCborValue *value = find(key);
        if (!value)
            return std::nullopt;
        if (value->isInteger())
            return value->toInteger();
        return isDirect(*value) ? std::nullopt : jsonInteger(asJson(key, *value), key);
    }
    std::optional<QDateTime> date(QStringView key) const
    {
        const std::optional<QString> text = string(key);
        if (!text)
            return std::nullopt;
        return dateFromISO8601String(*text);
    }
    std::optional<QStringList> strings(QStringView key) const
    {
        const QCborValue *value = find(key);
        if (!value)
            return std::nullopt;
        if (!value->isArray())
            return isDirect(*value) ? std::nullopt : jsonStringArray(asJson(key, *value), key);
        const QCborArray array = value->toArray();
        QStringList result;
        result.reserve(array.size());
        for (const QCborValue &element : array) {
            if (!isDirect(element))
                return jsonStringArray(asJson(key, *value), key);
            if (!element.isString())
                return std::nullopt;
            result.append(element.toString());
        }
        return result;
    }
    std::optional<QList<QJsonObject>> objects(QStringView key) const
    {
        const QCborValue *value = find(key);
        if (!value)
            return std::nullopt;
        if (!value->isArray())
            return isDirect(*value) ? std::nullopt : jsonObjectArray(asJson(key, *value), key);
        const QCborArray array = value->toArray();
        QList<QJsonObject> result;
        result.reserve(array.size());
        for (const QCborValue &element : array) {
            if (!isDirect(element))
                return jsonObjectArray(asJson(key, *value), key);
            if (!element.isMap())
                return std::nullopt;
            result.append(element.toMap().toJsonObject());
        }
        return result;
    }

private:
    static constexpr std::array<QStringView, 19> keys { u"id", u"sent", u"read", u"internal", u"tracks", u"tracked",
        u"snippet", u"from", u"replyTo", u"to", u"cc", u"bcc", u"attachments", u"subject", u"optimistic", u"starred",
        u"imap", u"rfcId", u"status" };

    static qsizetype slotOf(QStringView key)
    {
        for (std::size_t slot = 0; slot < keys.size(); ++slot) {
            if (keys[slot] == key)
                return qsizetype(slot);
        }
        return -1;
    }

    const QCborValue *find(QStringView key) const
    {
        const qsizetype slot = slotOf(key);
        Q_ASSERT(slot >= 0);
        return m_values[std::size_t(slot)] ? &*m_values[std::size_t(slot)] : nullptr;
    }

    // A value whose JSON form is the same kind holding the same content.
    static bool isDirect(const QCborValue &value)
    {
        switch (value.type()) {
        case QCborValue::String:
        case QCborValue::Integer:
        case QCborValue::False:
        case QCborValue::True:
        case QCborValue::Null:
        case QCborValue::Undefined:
        case QCborValue::Array:
        case QCborValue::Map:
            return true;
        default:
            return false;
        }
    }

    static QJsonObject asJson(QStringView key, const QCborValue &value)
    {
        return QJsonObject { { key.toString(), value.toJsonValue() } };
    }

    std::array<std::optional<QCborValue>, keys.size()> m_values;
    bool m_plain = true;
};

} // namespace

ThreadMessage::ThreadMessage(QString thisAccountId, QString thisThreadId, std::optional<QString> apiId)
    : threadApiId(std::move(apiId))
    , accountId(std::move(thisAccountId))
    , threadId(std::move(thisThreadId))
{
}

template<class Fields> void ThreadMessage::readFields(const Fields &fields)
{
    id = fields.string(u"id").value_or(QString());
    sent = fields.boolean(u"sent").value_or(false);
    read = fields.boolean(u"read").value_or(false);
    internalDate = fields.date(u"internal").value_or(TimeSource::instance().currentDateTime());
    tracks = fields.integer(u"tracks").value_or(0);
    tracked = fields.boolean(u"tracked").value_or(false);
    snippet = fields.string(u"snippet").value_or(QString());
    // The service's summaries carry the addresses of received mail.
    from = receivedAddressText(fields.string(u"from").value_or(QString()));
    if (const std::optional<QString> value = fields.string(u"replyTo"))
        replyTo = receivedAddressText(*value);
    to = receivedAddressTexts(fields.strings(u"to").value_or(QStringList()));
    cc = receivedAddressTexts(fields.strings(u"cc").value_or(QStringList()));
    bcc = receivedAddressTexts(fields.strings(u"bcc").value_or(QStringList()));
    if (const std::optional<QList<QJsonObject>> objects = fields.objects(u"attachments"))
        attachments = readAll<ThreadMessageAttachment>(*objects);
    subject = fields.string(u"subject").value_or(QStringLiteral("(No Subject)"));
    optimistic = fields.boolean(u"optimistic").value_or(false);
    starred = fields.boolean(u"starred").value_or(false);
    if (const std::optional<QList<QJsonObject>> objects = fields.objects(u"imap"))
        imap = readAll<ThreadIMAP>(*objects);
    rfcId = fields.string(u"rfcId");
    if (const std::optional<QString> text = fields.string(u"status"))
        status = threadStatusFromRawValue(*text).value_or(ThreadStatus::meta);
}

ThreadMessage::ThreadMessage(
    const QJsonObject &json, QString thisAccountId, QString thisThreadId, std::optional<QString> apiId)
    : ThreadMessage(std::move(thisAccountId), std::move(thisThreadId), std::move(apiId))
{
    readFields(JsonFields(json));
}

ThreadMessage ThreadMessage::fromCbor(
    const QCborMap &map, QString thisAccountId, QString thisThreadId, std::optional<QString> apiId)
{
    const CborFields fields(map);
    if (!fields.isPlain())
        return ThreadMessage(map.toJsonObject(), std::move(thisAccountId), std::move(thisThreadId), std::move(apiId));
    ThreadMessage message(std::move(thisAccountId), std::move(thisThreadId), std::move(apiId));
    message.readFields(fields);
    return message;
}

ThreadMessage::ThreadMessage(const Message &message, bool isOptimistic)
    : id(message.id)
    , sent(message.sent)
    , read(message.read)
    , internalDate(message.date)
    , tracks(message.tracks)
    , tracked(message.isTracked)
    , snippet(message.preview.value_or(QString()))
    , from(message.from)
    , replyTo(message.replyTo)
    , to(message.to)
    , cc(message.cc)
    , bcc(message.bcc)
    , subject(message.subject)
    , threadApiId(message.threadApiId)
    , status(ThreadStatus::resolved)
    , optimistic(isOptimistic)
    , starred(message.starred)
    , rfcId(message.smtpId)
    , accountId(message.accountId)
    , threadId(message.id)
{
    attachments.reserve(message.attachments.size());
    for (const std::shared_ptr<Attachment> &attachment : message.attachments) {
        if (attachment)
            attachments.append(ThreadMessageAttachment(*attachment));
    }
}

ThreadMessage ThreadMessage::patch(const QJsonObject &json) const
{
    ThreadMessage patched = *this;
    if (std::optional<QString> value = jsonString(json, u"id"))
        patched.id = *value;
    else if (const std::optional<qint64> number = jsonInteger(json, u"id"))
        patched.id = QString::number(*number);
    if (const std::optional<bool> value = jsonBool(json, u"sent"))
        patched.sent = *value;
    if (const std::optional<bool> value = jsonBool(json, u"read"))
        patched.read = *value;
    if (std::optional<QDateTime> value = jsonDate(json, u"internal"))
        patched.internalDate = *value;
    if (const std::optional<qint64> value = jsonInteger(json, u"tracks"))
        patched.tracks = *value;
    if (const std::optional<bool> value = jsonBool(json, u"tracked"))
        patched.tracked = *value;
    if (std::optional<QString> value = jsonString(json, u"snippet"))
        patched.snippet = *value;
    if (std::optional<QString> value = jsonString(json, u"from"))
        patched.from = receivedAddressText(*value);
    if (std::optional<QString> value = jsonString(json, u"replyTo"))
        patched.replyTo = receivedAddressText(*value);
    if (std::optional<QStringList> value = jsonStringArray(json, u"to"))
        patched.to = receivedAddressTexts(*value);
    if (std::optional<QStringList> value = jsonStringArray(json, u"cc"))
        patched.cc = receivedAddressTexts(*value);
    if (std::optional<QStringList> value = jsonStringArray(json, u"bcc"))
        patched.bcc = receivedAddressTexts(*value);
    if (std::optional<QString> value = jsonString(json, u"rfcId"))
        patched.rfcId = *value;
    if (const std::optional<QList<QJsonObject>> objects = jsonObjectArray(json, u"imap"))
        patched.imap = readAll<ThreadIMAP>(*objects);
    if (const std::optional<QList<QJsonObject>> objects = jsonObjectArray(json, u"attachments"))
        patched.attachments = readAll<ThreadMessageAttachment>(*objects);
    if (std::optional<QString> value = jsonString(json, u"subject"))
        patched.subject = *value;
    if (std::optional<QString> value = jsonString(json, u"threadApiId"))
        patched.threadApiId = *value;
    if (const std::optional<QString> text = jsonString(json, u"status")) {
        if (const std::optional<ThreadStatus> value = threadStatusFromRawValue(*text))
            patched.status = *value;
    }
    if (const std::optional<bool> value = jsonBool(json, u"starred"))
        patched.starred = *value;
    return patched;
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

namespace {

void writeStrings(CborWriter &writer, const QStringList &values)
{
    writer.startArray(quint64(values.size()));
    for (const QString &value : values)
        writer.append(value);
    writer.endArray();
}

template<class T> void writeEach(CborWriter &writer, const QList<T> &values)
{
    writer.startArray(quint64(values.size()));
    for (const T &value : values)
        value.writeCbor(writer);
    writer.endArray();
}

} // namespace

void ThreadMessage::writeCbor(CborWriter &writer) const
{
    using namespace Qt::Literals::StringLiterals;
    // The keys of json() in the sorted order of a JSON object.
    writer.startMap(quint64(19 + (replyTo ? 1 : 0) + (rfcId ? 1 : 0) + (threadApiId ? 1 : 0)));
    writer.append("accountId"_L1);
    writer.append(accountId);
    writer.append("attachments"_L1);
    writeEach(writer, attachments);
    writer.append("bcc"_L1);
    writeStrings(writer, bcc);
    writer.append("cc"_L1);
    writeStrings(writer, cc);
    writer.append("from"_L1);
    writer.append(from);
    writer.append("id"_L1);
    writer.append(id);
    writer.append("imap"_L1);
    writeEach(writer, imap);
    writer.append("internal"_L1);
    writer.append(toISO8601String(internalDate));
    writer.append("optimistic"_L1);
    writer.append(optimistic);
    writer.append("read"_L1);
    writer.append(read);
    if (replyTo) {
        writer.append("replyTo"_L1);
        writer.append(*replyTo);
    }
    if (rfcId) {
        writer.append("rfcId"_L1);
        writer.append(*rfcId);
    }
    writer.append("sent"_L1);
    writer.append(sent);
    writer.append("snippet"_L1);
    writer.append(snippet);
    writer.append("starred"_L1);
    writer.append(starred);
    writer.append("status"_L1);
    writer.append(rawValue(status));
    writer.append("subject"_L1);
    writer.append(subject);
    if (threadApiId) {
        writer.append("threadApiId"_L1);
        writer.append(*threadApiId);
    }
    writer.append("threadId"_L1);
    writer.append(threadId);
    writer.append("to"_L1);
    writeStrings(writer, to);
    writer.append("tracked"_L1);
    writer.append(tracked);
    writer.append("tracks"_L1);
    writer.append(tracks);
    writer.endMap();
}

} // namespace orvanta
