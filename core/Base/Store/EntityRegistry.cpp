/*
 * Keeps the registered descriptions in one process-wide map under a mutex and hands them out as
 * shared pointers to const copies. add() validates before it takes the lock, then tells a new
 * entry from a repeat and from a clash; a new entry alone raises the revision. Readers copy
 * pointers out under the same lock and use the descriptions after releasing it.
 */
#include "Base/Store/EntityRegistry.h"

#include "SupportingFiles/SystemLog.h"

#include <QCryptographicHash>

#include <algorithm>

namespace orvanta {

EntityRegistry &EntityRegistry::instance()
{
    // Built on the first call, so a registration in any translation unit finds it whatever order
    // static initialisation takes.
    static EntityRegistry *registry = new EntityRegistry; // used by static registrations; never destroyed
    return *registry;
}

bool EntityRegistry::add(const EntityDescription &entity)
{
    const QString problem = entity.validationError();
    if (!problem.isEmpty()) {
        qCWarning(systemLog).noquote() << QStringLiteral("Error: cannot register a stored entity: %1").arg(problem);
        return false;
    }
    // Table names are compared without regard to case by SQLite.
    const QString key = entity.name().toLower();
    std::lock_guard lock(m_mutex);
    if (const auto existing = m_entities.value(key)) {
        if (*existing == entity)
            return true;
        qCWarning(systemLog).noquote() << QStringLiteral(
            "Error: cannot register the entity \"%1\": another description is registered under that name")
                                              .arg(entity.name());
        return false;
    }
    m_entities.insert(key, std::make_shared<const EntityDescription>(entity));
    // Raised after the insert, so a store that sees the new revision also finds the new entity.
    m_revision.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

std::shared_ptr<const EntityDescription> EntityRegistry::entity(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entities.value(name.toLower());
    // The lookup ignores case for the clash check only; entity names match exactly.
    return found && found->name() == name ? found : nullptr;
}

std::vector<std::shared_ptr<const EntityDescription>> EntityRegistry::entities() const
{
    std::vector<std::shared_ptr<const EntityDescription>> all;
    {
        std::lock_guard lock(m_mutex);
        all.assign(m_entities.cbegin(), m_entities.cend());
    }
    std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) { return a->name() < b->name(); });
    return all;
}

// The result depends on the order of the list, so compare hashes of lists sorted alike, as
// entities() returns them.
QByteArray EntityRegistry::schemaHash(const std::vector<std::shared_ptr<const EntityDescription>> &entities)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto &entity : entities) {
        hash.addData(entity->canonicalText().toUtf8());
        hash.addData(QByteArrayView("\n"));
    }
    return hash.result().toHex();
}

} // namespace orvanta
