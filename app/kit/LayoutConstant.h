#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QVariantAnimation;

namespace orvanta::kit {

// One number of a screen's layout (a margin, a height, an offset), applied by
// its owner's callback each time it changes. Set at once, or animated to a new
// value over a span on the animation driver (the time source), as a
// constraint's animator proxy does; a new value, set or animated, replaces a
// running animation where it stands.
class LayoutConstant : public QObject {
public:
    using Apply = std::function<void(double)>;

    explicit LayoutConstant(double constant = 0, QObject *parent = nullptr);
    ~LayoutConstant() override;

    // The callback runs at once with the current value.
    void setApply(Apply apply);

    double constant() const { return m_constant; }
    void setConstant(double constant);
    // The value the constant is heading to (its value when not animating).
    double target() const { return m_target; }
    void animateConstant(double constant, double seconds = animatorSeconds);
    bool isAnimating() const;

    static constexpr double animatorSeconds = 0.25;

private:
    void stop();
    void assign(double value);

    double m_constant;
    double m_target;
    Apply m_apply;
    QPointer<QVariantAnimation> m_animation;
};

} // namespace orvanta::kit
