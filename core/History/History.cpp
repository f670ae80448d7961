/*
 * Parses one history record from JSON and gives it the form the store's models need. Each key is
 * read on its own, so one bad value does not disturb the other fields. The nested lists go through
 * one template that hands each JSON object to the model's own constructor.
 */
#include "History/History.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/EntityRegistry.h"
#include "SupportingFiles/JsonValues.h"

namespace orvanta {

namespace {

// The entity name here has to match entityName(), which singleQuery and managedObject use.
const EntityRegistration historyEntity(
    EntityDescription(QStringLiteral("History"), { { QStringLiteral("id"), AttributeType::String } }));

template<class Model> QList<Model> models(const QJsonObject &json, QStringView key)
{
    QList<Model> list;
    if (const std::optional<QList<QJsonObject>> elements = jsonObjectArray(json, key)) {
        list.reserve(elements->size());
        for (const QJsonObject &element : *elements)
            list.append(Model(element));
    }
    return list;
}

} // namespace

History::History()
    : updatedDate(TimeSource::instance().currentDateTime())
{
}

// Delegating first gives each field its start value, so a record with no readable date keeps the
// time it was parsed.
History::History(const QJsonObject &json)
    : History()
{
    id = jsonString(json, u"id").value_or(QString());
    // A text outside the known names becomes unknown, and json() then writes "unknown" instead of
    // the text received.
    if (const std::optional<QString> text = jsonString(json, u"object"))
        object = historyObjectFromRawValue(*text).value_or(HistoryObject::unknown);
    if (const std::optional<QDateTime> date = jsonDate(json, u"updated"))
        updatedDate = *date;
    new_ = jsonStringArray(json, u"new").value_or(QStringList());
    updated = jsonStringArray(json, u"updated").value_or(QStringList());
    deleted = jsonStringArray(json, u"deleted").value_or(QStringList());
    threads = models<Thread>(json, u"threads");
    teamMembers = models<TeamMember>(json, u"teamMembers");
    contacts = models<Contact>(json, u"contacts");
    if (const std::optional<QString> text = jsonString(json, u"clear"))
        clear = historyClearFromRawValue(*text).value_or(HistoryClear::none);
    // Stays optional, so a missing key remains distinct from an empty text.
    clearAccount = jsonString(json, u"clearAccount");
    contactGroups = models<ContactGroup>(json, u"contactGroups");
    contactNotes = models<ContactNote>(json, u"contactNotes");
}

History::History(const ManagedObject &)
    : History()
{
}

QJsonObject History::json() const
{
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("object"), rawValue(object) } };
}

Query History::singleQuery() const
{
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

ManagedObject &History::managedObject(ManagedObjectContext &context) const
{
    return context.insertNewObject(entityName());
}

} // namespace orvanta
