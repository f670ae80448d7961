#pragma once

#include "state/LibraryStores.h"

namespace orvanta {

// Registers the main window's pane controllers, each as the initial
// controller (empty identifier) of its storyboard ("LeftSideBar", "Threads",
// "ThreadDetail", "RightSideBar", "Preferences"), and the undo toast as
// "Main"/"undoPopUpController", the later chooser as
// "ThreadDetail"/"laterViewController", making the screens with the stores
// the source gives, with the preferences' and the templates pane's
// registrations. Each call replaces the makers of the last one.
void registerMainWindowControllers(const LibraryStoresSource &stores);

} // namespace orvanta
