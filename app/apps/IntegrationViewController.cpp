#include "apps/IntegrationViewController.h"

#include "controls/ColorPalette.h"

#include <QEvent>

namespace orvanta {

IntegrationViewController::IntegrationViewController(IntegrationType type, QObject *parent)
    : ViewController(parent)
    , m_type(type)
{
}

QWidget *IntegrationViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("integrationPanel"));
    QPalette colors = root->palette();
    colors.setColor(QPalette::Window, ColorPalette::white());
    root->setPalette(colors);
    root->setAutoFillBackground(true);
    return root;
}

void IntegrationViewController::constrainWithContainerView(QWidget *container, QWidget *topView)
{
    m_container = container;
    m_topView = topView;
    view()->setParent(container);
    container->installEventFilter(this);
    topView->installEventFilter(this);
    place();
    view()->raise();
    view()->show();
}

void IntegrationViewController::place()
{
    if (!m_container || !m_topView || view()->parentWidget() != m_container)
        return;
    const int top = m_topView->mapTo(m_container, QPoint(0, 0)).y();
    view()->setGeometry(0, top, m_container->width(), std::max(0, m_container->height() - top));
}

bool IntegrationViewController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::Resize || type == QEvent::Move || type == QEvent::LayoutRequest)
        && (watched == m_container.data() || watched == m_topView.data()))
        place();
    return ViewController::eventFilter(watched, event);
}

void IntegrationViewController::configure(const Contact &contact)
{
    m_contact = contact;
}

void IntegrationViewController::configureEmpty()
{
    m_contact.reset();
}

void IntegrationViewController::cleanup()
{
    m_cleanedUp = true;
    if (m_container)
        m_container->removeEventFilter(this);
    if (m_topView)
        m_topView->removeEventFilter(this);
}

} // namespace orvanta
