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
    id = object.string(u"id").value_or(id);
    smtpId = object.string(u"smtpId");
    from = object.string(u"from").value_or(from);
    to = object.strings(u"to").value_or(to);
    cc = object.strings(u"cc").value_or(cc);
    bcc = object.strings(u"bcc").value_or(bcc);
    replyTo = object.string(u"replyTo");
    subject = object.string(u"subject").value_or(subject);
    history = object.string(u"history");
    accountId = object.string(u"accountId").value_or(accountId);
    date = object.date(u"date").value_or(date);
    preview = object.string(u"preview");
    sent = object.boolean(u"sent").value_or(sent);
    if (const QVariant value = object.value(u"attachments"); value.typeId() == QMetaType::QVariantList) {
        // Only an array of dictionaries counts; anything else leaves none.
        QList<std::shared_ptr<Attachment>> read;
        bool allDictionaries = true;
        for (const QVariant &element : value.toList()) {
            const std::optional<QJsonObject> json = ManagedObject::dictionaryOf(element);
            if (!json) {
                allDictionaries = false;
                break;
            }
            read.append(std::make_shared<Attachment>(*json));
        }
        if (allDictionaries)
            attachments = std::move(read);
    }
    threadId = object.string(u"threadId").value_or(threadId);
    listId = object.string(u"listId");
    body = object.string(u"body");
    unsubscribeUrl = object.string(u"unsubscribeUrl");
    isTracked = object.boolean(u"isTracked").value_or(isTracked);
    tracks = object.integer(u"tracks").value_or(tracks);
    cancelBy = object.date(u"cancelBy");
    threadApiId = object.string(u"threadApiId");
    if (const std::optional<QJsonObject> json = object.dictionary(u"blockedPixel"))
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
    object.setValue(u"replyTo", replyTo);
    object.setValue(u"body", body);
    object.setValue(u"unsubscribeUrl", unsubscribeUrl);
    object.setValue(u"smtpId", smtpId);
    object.setValue(u"history", history);
    object.setValue(u"preview", preview);
    object.setValue(u"listId", listId);
    object.setValue(u"threadApiId", threadApiId);
    object.setValue(u"date", date);
    object.setValue(u"cancelBy", cancelBy);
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
