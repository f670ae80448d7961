#include "popovers/Gem.h"

#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "kit/ViewAlpha.h"
#include "popovers/TooltipViewController.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace orvanta {

namespace {

// The widget the dot is placed in: two steps up from the host where possible.
QWidget *containerOf(QWidget *host)
{
    QWidget *container = host;
    for (int step = 0; step < 2 && container->parentWidget(); ++step)
        container = container->parentWidget();
    return container;
}

} // namespace

Gem::Gem(UserStore &userStore, QWidget *host)
    : m_userStore(userStore)
    , m_host(host)
{
    m_host->installEventFilter(this);
}

Gem::~Gem()
{
    // The dot belongs to the container, which may outlive the host.
    remove();
    m_host->removeEventFilter(this);
}

DesignableView *Gem::view() const
{
    return m_gem.data();
}

bool Gem::isShown() const
{
    return m_gem && m_gem->parentWidget();
}

void Gem::remove()
{
    watchAncestors(false);
    if (m_pulse)
        m_pulse->stop();
    delete m_pulse.data();
    delete m_gem.data();
}

void Gem::toggle(bool show)
{
    remove();
    if (!show)
        return;
    QWidget *container = containerOf(m_host);
    auto *gem = new DesignableView(container);
    gem->setGeometry(1, 1, size, size);
    gem->setIsCircle(true);
    gem->setBackgroundColor(ColorPalette::blue());
    gem->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_gem = gem;
    m_scale = 1.0;
    place();
    watchAncestors(true);
    animate();
    // Made hidden when the host or an ancestor below the container is.
    bool hidden = false;
    for (QWidget *widget = m_host; widget && widget != container; widget = widget->parentWidget())
        hidden = hidden || widget->isHidden();
    gem->setVisible(!hidden);
    gem->raise();
}

void Gem::showOnboardingTip()
{
    if (m_tip)
        TooltipViewController::show(m_userStore, *m_tip, m_host);
    remove();
}

void Gem::place()
{
    if (!m_gem)
        return;
    QWidget *container = m_gem->parentWidget();
    // A host taken out of the container (a view retired from it) leaves no
    // dot behind, and has no place in it to map to.
    if (m_host != container && (!container || !container->isAncestorOf(m_host))) {
        m_gem->hide();
        // Not from inside the pulse's own signal, which may have called.
        QPointer<Gem> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self && self->m_gem && !self->m_gem->parentWidget()->isAncestorOf(self->m_host))
                    self->remove();
            },
            Qt::QueuedConnection);
        return;
    }
    const QPoint corner = m_host == container ? QPoint(0, 0) : m_host->mapTo(container, QPoint(0, 0));
    const int side = qRound(size * m_scale);
    // The centre is at the host's corner, or further in where the container
    // would cut the dot off.
    const QPoint centre(std::max(corner.x(), side / 2), std::max(corner.y(), side / 2));
    m_gem->setGeometry(centre.x() - side / 2, centre.y() - side / 2, side, side);
    m_gem->setCornerRadius(side / 2.0);
    m_gem->raise();
}

void Gem::animate()
{
    auto *pulse = new QVariantAnimation(m_gem);
    pulse->setStartValue(0.0);
    pulse->setEndValue(1.0);
    pulse->setDuration(int(2 * pulseSeconds * 1000));
    pulse->setLoopCount(pulseRounds);
    connect(pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (!m_gem)
            return;
        const double phase = value.toDouble();
        const double there = phase < 0.5 ? phase * 2 : (1 - phase) * 2; // there and back
        const double eased = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(there);
        kit::setAlpha(m_gem, 0.2 + 0.6 * eased);
        m_scale = 1.0 + 0.5 * eased;
        place();
    });
    connect(pulse, &QAbstractAnimation::finished, this, [this] {
        if (!m_gem)
            return;
        kit::setAlpha(m_gem, 1.0);
        m_scale = 1.0;
        place();
    });
    m_pulse = pulse;
    pulse->start();
}

void Gem::watchAncestors(bool watch)
{
    if (!m_gem)
        return;
    QWidget *container = m_gem->parentWidget();
    for (QWidget *widget = m_host->parentWidget(); widget && widget != container; widget = widget->parentWidget()) {
        if (watch)
            widget->installEventFilter(this);
        else
            widget->removeEventFilter(this);
    }
}

void Gem::followHidden()
{
    if (!m_gem)
        return;
    bool hidden = false;
    for (QWidget *widget = m_host; widget && widget != m_gem->parentWidget(); widget = widget->parentWidget())
        hidden = hidden || widget->isHidden();
    m_gem->setVisible(!hidden);
}

bool Gem::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_gem)
        return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
        place();
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        followHidden();
        break;
    case QEvent::EnabledChange:
        if (watched == m_host)
            m_gem->setVisible(m_host->isEnabled());
        break;
    default:
        break;
    }
    return false;
}

} // namespace orvanta
