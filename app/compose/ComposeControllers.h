#pragma once

#include "state/LibraryStores.h"

namespace orvanta {

// Registers the compose window and the recipients header's lists with the
// controller factory, the window made with the stores the source gives when
// it is made. Each call registers again, so the latest source is the one the
// makers ask.
void registerComposeControllers(const LibraryStoresSource &stores);

} // namespace orvanta
