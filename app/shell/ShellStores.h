#pragma once

#include "state/LibraryStores.h"

namespace orvanta {

// The library's process-wide stores and the application's buses for the
// screens; each is made when a screen first asks for it, never before the
// library is configured.
const LibraryStores &shellStores();

} // namespace orvanta
