#pragma once

#include "state/LibraryStores.h"

namespace orvanta {

// The library's process-wide stores, gathered on the first call (never before
// the library is configured: the first call comes when the first screen is
// made); the same object for the rest of the process.
const LibraryStores &shellStores();

} // namespace orvanta
