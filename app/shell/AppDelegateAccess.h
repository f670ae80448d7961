#pragma once

namespace orvanta {
class AppDelegate;
}

namespace orvanta::app {

// The application's delegate. Installed once at launch, before any screen
// exists; reading it earlier stops the program with a message. Only the shell
// reads it: the floors below are handed what they need.
AppDelegate &appDelegate();
void installAppDelegate(AppDelegate *delegate);

} // namespace orvanta::app
