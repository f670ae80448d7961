#pragma once

#include "state/LibraryStores.h"

namespace orvanta {

// Registers the preferences: the storyboard "Preferences" with the container
// as its initial controller, the menu ("menuViewController") and the panes
// "generalViewController", "accountsViewController",
// "notificationsViewController", "composingViewController" and
// "advancedViewController", and the nibs "PreferencesTeamViewController" and
// "PreferencesIntegrationsViewController", making them with the stores the
// source gives. Each call replaces the makers of the last one.
void registerPreferencesControllers(const LibraryStoresSource &stores);

} // namespace orvanta
