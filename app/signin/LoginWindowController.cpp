#include "signin/LoginWindowController.h"

#include "controls/ScrollViews.h"

#include <QApplication>
#include <QCloseEvent>

namespace orvanta {

LoginWindowController::LoginWindowController(QObject *parent)
    : BaseWindowController(parent)
{
}

QWidget *LoginWindowController::makeWindow()
{
    auto *window = new LoginWindow;
    window->setWindowFlag(Qt::Window);
    window->setWindowTitle(QStringLiteral("Orvanta"));
    window->resize(460, 640);
    window->installEventFilter(this);
    return window;
}

bool LoginWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Closed by the person (not by the switch to the main window): nothing
    // else is on screen, so the application ends.
    if (event->type() == QEvent::Close && event->spontaneous() && watched == window())
        QCoreApplication::quit();
    return BaseWindowController::eventFilter(watched, event);
}

} // namespace orvanta
