#pragma once

namespace orvanta {

// Registers the controllers of the launch with the controller factory under
// the names the delegate asks for ("Main": "mainWindowController",
// "loginWindowController"), and installs the opener of the sidebar footer's
// menu; once per process, safe to call again.
void registerShellControllers();

} // namespace orvanta
