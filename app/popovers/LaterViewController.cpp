#include "popovers/LaterViewController.h"

#include <QWidget>

namespace orvanta {

LaterViewController::LaterViewController(QObject *parent)
    : ViewController(parent)
{
}

QWidget *LaterViewController::loadView()
{
    auto *root = new QWidget;
    root->setFixedSize(width, height);
    return root;
}

void LaterViewController::viewWillDisappear()
{
    if (m_delegate)
        m_delegate->laterViewControllerWillDisappear();
}

} // namespace orvanta
