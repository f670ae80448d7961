#include "Mail/Records/Message.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/Session.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Sync/LazyModel.h"
#include "Mail/Records/ThreadMessage.h"
#include "User/Account.h"
#include "User/User.h"

#include <QVariantList>
#include <QVariantMap>

namespace orvanta {

static_assert(LazyModel<Message>);

namespace {

const EntityRegistration messageEntity(EntityDescription(QStringLiteral("Message"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("threadApiId"), AttributeType::String },
        { QStringLiteral("smtpId"), AttributeType::String },
        { QStringLiteral("date"), AttributeType::Date },
        { QStringLiteral("from"), AttributeType::String },
        { QStringLiteral("to"), AttributeType::Transformable },
        { QStringLiteral("toString"), AttributeType::String },
        { QStringLiteral("cc"), AttributeType::Transformable },
        { QStringLiteral("ccString"), AttributeType::String },
        { QStringLiteral("bcc"), AttributeType::Transformable },
        { QStringLiteral("replyTo"), AttributeType::String },
        { QStringLiteral("subject"), AttributeType::String },
        { QStringLiteral("threadId"), AttributeType::String },
        { QStringLiteral("body"), AttributeType::String },
        { QStringLiteral("listId"), AttributeType::String },
        { QStringLiteral("history"), AttributeType::String },
        { QStringLiteral("preview"), AttributeType::String },
        { QStringLiteral("accountId"), AttributeType::String },
        { QStringLiteral("unsubscribeUrl"), AttributeType::String },
        { QStringLiteral("attachments"), AttributeType::Transformable },
        { QStringLiteral("sent"), AttributeType::Boolean },
        { QStringLiteral("isTracked"), AttributeType::Boolean },
        { QStringLiteral("cancelBy"), AttributeType::Date },
        { QStringLiteral("tracks"), AttributeType::Integer64 },
        { QStringLiteral("blockedPixel"), AttributeType::Transformable },
    },
    {
        // the replace key
        { { QStringLiteral("accountId"), QStringLiteral("id") } },
        // a thread's messages by date
        { { QStringLiteral("threadId"), QStringLiteral("date") } },
        { { QStringLiteral("id") } },
    }));

std::optional<QString> storedString(const ManagedObject &object, QAnyStringView key)
{
    const QVariant value = object.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QDateTime> storedDate(const ManagedObject &object, QAnyStringView key)
{
    const QVariant value = object.value(key);
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
        return std::nullopt;
    return value.toDateTime().toUTC();
}

std::optional<bool> storedBool(const ManagedObject &object, QAnyStringView key)
{
    const QVariant value = object.value(key);
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> storedInteger(const ManagedObject &object, QAnyStringView key)
{
    const QVariant value = object.value(key);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<QStringList> storedStrings(const ManagedObject &object, QAnyStringView key)
{
    const QVariant value = object.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList strings;
    for (const QVariant &element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

std::optional<QJsonObject> dictionary(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return QJsonObject::fromVariantMap(value.toMap());
    if (value.typeId() == QMetaType::QJsonObject)
        return value.toJsonObject();
    return std::nullopt;
}

QVariant optionalValue(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

Message::Message()
    : date(TimeSource::instance().currentDateTime())
{
}

Message::Message(const QJsonObject &)
    : Message()
{
}

Message::Message(const ManagedObject &object)
    : Message()
{
    id = storedString(object, u"id").value_or(id);
    smtpId = storedString(object, u"smtpId");
    from = storedString(object, u"from").value_or(from);
    to = storedStrings(object, u"to").value_or(to);
    cc = storedStrings(object, u"cc").value_or(cc);
    bcc = storedStrings(object, u"bcc").value_or(bcc);
    replyTo = storedString(object, u"replyTo");
    subject = storedString(object, u"subject").value_or(subject);
    history = storedString(object, u"history");
    accountId = storedString(object, u"accountId").value_or(accountId);
    date = storedDate(object, u"date").value_or(date);
    preview = storedString(object, u"preview");
    sent = storedBool(object, u"sent").value_or(sent);
    if (const QVariant value = object.value(u"attachments"); value.typeId() == QMetaType::QVariantList) {
        // Only an array of dictionaries counts; anything else leaves none.
        QList<std::shared_ptr<Attachment>> read;
        bool allDictionaries = true;
        for (const QVariant &element : value.toList()) {
            const std::optional<QJsonObject> json = dictionary(element);
            if (!json) {
                allDictionaries = false;
                break;
            }
            read.append(std::make_shared<Attachment>(*json));
        }
        if (allDictionaries)
            attachments = std::move(read);
    }
    threadId = storedString(object, u"threadId").value_or(threadId);
    listId = storedString(object, u"listId");
    body = storedString(object, u"body");
    unsubscribeUrl = storedString(object, u"unsubscribeUrl");
    isTracked = storedBool(object, u"isTracked").value_or(isTracked);
    tracks = storedInteger(object, u"tracks").value_or(tracks);
    cancelBy = storedDate(object, u"cancelBy");
    threadApiId = storedString(object, u"threadApiId");
    if (const std::optional<QJsonObject> json = dictionary(object.value(u"blockedPixel")))
        blockedPixel = BlockedPixel(*json);
}

Query Message::singleQuery() const
{
    return Query { .entity = entityName(),
        .parameters = QueryParameters { { QStringLiteral("accountId"), accountId }, { QStringLiteral("id"), id } } };
}

ManagedObject &Message::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(u"id", id);
    object.setValue(u"from", from);
    object.setValue(u"subject", subject);
    object.setValue(u"accountId", accountId);
    object.setValue(u"threadId", threadId);
    object.setValue(u"to", QVariant(QVariantList(to.begin(), to.end())));
    object.setValue(u"cc", QVariant(QVariantList(cc.begin(), cc.end())));
    object.setValue(u"bcc", QVariant(QVariantList(bcc.begin(), bcc.end())));
    object.setValue(u"toString", to.join(QLatin1Char(',')));
    object.setValue(u"ccString", cc.join(QLatin1Char(',')));
    object.setValue(u"replyTo", optionalValue(replyTo));
    object.setValue(u"body", optionalValue(body));
    object.setValue(u"unsubscribeUrl", optionalValue(unsubscribeUrl));
    object.setValue(u"smtpId", optionalValue(smtpId));
    object.setValue(u"history", optionalValue(history));
    object.setValue(u"preview", optionalValue(preview));
    object.setValue(u"listId", optionalValue(listId));
    object.setValue(u"threadApiId", optionalValue(threadApiId));
    object.setValue(u"date", date);
    object.setValue(u"cancelBy", cancelBy ? QVariant(*cancelBy) : QVariant());
    object.setValue(u"sent", sent);
    object.setValue(u"isTracked", isTracked);
    object.setValue(u"tracks", qlonglong(tracks));
    QVariantList storedAttachments;
    storedAttachments.reserve(attachments.size());
    for (const std::shared_ptr<Attachment> &attachment : attachments) {
        if (attachment)
            storedAttachments.append(attachment->json().toVariantMap());
    }
    object.setValue(u"attachments", storedAttachments);
    object.setValue(u"blockedPixel", blockedPixel ? QVariant(blockedPixel->json().toVariantMap()) : QVariant());
    return object;
}

Message Message::patch(const Message &message, const Commit &) const
{
    return message;
}

std::shared_ptr<Account> Message::account() const
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user)
        return nullptr;
    return user->accountForId(accountId);
}

Message Message::fromSummary(const ThreadMessage &meta)
{
    Message message;
    message.id = meta.id;
    message.accountId = meta.accountId;
    message.threadId = meta.threadId;
    message.sent = meta.sent;
    message.read = meta.read;
    message.date = meta.internalDate;
    message.from = meta.from;
    message.replyTo = meta.replyTo;
    message.to = meta.to;
    message.cc = meta.cc;
    message.bcc = meta.bcc;
    message.threadApiId = meta.threadApiId;
    message.smtpId = meta.rfcId;
    message.isTracked = meta.tracked;
    message.tracks = meta.tracks;
    message.preview = meta.snippet;
    message.starred = meta.starred;
    return message;
}

} // namespace orvanta
