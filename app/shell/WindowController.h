#pragma once

#include "kit/BaseWindowController.h"

namespace orvanta {

class Window;

// The controller of the main window (a Window). Only this class counts as a
// WindowController for the application delegate.
class WindowController : public BaseWindowController {
public:
    explicit WindowController(QObject *parent = nullptr);

    Window *mainWindow();

protected:
    QWidget *makeWindow() override;
    void windowDidLoad() override;
};

} // namespace orvanta
