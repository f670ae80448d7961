#include "kit/BaseWindowController.h"

#include "kit/ViewController.h"

#include <QAction>
#include <QVBoxLayout>
#include <QVariant>

#include <vector>

namespace orvanta {

namespace {

std::vector<QPointer<QAction>> &everyWindowActions()
{
    static std::vector<QPointer<QAction>> actions;
    return actions;
}

std::vector<QPointer<QWidget>> &madeWindows()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

const char *const controllerProperty = "orvantaWindowController";

} // namespace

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
        m_window->setProperty(controllerProperty, QVariant::fromValue(static_cast<QObject *>(this)));
        auto *layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        std::erase_if(madeWindows(), [](const QPointer<QWidget> &made) { return !made; });
        madeWindows().emplace_back(m_window);
        for (QAction *action : everyWindowActions()) {
            if (action)
                m_window->addAction(action);
        }
        windowDidLoad();
    }
    return m_window;
}

BaseWindowController *BaseWindowController::of(QWidget *widget)
{
    if (!widget)
        return nullptr;
    QWidget *top = widget->window();
    // The property holds a plain pointer: read it only while the window it
    // was set on is one of ours still alive.
    QObject *owner = top->property(controllerProperty).value<QObject *>();
    auto *controller = dynamic_cast<BaseWindowController *>(owner);
    return controller && controller->m_window == top ? controller : nullptr;
}

void BaseWindowController::setContentViewController(ViewController *controller)
{
    QWidget *host = window();
    const bool shown = host->isVisible();
    if (m_contentViewController) {
        if (QWidget *old = m_contentViewController->view()) {
            host->layout()->removeWidget(old);
            old->setParent(nullptr); // freed with its controller
        }
        if (shown)
            m_contentViewController->viewDidDisappear();
        delete m_contentViewController;
    }
    m_contentViewController = controller;
    if (controller) {
        controller->setParent(this);
        if (shown)
            controller->viewWillAppear();
        QWidget *view = controller->view();
        host->layout()->addWidget(view);
        if (shown) {
            view->show();
            controller->viewDidAppear();
        }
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

void BaseWindowController::addToEveryWindow(QAction *action)
{
    std::erase_if(everyWindowActions(), [](const QPointer<QAction> &kept) { return !kept; });
    everyWindowActions().emplace_back(action);
    for (QWidget *made : madeWindows()) {
        if (made)
            made->addAction(action);
    }
}

QWidget *BaseWindowController::makeWindow()
{
    return new QWidget;
}

} // namespace orvanta
