#pragma once

#include <QPointF>

#include <functional>

class QWidget;

namespace orvanta {

// The standard way to hide and show parts of a screen. A fade-out of a visible
// view animates it to transparent and hides it at the end; a fade-in of a
// hidden view shows it and animates it from transparent. A view already in the
// end state, or on its way there, is left alone, and the completion is then
// not called. A fade-in of a view that is fading out turns it back from where
// it stands: it stays shown and the fade-out's completion never runs.
// completion runs once, when the animation ends.
void fadeOut(QWidget *view, double seconds, std::function<void()> completion = {});
void fadeIn(QWidget *view, double seconds, std::function<void()> completion = {});
// Whether a fade-out of the view is under way: still shown, already going.
bool isFadingOut(const QWidget *view);
// Animates the view's alpha to alpha; hidden or shown stays as it is.
void fadeAlphaIn(QWidget *view, double seconds, double alpha = 1.0, std::function<void()> completion = {});

// The centre of the view's frame, in its parent's coordinates.
QPointF centerPoint(const QWidget *view);

// Puts view into container, centred and inset by margin on every side,
// following the container's size.
void constrainInContainer(QWidget *view, QWidget *container, int margin = 0);

} // namespace orvanta
