/*
 * Finds an attribute's position by name in the entity description and reads or writes the value at
 * that position in a parallel vector. Reads go through find() and writes through slot(), and both
 * move a shared hint so that access in declared order hits at the first comparison. The typed
 * reads check the kind of what value() returns, while cborValue() and storedCbor() look at the
 * value as held. A read that misses yields nothing; a write that misses leaves a problem that
 * fails the insert.
 */
#include "Base/Store/ManagedObject.h"

#include "Base/Store/AttributeCodec.h"

namespace orvanta {

// The size comes from m_entity, which is declared before m_values and so is already set here.
// Without an entity there are no values: insertNewObject() hands out such an object for an unknown
// name.
ManagedObject::ManagedObject(std::shared_ptr<const EntityDescription> entity)
    : m_entity(std::move(entity))
    , m_values(m_entity ? m_entity->attributes().size() : 0)
{
}

ManagedObject::ManagedObject(std::shared_ptr<const EntityDescription> entity, std::vector<QVariant> values)
    : m_entity(std::move(entity))
    , m_values(std::move(values))
{
    Q_ASSERT(m_values.size() == (m_entity ? m_entity->attributes().size() : 0));
}

QString ManagedObject::entityName() const
{
    return m_entity ? m_entity->name() : QString();
}

const QVariant *ManagedObject::find(QAnyStringView key) const
{
    const int position = m_entity ? m_entity->indexOf(key, m_hint.get()) : -1;
    if (position < 0)
        return nullptr;
    // May point one past the last attribute; indexOf() takes it modulo the count, so with 3
    // attributes a hint of 3 starts again at 0.
    m_hint.set(std::size_t(position) + 1);
    return &m_values[std::size_t(position)];
}

QVariant ManagedObject::value(QAnyStringView key) const
{
    const QVariant *found = find(key);
    return found ? AttributeCodec::plain(*found) : QVariant();
}

std::optional<QString> ManagedObject::string(QAnyStringView key) const
{
    const QVariant held = value(key);
    if (held.typeId() != QMetaType::QString)
        return std::nullopt;
    return held.toString();
}

std::optional<QDateTime> ManagedObject::date(QAnyStringView key) const
{
    const QVariant held = value(key);
    if (held.typeId() != QMetaType::QDateTime)
        return std::nullopt;
    const QDateTime date = held.toDateTime();
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

std::optional<bool> ManagedObject::boolean(QAnyStringView key) const
{
    const QVariant held = value(key);
    if (held.typeId() != QMetaType::Bool)
        return std::nullopt;
    return held.toBool();
}

std::optional<qint64> ManagedObject::integer(QAnyStringView key) const
{
    const QVariant held = value(key);
    switch (held.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return held.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<QStringList> ManagedObject::strings(QAnyStringView key) const
{
    const QVariant held = value(key);
    if (held.typeId() == QMetaType::QStringList)
        return held.toStringList();
    if (held.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList strings;
    // An empty list passes through the loop and reads as an empty string list, not as absent.
    for (const QVariant &element : held.toList()) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

QCborValue ManagedObject::cborValue(QAnyStringView key) const
{
    const QVariant *found = find(key);
    return found ? AttributeCodec::cborOf(*found) : QCborValue();
}

const QByteArray *ManagedObject::storedCbor(QAnyStringView key) const
{
    const QVariant *found = find(key);
    return found ? AttributeCodec::storedBytes(*found) : nullptr;
}

QVariant *ManagedObject::slot(QAnyStringView key)
{
    if (!m_entity)
        return nullptr; // the context already refused the entity
    const int position = m_entity->indexOf(key, m_hint.get());
    if (position < 0) {
        // The first unknown name is kept, so later misses do not hide where the trouble began.
        if (m_problem.isEmpty())
            m_problem
                = QStringLiteral("the entity \"%1\" has no attribute \"%2\"").arg(m_entity->name(), key.toString());
        return nullptr;
    }
    m_hint.set(std::size_t(position) + 1);
    return &m_values[std::size_t(position)];
}

std::optional<QJsonObject> ManagedObject::dictionaryOf(const QVariant &held)
{
    if (held.typeId() == QMetaType::QVariantMap)
        return QJsonObject::fromVariantMap(held.toMap());
    if (held.typeId() == QMetaType::QJsonObject)
        return held.toJsonObject();
    return std::nullopt;
}

void ManagedObject::setValue(QAnyStringView key, const QVariant &value)
{
    // Without a slot the value is dropped, and slot() has already noted an unknown attribute.
    if (QVariant *held = slot(key))
        *held = value;
}

void ManagedObject::setValue(QAnyStringView key, QVariant &&value)
{
    if (QVariant *held = slot(key))
        *held = std::move(value);
}

} // namespace orvanta
