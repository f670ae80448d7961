/*
 * Implements a frameless window that does for itself what a system frame would do: moving,
 * resizing and its title-bar buttons. Presses are turned into moves or resizes carried out by the
 * window system, a close becomes a hide, and a change into or out of full screen is passed to the
 * application delegate.
 */
#include "shell/Window.h"

#include "controls/StoplightButton.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QWindow>

namespace orvanta {

Window::Window(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint)
    , m_strip(new QWidget(this))
    , m_stoplights(new StoplightButtonView(m_strip))
{
    setAttribute(Qt::WA_TranslucentBackground, false);
    setMinimumSize(400, 300);
    auto *strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(12, 8, 12, 4);
    strip->addWidget(m_stoplights);
    strip->addStretch();
    m_stoplights->ignoreFullScreenEvents();
    // A window that does not start in full screen starts with the strip hidden.
    toggleStoplightIcons(!isFullScreen());
}

void Window::toggleStoplightIcons(bool hide)
{
    m_strip->setHidden(hide);
}

Qt::Edges Window::edgesAt(const QPoint &point) const
{
    // Edges combine at corners: in a window 400 wide, x from 0 to 5 is left and 394 to 399 is
    // right, so (3, 2) gives left and top. The minimum size keeps opposite edges from both
    // matching.
    Qt::Edges edges;
    if (point.x() < resizeMargin)
        edges |= Qt::LeftEdge;
    if (point.x() >= width() - resizeMargin)
        edges |= Qt::RightEdge;
    if (point.y() < resizeMargin)
        edges |= Qt::TopEdge;
    if (point.y() >= height() - resizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

void Window::mousePressEvent(QMouseEvent *event)
{
    // Presses the content did not take reach the window's background.
    QWindow *handle = windowHandle();
    // There is no handle until the native window exists, and in full screen there is nothing to
    // move or resize.
    if (event->button() != Qt::LeftButton || !handle || isFullScreen()) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A maximised window has no edges to drag, so a press anywhere on its background starts a
    // move.
    const Qt::Edges edges = isMaximized() ? Qt::Edges() : edgesAt(event->position().toPoint());
    if (edges)
        handle->startSystemResize(edges);
    else
        handle->startSystemMove();
    event->accept();
}

void Window::closeEvent(QCloseEvent *event)
{
    event->ignore();
    hide();
}

void Window::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // The event also comes for minimising and maximising; comparing old and new state lets only a
    // real full-screen change through.
    const bool wasFullScreen = static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowFullScreen;
    if (isFullScreen() == wasFullScreen)
        return;
    // The delegate decides which set of title-bar buttons shows.
    if (isFullScreen())
        app::appDelegate().windowWillEnterFullScreen(this);
    else
        app::appDelegate().windowWillExitFullScreen(this);
}

} // namespace orvanta
