#pragma once

namespace orvanta {

// Registers the main window's pane controllers, each as the initial
// controller (empty identifier) of its storyboard ("LeftSideBar", "Threads",
// "ThreadDetail", "RightSideBar", "Preferences"), and the undo toast as
// "Main"/"undoPopUpController", the later chooser as
// "ThreadDetail"/"laterViewController". Once; later calls do nothing.
void registerMainWindowControllers();

} // namespace orvanta
