#pragma once

#include <functional>

class QWidget;

namespace orvanta {

// What the preferences ask of the program's shell, filled once by the shell
// when it registers its controllers; the panes never reach the shell
// themselves. A hook left unset skips its step.
struct PreferencesHooks {
    // Whether the desktop hands "mailto" links to this program.
    std::function<bool()> isDefaultMailApp;
    // On: this program takes "mailto" links; off: they go back to the
    // handler it replaced.
    std::function<void(bool on)> registerDefaultMailApp;
    // Opens the sign-in and setup window of a further mailbox.
    std::function<void()> showAddAccountWindow;
    // Whether the main window shows its thread list, contact sidebar and
    // left sidebar.
    std::function<bool()> mainWindowHasPanes;
    // Reloads the tables of the thread list, the contact sidebar and the
    // left sidebar, in that order.
    std::function<void()> reloadMainWindowTables;
    // The main window when it is loaded, else null: pop-overs the panes
    // open sit over it.
    std::function<QWidget *()> mainWindow;
    // Recounts the launcher badge by the dock-count setting.
    std::function<void()> updateDockBadge;
};

// Replaces the hooks (the shell at start-up, a test with its recorders).
void setPreferencesHooks(PreferencesHooks hooks);
const PreferencesHooks &preferencesHooks();

} // namespace orvanta
