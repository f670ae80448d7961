/*
 * Switching on saves the target's width limits before fixing its width, switching off writes them
 * back, and a change of target goes through both.
 */
#include "kit/WidthConstraint.h"

#include <algorithm>
#include <cmath>

namespace orvanta::kit {

WidthConstraint::WidthConstraint(QWidget *target)
    : m_target(target)
{
}

void WidthConstraint::setTarget(QWidget *target)
{
    const bool wasActive = m_active;
    // Gives the old widget its limits back while m_target still points to it.
    setActive(false);
    m_target = target;
    setActive(wasActive);
}

void WidthConstraint::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // The state is kept without a target, so setTarget can apply it to a later one.
    if (!m_target)
        return;
    if (active) {
        m_savedMinimum = m_target->minimumWidth();
        m_savedMaximum = m_target->maximumWidth();
        apply();
    } else {
        m_target->setMinimumWidth(m_savedMinimum);
        m_target->setMaximumWidth(m_savedMaximum);
    }
}

void WidthConstraint::setConstant(double constant)
{
    // Checked first, as clamp would let not-a-number through to the rounding in apply.
    m_constant = std::isfinite(constant) ? std::clamp(constant, 0.0, double(QWIDGETSIZE_MAX)) : 0.0;
    if (m_active)
        apply();
}

void WidthConstraint::apply()
{
    if (m_target)
        m_target->setFixedWidth(int(std::lround(m_constant)));
}

} // namespace orvanta::kit
