#include "kit/ViewAlpha.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace orvanta::kit {

namespace {

const char *const animationName = "orvanta-alpha-animation";

// An alpha animation and what runs when it ends. A child of its widget: it
// goes with the widget, and then nothing of it runs.
class AlphaAnimation final : public QVariantAnimation {
public:
    using QVariantAnimation::QVariantAnimation;
    std::function<void()> completion;
};

QGraphicsOpacityEffect *effectOf(const QWidget *widget)
{
    return qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
}

AlphaAnimation *animationOf(const QWidget *widget)
{
    return widget->findChild<AlphaAnimation *>(QLatin1String(animationName), Qt::FindDirectChildrenOnly);
}

// Opaque and idle: the effect goes, so the widget draws without an offscreen
// pass.
void dropEffectIfOpaque(QWidget *widget)
{
    QGraphicsOpacityEffect *effect = effectOf(widget);
    if (effect && effect->opacity() >= 1.0 && !animationOf(widget))
        widget->setGraphicsEffect(nullptr);
}

void applyAlpha(QWidget *widget, double value)
{
    QGraphicsOpacityEffect *effect = effectOf(widget);
    if (!effect) {
        if (value >= 1.0)
            return;
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(value);
}

// Ends the running animation where it stands; its completion runs.
void interrupt(QWidget *widget)
{
    AlphaAnimation *running = animationOf(widget);
    if (!running)
        return;
    const std::function<void()> completion = std::move(running->completion);
    running->setObjectName(QString());
    QObject::disconnect(running, nullptr, widget, nullptr);
    running->stop();
    // Stopped and cut loose, it is gone at once: a widget faded again and
    // again before the events run (a reused row) would gather dead ones that
    // every later look-up walks.
    delete running;
    if (completion)
        completion();
}

} // namespace

double alpha(const QWidget *widget)
{
    const QGraphicsOpacityEffect *effect = effectOf(widget);
    return effect ? effect->opacity() : 1.0;
}

void setAlpha(QWidget *widget, double value)
{
    interrupt(widget);
    applyAlpha(widget, std::clamp(value, 0.0, 1.0));
    dropEffectIfOpaque(widget);
}

void animateAlpha(QWidget *widget, double target, double seconds, std::function<void()> completion)
{
    interrupt(widget);
    target = std::clamp(target, 0.0, 1.0);
    auto *animation = new AlphaAnimation(widget);
    animation->setObjectName(QLatin1String(animationName));
    animation->completion = std::move(completion);
    animation->setStartValue(alpha(widget));
    animation->setEndValue(target);
    animation->setDuration(std::max(0, int(seconds * 1000)));
    QObject::connect(animation, &QVariantAnimation::valueChanged, widget,
        [widget](const QVariant &value) { applyAlpha(widget, value.toDouble()); });
    QObject::connect(animation, &QAbstractAnimation::finished, widget, [widget, animation, target] {
        applyAlpha(widget, target);
        const std::function<void()> done = std::move(animation->completion);
        animation->setObjectName(QString());
        animation->deleteLater();
        dropEffectIfOpaque(widget);
        if (done)
            done();
    });
    animation->start();
}

bool isAnimatingAlpha(const QWidget *widget)
{
    return animationOf(widget) != nullptr;
}

} // namespace orvanta::kit
