#include "kit/BaseWindowController.h"

#include "kit/ViewController.h"

#include <QVBoxLayout>

namespace orvanta {

BaseWindowController::BaseWindowController(QObject *parent)
    : QObject(parent)
{
}

BaseWindowController::~BaseWindowController()
{
    delete m_window.data();
}

QWidget *BaseWindowController::window()
{
    if (!m_window) {
        m_window = makeWindow();
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        windowDidLoad();
    }
    return m_window;
}

void BaseWindowController::setContentViewController(ViewController *controller)
{
    QWidget *host = window();
    if (m_contentViewController) {
        if (QWidget *old = m_contentViewController->view()) {
            host->layout()->removeWidget(old);
            old->setParent(nullptr); // freed with its controller
        }
        delete m_contentViewController;
    }
    m_contentViewController = controller;
    if (controller) {
        controller->setParent(this);
        host->layout()->addWidget(controller->view());
    }
}

void BaseWindowController::showWindow()
{
    QWidget *shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void BaseWindowController::close()
{
    if (m_window)
        m_window->close();
}

QWidget *BaseWindowController::makeWindow()
{
    return new QWidget;
}

} // namespace orvanta
