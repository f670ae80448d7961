#include "Mail/ThreadStore.h"

namespace orvanta {

ThreadStore &ThreadStore::instance()
{
    static auto *store = new ThreadStore; // lives as long as the process
    return *store;
}

} // namespace orvanta
