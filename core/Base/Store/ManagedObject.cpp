#include "Base/Store/ManagedObject.h"

#include "Base/Store/AttributeCodec.h"

namespace orvanta {

ManagedObject::ManagedObject(std::shared_ptr<const EntityDescription> entity)
    : m_entity(std::move(entity))
    , m_values(m_entity ? m_entity->attributes().size() : 0)
{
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
    m_hint.set(std::size_t(position) + 1);
    return &m_values[std::size_t(position)];
}

QVariant ManagedObject::value(QAnyStringView key) const
{
    const QVariant *found = find(key);
    return found ? AttributeCodec::plain(*found) : QVariant();
}

QCborValue ManagedObject::cborValue(QAnyStringView key) const
{
    const QVariant *found = find(key);
    return found ? AttributeCodec::cborOf(*found) : QCborValue();
}

void ManagedObject::setValue(QAnyStringView key, const QVariant &value)
{
    if (!m_entity)
        return; // the context already refused the entity
    const int position = m_entity->indexOf(key, m_hint.get());
    if (position < 0) {
        if (m_problem.isEmpty())
            m_problem
                = QStringLiteral("the entity \"%1\" has no attribute \"%2\"").arg(m_entity->name(), key.toString());
        return;
    }
    m_hint.set(std::size_t(position) + 1);
    m_values[std::size_t(position)] = value;
}

} // namespace orvanta
