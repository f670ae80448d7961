#include "kit/ViewController.h"

#include "kit/Popover.h"

namespace orvanta {

ViewController::ViewController(QObject *parent)
    : QObject(parent)
{
}

ViewController::~ViewController()
{
    // A view nobody else took is the controller's to free.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

QWidget *ViewController::view()
{
    if (!m_loaded) {
        m_loaded = true;
        m_view = loadView();
        viewDidLoad();
    }
    return m_view;
}

void ViewController::rebuildViewIfDestroyed()
{
    if (m_loaded && !m_view)
        m_loaded = false;
}

ViewController *ViewController::parentViewController() const
{
    return dynamic_cast<ViewController *>(parent());
}

void ViewController::dismissController()
{
    // A popover owns the controller it shows; a child controller is shown
    // by whatever shows its parent.
    for (QObject *owner = parent(); owner; owner = owner->parent()) {
        if (auto *popover = dynamic_cast<Popover *>(owner)) {
            popover->close();
            return;
        }
        if (!dynamic_cast<ViewController *>(owner))
            return;
    }
}

QWidget *ViewController::loadView()
{
    return new QWidget;
}

} // namespace orvanta
