#pragma once

#include "Base/Store/ManagedObjectContext.h"

#include <QtGlobal>

#include <memory>

namespace orvanta {

// Keeps the shared store from being cleared while the calling thread writes
// work that began in one store generation, and tells whether that generation
// is still current. A clear that came first leaves the hold stale; one that
// comes later waits until the hold ends, so what the thread writes meanwhile
// (Cache's calls nest inside the hold's lease) lands in the files of the
// generation checked, never in the store that replaces them.
class StoreGenerationHold {
public:
    // The shared store's generation now; work remembers it when it begins.
    static quint64 currentGeneration();

    explicit StoreGenerationHold(quint64 generation);
    ~StoreGenerationHold();
    StoreGenerationHold(const StoreGenerationHold &) = delete;
    StoreGenerationHold &operator=(const StoreGenerationHold &) = delete;

    // False when the store was cleared since generation, or could not be
    // opened (logged): nothing may be written for that work then.
    bool isCurrent() const { return m_current; }

private:
    std::unique_ptr<ManagedObjectContext> m_context;
    bool m_current = false;
};

} // namespace orvanta
