/*
 * Hides and shows widgets by animating their alpha, and keeps a widget inset in a container. Each
 * fade-out takes a fresh number and stores it in a dynamic property of the view; when the
 * animation ends, the view is hidden only if that number is still there. A fade-in clears the
 * property, which is how it turns a running fade-out back.
 */
#include "controls/ViewFades.h"

#include "kit/ViewAlpha.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace orvanta {

namespace {

// The fade-out a view is in, by number, while its hiding is still to come.
const char *const fadingOutProperty = "orvanta-fading-out";

quint64 fadeOutOf(const QWidget *view)
{
    return view->property(fadingOutProperty).toULongLong();
}

} // namespace

bool isFadingOut(const QWidget *view)
{
    return fadeOutOf(view) != 0;
}

void fadeOut(QWidget *view, double seconds, std::function<void()> completion)
{
    if (view->isHidden() || fadeOutOf(view))
        return;
    // The first fade-out gets 1, because 0 is what an unset property reads as and so means no
    // fade-out.
    static quint64 fades = 0;
    const quint64 fade = ++fades;
    view->setProperty(fadingOutProperty, fade);
    QPointer<QWidget> guarded = view;
    kit::animateAlpha(view, 0.0, seconds, [guarded, fade, completion = std::move(completion)] {
        // A fade-in turned this one back: the view stays.
        if (!guarded || fadeOutOf(guarded) != fade)
            return;
        // Cleared before the completion runs, so a completion that calls fadeIn() finds a plainly
        // hidden view.
        guarded->setProperty(fadingOutProperty, QVariant());
        guarded->setHidden(true);
        // Hidden, the view keeps its alpha for the next showing.
        kit::setAlpha(guarded, 1.0);
        if (completion)
            completion();
    });
}

void fadeIn(QWidget *view, double seconds, std::function<void()> completion)
{
    if (fadeOutOf(view))
        view->setProperty(fadingOutProperty, QVariant());
    else if (!view->isHidden())
        return;
    // A view turned back from a fade-out is not hidden and goes on from its present alpha. A
    // hidden one is made transparent before it is shown, or it would flash up at the full alpha
    // fadeOut() left it with.
    if (view->isHidden()) {
        kit::setAlpha(view, 0.0);
        view->setHidden(false);
    }
    kit::animateAlpha(view, 1.0, seconds, std::move(completion));
}

void fadeAlphaIn(QWidget *view, double seconds, double alpha, std::function<void()> completion)
{
    kit::animateAlpha(view, alpha, seconds, std::move(completion));
}

QPointF centerPoint(const QWidget *view)
{
    const QRect frame = view->geometry();
    // Halves as floating point to keep the half pixel: x 10 and width 5 give 12.5.
    return QPointF(frame.x() + frame.width() / 2.0, frame.y() + frame.height() / 2.0);
}

namespace {

// Keeps a view inset in its container as the container resizes.
class InsetKeeper final : public QObject {
public:
    // A child of the view, so it is deleted with the view and its event filter goes too.
    InsetKeeper(QWidget *view, QWidget *container, int margin)
        : QObject(view)
        , m_view(view)
        , m_container(container)
        , m_margin(margin)
    {
        container->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_container && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            apply();
        return false;
    }

private:
    void apply()
    {
        // Does nothing once the view has another parent. With margin 8, a container of 100 by 60
        // gives the view 84 by 44 at (8, 8).
        if (m_container && m_view->parentWidget() == m_container)
            m_view->setGeometry(m_container->rect().adjusted(m_margin, m_margin, -m_margin, -m_margin));
    }

    QWidget *m_view;
    QPointer<QWidget> m_container;
    int m_margin;
};

} // namespace

void constrainInContainer(QWidget *view, QWidget *container, int margin)
{
    view->setParent(container);
    new InsetKeeper(view, container, margin);
    // setParent() leaves the view hidden, so in a container already on screen it has to be shown
    // here.
    if (container->isVisible())
        view->show();
}

} // namespace orvanta
