#include "shell/WindowController.h"

#include "shell/NotificationViewController.h"
#include "shell/Window.h"

#include <QLayout>

namespace orvanta {

WindowController::WindowController(QObject *parent)
    : BaseWindowController(parent)
{
}

Window *WindowController::mainWindow()
{
    return static_cast<Window *>(window());
}

NotificationViewController *WindowController::notificationViewController()
{
    window();
    return m_notifications;
}

QWidget *WindowController::makeWindow()
{
    auto *made = new Window;
    made->setWindowTitle(QStringLiteral("Orvanta"));
    return made;
}

void WindowController::windowDidLoad()
{
    // The window's own title-bar strip goes above whatever content comes.
    auto *made = static_cast<Window *>(window());
    made->layout()->addWidget(made->stoplightStrip());
    // The bar goes above the content, which the layout adds after it.
    m_notifications = new NotificationViewController(nullptr, this);
    made->layout()->addWidget(m_notifications->view());
}

} // namespace orvanta
