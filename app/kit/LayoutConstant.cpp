/*
 * Moves one number to a new value, at once or in animated steps, and passes each step to a
 * callback. Both setters detach a running animation first and record the target next. Every later
 * change of the number goes through assign(), which stores it before the callback runs, so a
 * callback that reads constant() sees the new value.
 */
#include "kit/LayoutConstant.h"

#include <QVariantAnimation>

#include <cmath>

namespace orvanta::kit {

LayoutConstant::LayoutConstant(double constant, QObject *parent)
    : QObject(parent)
    , m_constant(constant)
    , m_target(constant)
{
}

LayoutConstant::~LayoutConstant()
{
    stop();
}

void LayoutConstant::setApply(Apply apply)
{
    m_apply = std::move(apply);
    if (m_apply)
        m_apply(m_constant);
}

void LayoutConstant::setConstant(double constant)
{
    stop();
    m_target = constant;
    assign(constant);
}

void LayoutConstant::animateConstant(double constant, double seconds)
{
    stop();
    m_target = constant;
    // Written as a negation so that a NaN span, like zero or a negative one, sets the value at
    // once.
    if (!(seconds > 0) || m_constant == constant) {
        assign(constant);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(m_constant);
    animation->setEndValue(constant);
    animation->setDuration(int(std::lround(seconds * 1000)));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(
        animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { assign(value.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this] { assign(m_target); });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool LayoutConstant::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void LayoutConstant::stop()
{
    if (!m_animation)
        return;
    QVariantAnimation *animation = m_animation;
    m_animation = nullptr;
    // Cut off before it stops, so no late signal writes an old value over the next one.
    animation->disconnect(this);
    animation->stop();
}

void LayoutConstant::assign(double value)
{
    m_constant = value;
    if (m_apply)
        m_apply(value);
}

} // namespace orvanta::kit
