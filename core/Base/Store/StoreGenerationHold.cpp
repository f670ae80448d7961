#include "Base/Store/StoreGenerationHold.h"

#include "Base/Store/CoreDataStackManager.h"
#include "SupportingFiles/SystemLog.h"

#include <variant>

namespace orvanta {

quint64 StoreGenerationHold::currentGeneration()
{
    return CoreDataStackManager::sharedManager().storeGeneration();
}

StoreGenerationHold::StoreGenerationHold(quint64 generation)
{
    CoreDataStackManager &manager = CoreDataStackManager::sharedManager();
    ContextOrError created = manager.createPrivateQueueContext();
    if (const auto *error = std::get_if<StoreError>(&created)) {
        qCWarning(systemLog).noquote()
            << QStringLiteral("Error: %1\nCould not hold the local store for a write").arg(error->description);
        return;
    }
    m_context = std::move(std::get<std::unique_ptr<ManagedObjectContext>>(created));
    // Read under the lease: a clear bumps the generation before it waits for
    // the leases, and deletes nothing until this one ends.
    m_current = manager.storeGeneration() == generation;
}

StoreGenerationHold::~StoreGenerationHold() = default;

} // namespace orvanta
