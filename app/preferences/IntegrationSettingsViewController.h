#pragma once

#include <optional>

namespace orvanta {

// The integration settings pop-over over the main window. Only its entry is
// here so far: showWithCreated keeps its argument and shows nothing; the
// pop-over comes with the preferences panes.
class IntegrationSettingsViewController {
public:
    // Opens the pop-over; created: the connection just made a new
    // integration.
    static void showWithCreated(bool created);
    // The argument of the last showWithCreated, none before the first.
    static std::optional<bool> lastCreated();
};

} // namespace orvanta
