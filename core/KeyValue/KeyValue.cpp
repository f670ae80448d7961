/*
 * Describes the stored form of a key-value record and converts between that row and the struct. At
 * static initialisation the entity is registered with its four attributes; afterwards a row is
 * found by key through singleQuery(), read by the ManagedObject constructor and written by
 * managedObject(). The attribute names are repeated as literals in the registration, the reader,
 * the writer and the query, so a rename has to reach all of them.
 */
#include "KeyValue/KeyValue.h"

#include "Base/Store/EntityRegistry.h"

#include <QVariantMap>

namespace orvanta {

namespace {

const EntityRegistration keyValueEntity(EntityDescription(KeyValue::entityName(),
    {
        { QStringLiteral("key"), AttributeType::String },
        { QStringLiteral("syncable"), AttributeType::Transformable },
        { QStringLiteral("string"), AttributeType::String },
        { QStringLiteral("expiration"), AttributeType::Date },
    },
    { { { QStringLiteral("key") } } }));

} // namespace

KeyValue::KeyValue(
    QString recordKey, std::optional<QJsonObject> object, std::optional<QString> text, std::optional<QDateTime> expiry)
    : key(std::move(recordKey))
    , syncable(std::move(object))
    , string(std::move(text))
    , expiration(std::move(expiry))
{
}

KeyValue::KeyValue(const ManagedObject &object)
{
    // The exact type is tested first because QVariant::toString() would also convert other kinds:
    // a stored number 5 would otherwise become the key "5".
    const QVariant storedKey = object.value(QStringLiteral("key"));
    if (storedKey.typeId() == QMetaType::QString)
        key = storedKey.toString();
    // A transformable reads back as the variant form of its CBOR value.
    const QVariant storedSyncable = object.value(QStringLiteral("syncable"));
    if (storedSyncable.typeId() == QMetaType::QVariantMap)
        syncable = QJsonObject::fromVariantMap(storedSyncable.toMap());
    const QVariant storedString = object.value(QStringLiteral("string"));
    if (storedString.typeId() == QMetaType::QString)
        string = storedString.toString();
    const QVariant storedExpiration = object.value(QStringLiteral("expiration"));
    if (storedExpiration.typeId() == QMetaType::QDateTime)
        expiration = storedExpiration.toDateTime();
}

Query KeyValue::singleQuery() const
{
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("key"), key } } };
}

ManagedObject &KeyValue::managedObject(ManagedObjectContext &context) const
{
    // Inserts without looking for a row that already has this key. The reference belongs to the
    // context, so the caller must not delete it.
    ManagedObject &object = context.insertNewObject(singleQuery().entity);
    object.setValue(QStringLiteral("key"), key);
    object.setValue(QStringLiteral("syncable"), syncable);
    object.setValue(QStringLiteral("string"), string);
    object.setValue(QStringLiteral("expiration"), expiration);
    return object;
}

} // namespace orvanta
