#include "Contacts/Contact.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/Session.h"
#include "Base/Store/EntityRegistry.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/StringEncodingHelpers.h"
#include "Team/TeamStore.h"
#include "User/User.h"

namespace orvanta {

namespace {

const EntityRegistration contactEntity(EntityDescription(QStringLiteral("Contact"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("updatedDate"), AttributeType::Date },
        { QStringLiteral("email"), AttributeType::String },
        { QStringLiteral("team"), AttributeType::String },
        { QStringLiteral("type"), AttributeType::String },
        { QStringLiteral("patchLevel"), AttributeType::Integer64 },
    },
    { { { QStringLiteral("email"), QStringLiteral("type") } } }));

} // namespace

Contact::Contact()
    : updatedDate(TimeSource::instance().currentDateTime())
{
}

Contact::Contact(const QJsonObject &json)
    : Contact()
{
    id = jsonString(json, u"id").value_or(QString());
    team = jsonString(json, u"team");
    if (const std::optional<QDateTime> updated = jsonDate(json, u"updated"))
        updatedDate = *updated;
    email = jsonString(json, u"email").value_or(QString());
}

Contact Contact::withEmail(const QString &email)
{
    Contact contact;
    contact.email = email.trimmed().toLower();
    return contact;
}

Contact::Contact(const ManagedObject &object)
    : Contact()
{
    id = object.value(u"id").toString();
    const QVariant updated = object.value(u"updatedDate");
    if (updated.isValid())
        updatedDate = updated.toDateTime().toUTC();
    email = object.value(u"email").toString();
    const QVariant teamValue = object.value(u"team");
    if (teamValue.isValid() && !teamValue.isNull())
        team = teamValue.toString();
    if (const std::optional<ContactType> kind = contactTypeFromRawValue(object.value(u"type").toString()))
        type = *kind;
    patchLevel.rawValue = object.value(u"patchLevel").toLongLong();
}

QJsonObject Contact::json() const
{
    QJsonObject json { { QStringLiteral("id"), id }, { QStringLiteral("email"), email } };
    if (team)
        json.insert(QStringLiteral("team"), *team);
    return json;
}

QString Contact::idHash(std::optional<ContactType> kind) const
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    QString owner;
    QLatin1Char marker('U');
    if (kind == ContactType::team) {
        if (const std::optional<Team> current = TeamStore::sharedInstance().currentTeam()) {
            owner = fnv1aHex(current->id);
            marker = QLatin1Char('T');
        }
    } else if (kind == ContactType::personal && user) {
        owner = fnv1aHex(user->id());
    }
    if (owner.isEmpty()) {
        if (team) {
            owner = fnv1aHex(*team);
            marker = QLatin1Char('T');
        } else if (user) {
            owner = fnv1aHex(user->id());
        } else {
            return QString();
        }
    }
    return owner + fnv1aHex(email) + marker;
}

Query Contact::singleQuery() const
{
    return Query { .entity = entityName(),
        .parameters
        = QueryParameters { { QStringLiteral("email"), email }, { QStringLiteral("type"), rawValue(type) } } };
}

ManagedObject &Contact::managedObject(ManagedObjectContext &context) const
{
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(u"id", id);
    object.setValue(u"updatedDate", updatedDate);
    object.setValue(u"email", email);
    object.setValue(u"team", team ? QVariant(*team) : QVariant());
    object.setValue(u"type", rawValue(type));
    object.setValue(u"patchLevel", patchLevel.rawValue);
    return object;
}

} // namespace orvanta
