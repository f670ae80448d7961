#pragma once

#include "state/LibraryStores.h"

namespace orvanta {

// The library's process-wide stores for the screens; each is made when a
// screen first asks for it, never before the library is configured.
const LibraryStores &shellStores();

} // namespace orvanta
