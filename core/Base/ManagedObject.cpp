/*
 * Stores one value per attribute in the order of the entity description, so access by key first
 * asks the description for the position.
 */
#include "Base/ManagedObject.h"

namespace orvanta {

// The size is read from m_entity, not from the moved-from parameter; this relies on m_entity being
// declared before m_values.
ManagedObject::ManagedObject(std::shared_ptr<const EntityDescription> entity)
    : m_entity(std::move(entity))
    , m_values(m_entity ? m_entity->attributes().size() : 0)
{
}

QString ManagedObject::entityName() const
{
    return m_entity ? m_entity->name() : QString();
}

QVariant ManagedObject::value(const QString &key) const
{
    const int position = m_entity ? m_entity->indexOf(key) : -1;
    return position < 0 ? QVariant() : m_values[std::size_t(position)];
}

void ManagedObject::setValue(const QString &key, const QVariant &value)
{
    if (!m_entity)
        return; // the context already refused the entity
    const int position = m_entity->indexOf(key);
    if (position < 0) {
        // The first unknown key is the one remembered; later ones leave the message as it is.
        if (m_problem.isEmpty())
            m_problem = QStringLiteral("the entity \"%1\" has no attribute \"%2\"").arg(m_entity->name(), key);
        return;
    }
    m_values[std::size_t(position)] = value;
}

} // namespace orvanta
