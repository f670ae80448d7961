#pragma once

#include <functional>

class QWidget;

namespace orvanta::kit {

// A widget's alpha value, as a whole: its contents and children drawn at that
// opacity. Kept in an opacity effect that exists only while the alpha is below
// 1 or animating, so opaque widgets draw as usual. 1 for a widget never given
// one.
double alpha(const QWidget *widget);
void setAlpha(QWidget *widget, double alpha);

// Animates the alpha to target over seconds on the main animation driver (the
// time source). A new animation of the same widget replaces a running one,
// whose completion then runs at once. completion runs once, when the animation
// ends; not at all when the widget goes first.
void animateAlpha(QWidget *widget, double target, double seconds, std::function<void()> completion = {});

// Whether an alpha animation of the widget is running.
bool isAnimatingAlpha(const QWidget *widget);

} // namespace orvanta::kit
