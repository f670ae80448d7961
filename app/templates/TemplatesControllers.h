#pragma once

#include "state/LibraryStores.h"

namespace orvanta {

// Registers the templates pane of the preferences as the nib
// "PreferencesTemplatesViewController". Each call replaces the maker of the
// last one.
void registerTemplatesControllers(const LibraryStoresSource &stores);

} // namespace orvanta
