#pragma once

#include "state/LibraryStores.h"

namespace orvanta {

// Registers the sign-in screens with the controller factory under their
// "Main" identifiers, made with the stores the source gives; a later call
// replaces the makers, so the latest source is the one used.
void registerSignInControllers(const LibraryStoresSource &stores);

} // namespace orvanta
