#pragma once

#include "state/LibraryStores.h"

namespace orvanta {

// Registers the sign-in screens with the controller factory under their
// "Main" identifiers; once per process, safe to call again.
void registerSignInControllers();
// The same, making the screens with the stores the source gives.
void registerSignInControllers(const LibraryStoresSource &stores);

} // namespace orvanta
