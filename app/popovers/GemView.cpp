/*
 * Lets a plain view carry a dot by owning a Gem with itself as host; while the dot is shown, a
 * press opens the hint and removes the dot, and later presses reach DesignableView again.
 */
#include "popovers/GemView.h"

#include "popovers/Gem.h"

#include <QMouseEvent>

namespace orvanta {

GemView::GemView(UserStore &userStore, QWidget *parent)
    : DesignableView(parent)
    , m_gem(std::make_unique<Gem>(userStore, this))
{
}

GemView::~GemView() = default;

DesignableView *GemView::gem() const
{
    // A dot that has lost its parent widget counts as none.
    return m_gem->isShown() ? m_gem->view() : nullptr;
}

const std::optional<OnboardingTip> &GemView::onboardingTip() const
{
    return m_gem->onboardingTip();
}

void GemView::setOnboardingTip(std::optional<OnboardingTip> tip)
{
    m_gem->setOnboardingTip(std::move(tip));
}

void GemView::toggleGem(bool show)
{
    m_gem->toggle(show);
}

void GemView::showOnboardingTip()
{
    m_gem->showOnboardingTip();
}

void GemView::mousePressEvent(QMouseEvent *event)
{
    if (m_gem->isShown()) {
        // Taken here: neither this view nor its parents act on it.
        event->accept();
        showOnboardingTip();
        return;
    }
    DesignableView::mousePressEvent(event);
}

} // namespace orvanta
