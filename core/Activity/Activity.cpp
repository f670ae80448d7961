/*
 * Carries an activity between the service's JSON, the store's objects and the plain value. Both
 * reading constructors start from the default one and then overwrite what their source holds. The
 * attribute names registered here, those read from a stored object and those written by
 * managedObject() must stay the same, or a field is lost on the way through the store.
 */
#include "Activity/Activity.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/EntityRegistry.h"
#include "SupportingFiles/JsonValues.h"

namespace orvanta {

namespace {

// isNew has no attribute, so it is not stored and an activity read back has it false.
const EntityRegistration activityEntity(EntityDescription(QStringLiteral("Activity"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("date"), AttributeType::Date },
        { QStringLiteral("updatedDate"), AttributeType::Date },
        { QStringLiteral("type"), AttributeType::String },
        { QStringLiteral("thread"), AttributeType::String },
        { QStringLiteral("message"), AttributeType::String },
        { QStringLiteral("draft"), AttributeType::String },
        { QStringLiteral("account"), AttributeType::String },
        { QStringLiteral("filename"), AttributeType::String },
        { QStringLiteral("url"), AttributeType::String },
        { QStringLiteral("recipient"), AttributeType::String },
        { QStringLiteral("subject"), AttributeType::String },
    },
    { { { QStringLiteral("id") } }, { { QStringLiteral("date") } } }));

} // namespace

// An activity whose source gives no date counts as happening now, which puts it at the top of a
// newest-first list.
Activity::Activity()
    : date(TimeSource::instance().currentDateTime())
    , updatedDate(TimeSource::instance().currentDateTime())
{
}

Activity::Activity(const QJsonObject &json)
    : Activity()
{
    id = jsonString(json, u"id").value_or(id);
    date = jsonDate(json, u"date").value_or(date);
    // The service's key is "updated", while the store's attribute is "updatedDate".
    updatedDate = jsonDate(json, u"updated").value_or(updatedDate);
    // The fallback applies to a text that is present but names no case. Without a "type" text the
    // field keeps unknown, its start value.
    if (const std::optional<QString> text = jsonString(json, u"type"))
        type = activityTypeFromRawValue(*text).value_or(ActivityType::read);
    // Assigned without a fallback: a missing text leaves the optional empty, which differs from an
    // empty text.
    recipient = jsonString(json, u"recipient");
    url = jsonString(json, u"url");
    filename = jsonString(json, u"filename");
    threadId = jsonString(json, u"thread");
    messageId = jsonString(json, u"message");
    draftId = jsonString(json, u"draft");
    accountId = jsonString(json, u"account");
    subject = jsonString(json, u"subject");
}

Activity::Activity(const ManagedObject &object)
    : Activity()
{
    id = object.string(u"id").value_or(id);
    date = object.date(u"date").value_or(date);
    updatedDate = object.date(u"updatedDate").value_or(updatedDate);
    recipient = object.string(u"recipient");
    if (const std::optional<QString> text = object.string(u"type"))
        type = activityTypeFromRawValue(*text).value_or(ActivityType::unknown);
    threadId = object.string(u"thread");
    messageId = object.string(u"message");
    draftId = object.string(u"draft");
    accountId = object.string(u"account");
    filename = object.string(u"filename");
    url = object.string(u"url");
    subject = object.string(u"subject");
}

QJsonObject Activity::json() const
{
    return QJsonObject { { QString(), QString() } };
}

// The id alone identifies a stored activity.
Query Activity::singleQuery() const
{
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

// Inserts on every call and does not itself look for an object with the same id.
ManagedObject &Activity::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(u"id", id);
    object.setValue(u"date", date);
    object.setValue(u"updatedDate", updatedDate);
    // Stored as text, which the constructor from a ManagedObject turns back into the case.
    object.setValue(u"type", rawValue(type));
    object.setValue(u"thread", threadId);
    object.setValue(u"message", messageId);
    object.setValue(u"draft", draftId);
    object.setValue(u"account", accountId);
    object.setValue(u"filename", filename);
    object.setValue(u"url", url);
    object.setValue(u"recipient", recipient);
    object.setValue(u"subject", subject);
    return object;
}

} // namespace orvanta
