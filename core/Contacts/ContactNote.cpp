/*
 * Converts a contact note between its three forms: the value in memory, the service's JSON and the
 * record in the local store. Each constructor first delegates to the default one, so fields that
 * the source lacks keep usable defaults, the dates being the current time. The attribute names in
 * the entity description, the reading constructor and managedObject() have to agree.
 */
#include "Contacts/ContactNote.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/EntityRegistry.h"
#include "Contacts/Contact.h"
#include "SupportingFiles/JsonValues.h"

namespace orvanta {

namespace {

// Registered while the program's static objects are built. isNew is no attribute, so a note read
// back from the store has it false.
const EntityRegistration contactNoteEntity(EntityDescription(QStringLiteral("ContactNote"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("created"), AttributeType::Date },
        { QStringLiteral("updatedDate"), AttributeType::Date },
        { QStringLiteral("body"), AttributeType::String },
        { QStringLiteral("team"), AttributeType::String },
        { QStringLiteral("contact"), AttributeType::String },
        { QStringLiteral("user"), AttributeType::String },
    },
    { { { QStringLiteral("id") } }, { { QStringLiteral("contact") } } }));

} // namespace

// updatedDate copies created, which works because created is declared first in the struct;
// swapping the two declarations would read an unset value.
ContactNote::ContactNote()
    : created(TimeSource::instance().currentDateTime())
    , updatedDate(created)
{
}

ContactNote::ContactNote(QString body, const Contact &contact, ContactType type)
    : ContactNote()
{
    // The parameter hides the member of the same name, hence this->.
    this->body = std::move(body);
    this->contact = contact.idHash(type);
}

ContactNote::ContactNote(const QJsonObject &json)
    : ContactNote()
{
    id = jsonString(json, u"id").value_or(QString());
    // The fallback is the time the default constructor has just set, so a missing or unreadable
    // date leaves the note dated now.
    created = jsonDate(json, u"created").value_or(created);
    // The service's key is "updated", while the store's attribute is "updatedDate".
    updatedDate = jsonDate(json, u"updated").value_or(updatedDate);
    team = jsonString(json, u"team");
    body = jsonString(json, u"body").value_or(QString());
    contact = jsonString(json, u"contact").value_or(QString());
    user = jsonString(json, u"user").value_or(QString());
}

ContactNote::ContactNote(const ManagedObject &object)
    : ContactNote()
{
    id = object.value(u"id").toString();
    if (const QVariant value = object.value(u"created"); value.isValid())
        created = value.toDateTime().toUTC();
    if (const QVariant value = object.value(u"updatedDate"); value.isValid())
        updatedDate = value.toDateTime().toUTC();
    body = object.value(u"body").toString();
    // A null has to stay an absent team: toString() would turn it into a present but empty one,
    // and the user's own note would look shared.
    if (const QVariant value = object.value(u"team"); value.isValid() && !value.isNull())
        team = value.toString();
    contact = object.value(u"contact").toString();
    user = object.value(u"user").toString();
}

QJsonObject ContactNote::json() const
{
    QJsonObject json { { QStringLiteral("id"), id }, { QStringLiteral("body"), body } };
    if (team)
        json.insert(QStringLiteral("team"), *team);
    return json;
}

Query ContactNote::singleQuery() const
{
    // The id alone identifies the record; the contact key plays no part.
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

ManagedObject &ContactNote::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(u"id", id);
    object.setValue(u"created", created);
    object.setValue(u"updatedDate", updatedDate);
    object.setValue(u"body", body);
    object.setValue(u"team", team);
    object.setValue(u"contact", contact);
    object.setValue(u"user", user);
    return object;
}

} // namespace orvanta
