#pragma once

#include "Base/Store/EntityDescription.h"

#include <QByteArray>
#include <QHash>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace orvanta {

// The process-wide list of stored entities (the library's managed object
// model). Each stored model registers its description, usually with a static
// EntityRegistration next to its code; the store creates and migrates tables
// from what is registered when it opens, and again after a later addition.
class EntityRegistry {
public:
    static EntityRegistry &instance();

    // Adds an entity. Adding the same description again changes nothing; an
    // invalid description, or another one under a taken name, is refused and
    // logged.
    bool add(const EntityDescription &entity);

    std::shared_ptr<const EntityDescription> entity(const QString &name) const;
    // Every entity, ordered by name.
    std::vector<std::shared_ptr<const EntityDescription>> entities() const;

    // Grows with every addition, so a store can tell that it must migrate.
    quint64 revision() const { return m_revision.load(std::memory_order_acquire); }

    // A hash of every registered description: equal hashes, equal schemas.
    static QByteArray schemaHash(const std::vector<std::shared_ptr<const EntityDescription>> &entities);

private:
    EntityRegistry() = default;

    mutable std::mutex m_mutex;
    QHash<QString, std::shared_ptr<const EntityDescription>> m_entities; // by lower-case name
    std::atomic<quint64> m_revision = 0;
};

// Registers an entity when constructed; meant for a namespace-scope constant
// beside the model that owns the entity.
class EntityRegistration {
public:
    explicit EntityRegistration(const EntityDescription &entity) { EntityRegistry::instance().add(entity); }
};

} // namespace orvanta
