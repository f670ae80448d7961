/*
 * Holds one message of a thread and moves it between three forms: JSON, CBOR and the app's
 * Message. The JSON constructor fills gaps with defaults, while patch() lays a partial object over
 * a copy and leaves the rest alone. json() and writeCbor() produce the same keys under the same
 * conditions, so a field added to one has to be added to the other, along with the entry count in
 * writeCbor().
 */
#include "Mail/ThreadMessage.h"

#include "Base/Dispatch/TimeSource.h"
#include "Mail/Message.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"

#include <QJsonArray>

namespace orvanta {

namespace {

// T has to be constructible from a QJsonObject; the order of the array is kept.
template<class T> QList<T> readAll(const QList<QJsonObject> &objects)
{
    QList<T> values;
    values.reserve(objects.size());
    for (const QJsonObject &object : objects)
        values.append(T(object));
    return values;
}

// Gives an empty list when the key yields no array, so a caller can't tell absent from empty here.
// patch() needs that difference and therefore uses the overload above.
template<class T> QList<T> readAll(const QJsonObject &json, QStringView key)
{
    if (const std::optional<QList<QJsonObject>> objects = jsonObjectArray(json, key))
        return readAll<T>(*objects);
    return {};
}

template<class T> QJsonArray writeAll(const QList<T> &values)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(value.json());
    return array;
}

} // namespace

// Account, thread id and thread API id come from the arguments and are not looked up in the JSON,
// even though json() writes them. Whoever reads a stored message back has to supply them again. A
// missing date becomes the current time, and a missing subject becomes a visible placeholder.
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
    // An unknown status falls back to meta; an absent one keeps the member's initial value.
    if (const std::optional<QString> text = jsonString(json, u"status"))
        status = threadStatusFromRawValue(*text).value_or(ThreadStatus::meta);
}

// Converts a full Message, which is why the status is resolved from the start. The IMAP entries
// are not set from the message and keep their initial value.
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
        // Null pointers are skipped, so the result may hold fewer attachments than the message.
        if (attachment)
            attachments.append(ThreadMessageAttachment(*attachment));
    }
}

// Returns a changed copy and leaves this message as it was. A key that yields no value changes
// nothing, so a patch can set replyTo, rfcId or threadApiId but can't unset them. The optimistic
// flag, account id and thread id are carried over whatever the patch contains.
ThreadMessage ThreadMessage::patch(const QJsonObject &json) const
{
    ThreadMessage patched = *this;
    // The id may come as a string or as a number: both "42" and 42 end up as the string "42". The
    // string form is tried first.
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
        patched.from = *value;
    if (std::optional<QString> value = jsonString(json, u"replyTo"))
        patched.replyTo = *value;
    // Lists are replaced as a whole, not merged: a message to a and b patched with only c goes to
    // c alone.
    if (std::optional<QStringList> value = jsonStringArray(json, u"to"))
        patched.to = *value;
    if (std::optional<QStringList> value = jsonStringArray(json, u"cc"))
        patched.cc = *value;
    if (std::optional<QStringList> value = jsonStringArray(json, u"bcc"))
        patched.bcc = *value;
    if (std::optional<QString> value = jsonString(json, u"rfcId"))
        patched.rfcId = *value;
    // Testing the array itself, not the list read from it, lets an empty array clear the entries
    // while an absent key keeps them.
    if (const std::optional<QList<QJsonObject>> objects = jsonObjectArray(json, u"imap"))
        patched.imap = readAll<ThreadIMAP>(*objects);
    if (const std::optional<QList<QJsonObject>> objects = jsonObjectArray(json, u"attachments"))
        patched.attachments = readAll<ThreadMessageAttachment>(*objects);
    if (std::optional<QString> value = jsonString(json, u"subject"))
        patched.subject = *value;
    if (std::optional<QString> value = jsonString(json, u"threadApiId"))
        patched.threadApiId = *value;
    // Unlike in the constructor, an unknown status is ignored here, so a resolved message doesn't
    // drop back to meta.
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
    // Unset optionals are omitted; writeCbor() has to omit the same ones to keep its entry count
    // right.
    if (replyTo)
        json.insert(QStringLiteral("replyTo"), *replyTo);
    if (rfcId)
        json.insert(QStringLiteral("rfcId"), *rfcId);
    if (threadApiId)
        json.insert(QStringLiteral("threadApiId"), *threadApiId);
    return json;
}

namespace {

// The length is announced up front, so exactly that many items must follow before endArray().
void writeStrings(QCborStreamWriter &writer, const QStringList &values)
{
    writer.startArray(quint64(values.size()));
    for (const QString &value : values)
        writer.append(value);
    writer.endArray();
}

// Each writeCbor() call has to write exactly one CBOR item, or the array no longer matches its
// announced length.
template<class T> void writeEach(QCborStreamWriter &writer, const QList<T> &values)
{
    writer.startArray(quint64(values.size()));
    for (const T &value : values)
        value.writeCbor(writer);
    writer.endArray();
}

} // namespace

// Streams the message straight to the writer without building a JSON object first. The map
// announces its size before any entry: 19 fixed keys plus one for each optional that is set, so a
// message with replyTo and rfcId but no threadApiId announces 21. A new key must raise that number
// and go in at its sorted place.
void ThreadMessage::writeCbor(QCborStreamWriter &writer) const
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
    // Written as ISO 8601 text, the same as in json(), not as a tagged CBOR date.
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
    // Sorts before "threadId" because an uppercase A comes before an uppercase I.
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
