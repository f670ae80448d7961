/*
 * Registers the stored entity of a contact group and converts groups to and from service JSON and
 * stored rows. Every other constructor starts from the default one, so a date missing from the
 * input keeps the current time. The attribute names registered here must match the keys used when
 * rows are read, written and queried.
 */
#include "Contacts/ContactGroup.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/EntityRegistry.h"
#include "SupportingFiles/JsonValues.h"

namespace orvanta {

namespace {

const EntityRegistration contactGroupEntity(EntityDescription(QStringLiteral("ContactGroup"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("name"), AttributeType::String },
        { QStringLiteral("created"), AttributeType::Date },
        { QStringLiteral("updatedDate"), AttributeType::Date },
        { QStringLiteral("team"), AttributeType::String },
    },
    { { { QStringLiteral("id") } } }));

} // namespace

ContactGroup::ContactGroup()
    : created(TimeSource::instance().currentDateTime())
    , updatedDate(created)
{
}

ContactGroup::ContactGroup(QString name, std::optional<QString> team)
    : ContactGroup()
{
    this->name = std::move(name);
    this->team = std::move(team);
}

ContactGroup::ContactGroup(const QJsonObject &json)
    : ContactGroup()
{
    id = jsonString(json, u"id").value_or(QString());
    created = jsonDate(json, u"created").value_or(created);
    // The service calls this key "updated", while the stored attribute is "updatedDate".
    updatedDate = jsonDate(json, u"updated").value_or(updatedDate);
    name = jsonString(json, u"name").value_or(QString());
    team = jsonString(json, u"team");
}

ContactGroup::ContactGroup(const ManagedObject &object)
    : ContactGroup()
{
    id = object.value(u"id").toString();
    name = object.value(u"name").toString();
    // Without the validity check, a missing value would replace the default date with an invalid
    // one.
    if (const QVariant value = object.value(u"created"); value.isValid())
        created = value.toDateTime().toUTC();
    if (const QVariant value = object.value(u"updatedDate"); value.isValid())
        updatedDate = value.toDateTime().toUTC();
    team = object.string(u"team");
}

// The dates are not sent, and a group without a team omits the key instead of sending null.
QJsonObject ContactGroup::json() const
{
    QJsonObject json { { QStringLiteral("id"), id }, { QStringLiteral("name"), name } };
    if (team)
        json.insert(QStringLiteral("team"), *team);
    return json;
}

Query ContactGroup::singleQuery() const
{
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

// Inserts a new row on every call, without looking for one with the same id.
ManagedObject &ContactGroup::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(u"id", id);
    object.setValue(u"name", name);
    object.setValue(u"created", created);
    object.setValue(u"updatedDate", updatedDate);
    object.setValue(u"team", team);
    return object;
}

} // namespace orvanta
