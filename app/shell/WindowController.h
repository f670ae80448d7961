#pragma once

#include "kit/BaseWindowController.h"

namespace orvanta {

class NotificationViewController;
class Window;

// The controller of the main window (a Window). Only this class counts as a
// WindowController for the application delegate.
class WindowController : public BaseWindowController {
public:
    explicit WindowController(QObject *parent = nullptr);

    Window *mainWindow();
    // The notification bar at the top of the content, under the title-bar
    // strip; made with the window.
    NotificationViewController *notificationViewController();

protected:
    QWidget *makeWindow() override;
    void windowDidLoad() override;

private:
    NotificationViewController *m_notifications = nullptr;
};

} // namespace orvanta
