// Thread as a row of the local store: one flat row per thread, with the
// values lists select, count and sort by computed from the messages, and the
// summaries and the waiting state archived inside it.
#include "Mail/Records/Thread.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/AttributeCodec.h"
#include "Base/Store/CborWriter.h"
#include "Base/Store/EntityRegistry.h"

#include <QCborArray>
#include <QCborMap>
#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>

namespace orvanta {

namespace {

// The indexes serve the queries of the lists and the store: a box page of
// one account by date, the unread counts by box, the sent and follow-up boxes
// by lastSent, the follow-up reminders not put away to read later, and the
// unread threads of lists.
const EntityRegistration threadEntity(EntityDescription(QStringLiteral("Thread"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("participants"), AttributeType::Transformable },
        { QStringLiteral("participantsString"), AttributeType::String },
        { QStringLiteral("subject"), AttributeType::String },
        { QStringLiteral("hasAttachments"), AttributeType::Boolean },
        { QStringLiteral("read"), AttributeType::Boolean },
        { QStringLiteral("sent"), AttributeType::Boolean },
        { QStringLiteral("accountId"), AttributeType::String },
        { QStringLiteral("internalDate"), AttributeType::Date },
        { QStringLiteral("when"), AttributeType::Date },
        { QStringLiteral("snippet"), AttributeType::String },
        { QStringLiteral("box"), AttributeType::String },
        { QStringLiteral("listId"), AttributeType::String },
        { QStringLiteral("count"), AttributeType::Integer64 },
        { QStringLiteral("messages"), AttributeType::Transformable },
        { QStringLiteral("status"), AttributeType::String },
        { QStringLiteral("lastSent"), AttributeType::Date },
        { QStringLiteral("sortDate"), AttributeType::Date },
        { QStringLiteral("apiId"), AttributeType::String },
        { QStringLiteral("lastQuery"), AttributeType::String },
        { QStringLiteral("rfcId"), AttributeType::String },
        { QStringLiteral("waiting"), AttributeType::Transformable },
        { QStringLiteral("starred"), AttributeType::Boolean },
    },
    {
        { { QStringLiteral("id") } },
        { { QStringLiteral("box"), QStringLiteral("accountId"), QStringLiteral("sortDate") } },
        { { QStringLiteral("box"), QStringLiteral("read"), QStringLiteral("accountId") } },
        { { QStringLiteral("sent"), QStringLiteral("lastSent") } },
        { { QStringLiteral("when"), QStringLiteral("accountId") } },
        // The mail providers' passes: an account's unresolved threads.
        { { QStringLiteral("accountId"), QStringLiteral("status") } },
        // The sidebar's unread count of a list and the lists below it.
        { { QStringLiteral("listId"), QStringLiteral("read") } },
    }));

} // namespace

QString Thread::entityName()
{
    return QStringLiteral("Thread");
}

Query Thread::singleQuery() const
{
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

ManagedObject &Thread::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    const QStringList participantList = participants();
    QList<const Message *> byDate;
    byDate.reserve(messages.size());
    for (const Message &message : messages)
        byDate.append(&message);
    std::stable_sort(byDate.begin(), byDate.end(),
        [](const Message *a, const Message *b) { return a->internalDate < b->internalDate; });
    // Written straight to CBOR: the same bytes as the summaries' JSON array
    // without building it.
    QByteArray storedMessages;
    {
        CborWriter writer(&storedMessages);
        writer.startArray(quint64(byDate.size()));
        for (const Message *message : byDate)
            message->writeCbor(writer);
        writer.endArray();
    }

    object.setValue(u"id", id);
    object.setValue(u"participants", participantList);
    object.setValue(u"participantsString", participantList.join(QStringLiteral(", ")));
    object.setValue(u"subject", subject);
    object.setValue(u"hasAttachments", hasAttachments());
    object.setValue(u"read", read());
    object.setValue(u"sent", sent());
    object.setValue(u"accountId", accountId);
    object.setValue(u"internalDate", internalDate);
    object.setValue(u"when", when);
    object.setValue(u"snippet", snippet());
    object.setValue(u"box", rawValue(box));
    object.setValue(u"listId", listId);
    object.setValue(u"count", qlonglong(messages.size()));
    object.setValue(u"messages", AttributeCodec::encodedCbor(std::move(storedMessages)));
    object.setValue(u"status", rawValue(status));
    object.setValue(u"lastSent", lastSent);
    object.setValue(u"sortDate", sortDate);
    object.setValue(u"apiId", apiId);
    object.setValue(u"lastQuery", lastQuery);
    object.setValue(u"rfcId", rfcId());
    object.setValue(u"waiting", waiting ? QVariant(waiting->json()) : QVariant());
    object.setValue(u"starred", starred());
    return object;
}

QStringList Thread::attributesRead()
{
    static const QStringList names { QStringLiteral("id"), QStringLiteral("subject"), QStringLiteral("accountId"),
        QStringLiteral("internalDate"), QStringLiteral("when"), QStringLiteral("box"), QStringLiteral("listId"),
        QStringLiteral("messages"), QStringLiteral("status"), QStringLiteral("lastSent"), QStringLiteral("sortDate"),
        QStringLiteral("apiId"), QStringLiteral("lastQuery"), QStringLiteral("waiting") };
    return names;
}

QStringList Thread::attributesReadEncoded()
{
    static const QStringList names { QStringLiteral("messages") };
    return names;
}

Thread::Thread(const ManagedObject &object)
{
    const QDateTime now = TimeSource::instance().currentDateTime();
    id = object.string(u"id").value_or(QString());
    subject = object.string(u"subject").value_or(QStringLiteral("(No Subject)"));
    accountId = object.string(u"accountId").value_or(QString());
    internalDate = object.date(u"internalDate").value_or(now);
    when = object.date(u"when");
    if (const std::optional<QString> text = object.string(u"box"))
        box = boxFromRawValue(*text).value_or(Box::archive);
    listId = object.string(u"listId");
    // Stored summaries take the thread's id and account, never its apiId:
    // the providers read it from the thread.
    // Read from the stored CBOR without its QVariant or JSON form: streamed
    // when it is as written, else from its parsed value.
    const QByteArray *bytes = object.storedCbor(u"messages");
    std::optional<QList<Message>> streamed
        = bytes ? Message::listFromCbor(*bytes, accountId, id) : std::optional<QList<Message>>();
    const QCborValue stored = streamed ? QCborValue() : object.cborValue(u"messages");
    if (streamed) {
        messages = std::move(*streamed);
    } else if (stored.isArray()) {
        const QCborArray array = stored.toArray();
        const bool allObjects
            = std::all_of(array.begin(), array.end(), [](const QCborValue &value) { return value.isMap(); });
        if (allObjects) {
            messages.reserve(array.size());
            for (const QCborValue &value : array)
                messages.append(Message::fromCbor(value.toMap(), accountId, id, std::nullopt));
        }
    }
    if (const std::optional<QString> text = object.string(u"status"))
        status = threadStatusFromRawValue(*text).value_or(Status::meta);
    lastSent = object.date(u"lastSent");
    sortDate = object.date(u"sortDate").value_or(internalDate);
    apiId = object.string(u"apiId");
    lastQuery = object.string(u"lastQuery");
    const QCborValue storedWaiting = object.cborValue(u"waiting");
    if (storedWaiting.isMap())
        waiting = ThreadWaiting(storedWaiting.toMap().toJsonObject());
}

} // namespace orvanta
