#pragma once

#include <memory>

namespace orvanta {

class BaseWindowController;

// The application delegate: owns the windows the application treats as its
// own. Screens reach it through app::appDelegate().
class AppDelegate {
public:
    virtual ~AppDelegate() = default;

    // The controller of the window treated as the main one (the main window
    // once a user is signed in).
    std::shared_ptr<BaseWindowController> windowController;
    // The main window's controller: made once and kept.
    std::shared_ptr<BaseWindowController> mainWindowController;
};

} // namespace orvanta
