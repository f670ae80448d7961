/*
 * Makes a top-level window on first use, ties it to its controller through a dynamic property and
 * fills it with one content view. Two process-wide lists, of windows made and of actions meant for
 * all of them, work together: a new window takes the actions known so far, and a new action goes
 * to the windows made so far.
 */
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

const char *const controllerProperty = "orvantaWindowController";

std::vector<QPointer<QWidget>> &madeWindows()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

} // namespace

BaseWindowController::BaseWindowController(QObject *parent)
    : QObject(parent)
{
}

BaseWindowController::~BaseWindowController()
{
    // A widget cannot be the child of a plain QObject, so the window is deleted by hand. If it
    // went earlier, the QPointer is null and the delete does nothing.
    delete m_window.data();
}

QWidget *BaseWindowController::window()
{
    if (!m_window) {
        m_window = makeWindow();
        // Stored as a plain QObject pointer, which QVariant can carry; of() casts it back.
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
        // Comes last, when the layout and actions are in place. m_window is already set, so an
        // override may call window() without making a second one.
        windowDidLoad();
    }
    return m_window;
}

BaseWindowController *BaseWindowController::of(QWidget *widget)
{
    QWidget *window = widget ? widget->window() : nullptr;
    if (!window)
        return nullptr;
    auto *controller = dynamic_cast<BaseWindowController *>(window->property(controllerProperty).value<QObject *>());
    // The controller must also hold this very window as its own.
    return controller && controller->m_window == window ? controller : nullptr;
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

void BaseWindowController::addToEveryWindow(QAction *action)
{
    // Entries of deleted actions are swept at each addition, so the list does not grow with dead
    // pointers.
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
