#pragma once

#include "Base/EntityDescription.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace orvanta {

// One row of a stored entity, detached from the store: the entity and a value
// per attribute. Reads hand out managed objects that no longer touch the
// store; a context's insertNewObject hands out one to fill before saving.
//
// Values are QVariants of the kinds AttributeCodec describes; an attribute
// without a value reads as an invalid QVariant. Setting an attribute the
// entity does not have is remembered and fails the save that would store the
// object.
class ManagedObject {
public:
    explicit ManagedObject(std::shared_ptr<const EntityDescription> entity);

    QString entityName() const;
    const EntityDescription *entity() const { return m_entity.get(); }

    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);

    // Values by attribute position, in the order of the description.
    const QVariant &valueAt(std::size_t position) const { return m_values[position]; }
    void setValueAt(std::size_t position, QVariant value) { m_values[position] = std::move(value); }

    // Why the object cannot be stored, if it cannot.
    const QString &problem() const { return m_problem; }

private:
    std::shared_ptr<const EntityDescription> m_entity;
    std::vector<QVariant> m_values;
    QString m_problem;
};

} // namespace orvanta
