/*
 * Forwards hint and dot calls to an owned Gem, and diverts mouse events while that dot is shown. A
 * press then opens the hint, which also removes the dot, so the next press reaches Button as
 * usual.
 */
#include "popovers/GemButton.h"

#include "popovers/Gem.h"

#include <QMouseEvent>

namespace orvanta {

GemButton::GemButton(UserStore &userStore, QWidget *parent)
    : GemButton(userStore, QString(), parent)
{
}

GemButton::GemButton(UserStore &userStore, const QString &title, QWidget *parent)
    : Button(title, parent)
    , m_gem(std::make_unique<Gem>(userStore, this))
{
}

// Defined here, where Gem is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
GemButton::~GemButton() = default;

DesignableView *GemButton::gem() const
{
    return m_gem->view();
}

const std::optional<OnboardingTip> &GemButton::onboardingTip() const
{
    return m_gem->onboardingTip();
}

void GemButton::setOnboardingTip(std::optional<OnboardingTip> tip)
{
    m_gem->setOnboardingTip(std::move(tip));
}

void GemButton::toggleGem(bool show)
{
    m_gem->toggle(show);
}

void GemButton::showOnboardingTip()
{
    m_gem->showOnboardingTip();
}

void GemButton::mousePressEvent(QMouseEvent *event)
{
    if (m_gem->isShown()) {
        // Neither pressed nor clicked: the release that follows finds the button up.
        event->accept();
        showOnboardingTip();
        return;
    }
    Button::mousePressEvent(event);
}

void GemButton::enterEvent(QEnterEvent *event)
{
    if (m_gem->isShown()) {
        // Goes past Button's own handler straight to QPushButton's, which is what keeps the hover
        // action from running.
        QPushButton::enterEvent(event);
        return;
    }
    Button::enterEvent(event);
}

void GemButton::leaveEvent(QEvent *event)
{
    // An entry ignored for the gem still has its exit.
    if (!mouseInBounds()) {
        QPushButton::leaveEvent(event);
        pointerExited();
        return;
    }
    Button::leaveEvent(event);
}

} // namespace orvanta
