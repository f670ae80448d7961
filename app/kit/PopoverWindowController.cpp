/*
 * Shows a view controller's view in an overlay panel inside a top-level window and takes it away
 * again. Each show variant works out a frame in window coordinates, lets place() put the panel
 * there and then calls fadeIn(). close() only starts the fade and schedules closeNow();
 * m_closeGeneration ties the two together, since a show or another close raises it and makes the
 * older timer do nothing. While tracking, an application-wide filter passes left presses to
 * handlePress(), which collects the facts for decidePopoverClick() and acts on the answer.
 */
#include "kit/PopoverWindowController.h"

#include "kit/PopoverContentRules.h"
#include "kit/PopoverOwner.h"
#include "kit/PopoverStacking.h"
#include "kit/PopoverWindow.h"
#include "kit/ViewAlpha.h"
#include "kit/ViewController.h"

#include "Base/Dispatch/Dispatch.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

namespace orvanta {

PopoverClick decidePopoverClick(const PopoverClickFacts &facts)
{
    if (facts.inside)
        return PopoverClick::inside;
    if (!facts.popoverVisible)
        return PopoverClick::passOn;
    // A list opened from this popover, a press outside every window, or a
    // window in front of the popover: the user is working elsewhere.
    if (facts.targetKeepsOpenerOpen || !facts.hasTarget || facts.targetInFront)
        return PopoverClick::passOn;
    return PopoverClick::close;
}

namespace detail {

namespace {
int liveTrackers = 0;
}

// The application-wide filter of left presses for one controller, its child:
// it goes with the controller, and Qt drops a destroyed filter.
class PopoverCloseTracker final : public QObject {
public:
    explicit PopoverCloseTracker(PopoverWindowController *controller)
        : QObject(controller)
        , m_controller(controller)
    {
        ++liveTrackers;
        qApp->installEventFilter(this);
    }
    ~PopoverCloseTracker() override
    {
        --liveTrackers;
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || mouse->button() != Qt::LeftButton)
            return false;
        // A press a widget ignores travels to its parents, through this filter
        // again: one decision per press.
        if (event == m_lastEvent && mouse->timestamp() == m_lastTimestamp)
            return false;
        m_lastEvent = event;
        m_lastTimestamp = mouse->timestamp();
        return m_controller && m_controller->handlePress(widget, mouse->globalPosition().toPoint());
    }

private:
    QPointer<PopoverWindowController> m_controller;
    // Compared only, never dereferenced: the event is gone once its delivery ends, and a later one
    // may reuse its address, which is why the timestamp is kept too.
    const QEvent *m_lastEvent = nullptr;
    quint64 m_lastTimestamp = 0;
};

} // namespace detail

namespace {

// The walk ends after the first window it meets, so a press in a dialog whose parent is a panel
// does not count as a press in that panel.
PopoverWindow *panelOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (auto *panel = dynamic_cast<PopoverWindow *>(w))
            return panel;
    }
    return nullptr;
}

} // namespace

PopoverWindowController::PopoverWindowController(
    bool clearOnClose, bool trackCloseEvents, double borderWidth, QObject *parent)
    : QObject(PopoverOwner::parentFor(parent))
    , m_borderWidth(borderWidth)
    , m_clearOnClose(clearOnClose)
{
    kit::startStackingRecord();
    if (trackCloseEvents)
        trackForCloseEvents();
}

PopoverWindowController::PopoverWindowController(
    ViewController *content, bool trackCloseEvents, double borderWidth, bool clearOnClose, QObject *parent)
    : PopoverWindowController(clearOnClose, trackCloseEvents, borderWidth, parent)
{
    setContentViewController(content);
}

PopoverWindowController::~PopoverWindowController()
{
    // The filter goes first, so that no press can reach a controller being taken apart. The panel
    // may already have gone with its host window; the QPointer is then null and the delete does
    // nothing.
    delete m_tracker;
    delete m_window.data();
    // Cleared first: the content going sees that it is no longer held here.
    delete std::exchange(m_content, nullptr);
}

ViewController *PopoverWindowController::takeContentViewController()
{
    // With m_content null, neither the destructor nor a later setContentViewController() deletes
    // what was given away.
    ViewController *content = std::exchange(m_content, nullptr);
    if (content && content->parent() == this)
        content->setParent(nullptr);
    return content;
}

int PopoverWindowController::liveTrackerCount()
{
    return detail::liveTrackers;
}

// Makes the panel on demand, also after the last one was destroyed with its host, and gives it the
// current content's view. Calling this just to look creates a panel, so isShown() and frame() test
// m_window instead.
PopoverWindow *PopoverWindowController::window() const
{
    if (!m_window) {
        auto *self = const_cast<PopoverWindowController *>(this);
        self->m_window = new PopoverWindow(self, m_borderWidth);
        if (m_content)
            m_window->setContentView(m_content->view());
    }
    return m_window.data();
}

void PopoverWindowController::setContentViewController(ViewController *content)
{
    if (content == m_content)
        return;
    ViewController *old = m_content;
    m_content = content;
    if (content) {
        content->setParent(this);
        if (m_window)
            m_window->setContentView(content->view());
    }
    // The old content goes last, when m_content already names its successor.
    if (old) {
        if (QWidget *view = old->isViewLoaded() ? old->view() : nullptr)
            view->setParent(nullptr); // freed with its controller
        delete old;
    }
}

bool PopoverWindowController::isShown() const
{
    return m_window && m_window->isVisible();
}

QRect PopoverWindowController::frame() const
{
    return m_window ? m_window->contentRect() : QRect();
}

bool PopoverWindowController::place(QWidget *in, QRect frame)
{
    if (!in)
        return false;
    in = in->window();
    PopoverWindow *panel = window();
    if (panel->parentWidget() != in) {
        // Shown in another window, it moves there (and shows anew).
        panel->setParent(in);
        // Once hidden, the panel takes the full path through fadeIn(), which raises it among its
        // new siblings and starts from alpha 0.
        panel->hide();
    }
    // Never larger than the window it is shown in, never negative.
    frame.setSize(frame.size().expandedTo(QSize(0, 0)).boundedTo(in->size()));
    // Only the size was limited, not the position: in a 400 x 300 window a 500 x 200 frame becomes
    // 400 x 200 with the same top left corner.
    panel->setContentRect(frame);
    return true;
}

void PopoverWindowController::fadeIn(QWidget *in)
{
    PopoverWindow *panel = window();
    // Any show calls off a pending close, also one asked while hidden.
    const bool wasFadingOut = m_closing;
    m_closing = false;
    ++m_closeGeneration;
    if (panel->isVisible()) {
        if (wasFadingOut)
            kit::animateAlpha(panel, 1.0, fadeInSeconds);
        return;
    }
    Q_UNUSED(in);
    // Transparent before show(), or the panel could flash at its last alpha before the fade
    // begins.
    kit::setAlpha(panel, 0.0);
    panel->show();
    panel->raise();
    kit::recordPanelShown(panel);
    kit::animateAlpha(panel, 1.0, fadeInSeconds);
}

void PopoverWindowController::show(QWidget *in, std::optional<QPoint> at, int width, int height)
{
    if (!in)
        return;
    const QSize size = QSize(width, height).expandedTo(QSize(0, 0)).boundedTo(in->window()->size());
    // rect().center() rounds down: 400 x 300 gives (199, 149), and the added point makes it (200,
    // 150). A 100 x 50 popover then starts at (150, 125), with equal space on opposite sides.
    const QPoint centre = at.value_or(in->window()->rect().center() + QPoint(1, 1));
    const QRect frame(QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2), size);
    if (place(in, frame))
        fadeIn(in);
}

void PopoverWindowController::showInCornerOfWindow(QWidget *in)
{
    if (!in)
        return;
    QWidget *host = in->window();
    // With no panel yet this is 0 x 0, so an earlier show has to have set the size. In an 800 x
    // 600 window a 200 x 100 popover lands at (590, 480).
    const QSize size = frame().size().boundedTo(host->size());
    const QRect frame(QPoint(host->width() - size.width() - 10, host->height() - size.height() - 20), size);
    if (place(in, frame))
        fadeIn(in);
}

void PopoverWindowController::showRelativeTo(
    const QRect &r, QWidget *v, QWidget *in, std::optional<int> height, std::optional<int> width, bool below)
{
    if (!v || !in)
        return;
    QWidget *host = in->window();
    if (v->window() != host)
        return; // the rectangle is not in this window
    const QPoint origin = v->mapTo(host, r.topLeft());
    const int rectBottom = origin.y() + r.height(); // the first row under r
    const QSize size
        = QSize(width.value_or(r.width()), height.value_or(r.height())).expandedTo(QSize(0, 0)).boundedTo(host->size());
    // With rectBottom 124, a frame below starts at 126. Above, a v of height 40 puts the edge at
    // 124 + 2 - 40 = 86; the extra 1 is there because QRect::bottom() is the last row inside, 85.
    // A frame 200 high at 500 in a window of 600 is moved up to 400.
    QRect frame(QPoint(origin.x(), 0), size);
    if (below)
        frame.moveTop(rectBottom + 2);
    else
        frame.moveBottom(rectBottom + 2 - v->height() - 1);
    // Kept from running off the window's bottom.
    if (frame.bottom() >= host->height())
        frame.moveTop(std::max(0, host->height() - size.height()));
    if (place(in, frame))
        fadeIn(in);
}

void PopoverWindowController::showRelativeTo(
    QWidget *anchor, QWidget *in, std::optional<int> height, std::optional<int> width, bool below)
{
    if (!anchor || !anchor->parentWidget())
        return;
    // The anchor's geometry is in its parent's coordinates, so the parent is passed as v, and with
    // below false it is the parent's height that is subtracted.
    showRelativeTo(anchor->geometry(), anchor->parentWidget(), in, height, width, below);
}

void PopoverWindowController::updateHeight(int height)
{
    if (!m_window)
        return;
    QRect rect = m_window->contentRect();
    int limit = height;
    if (QWidget *host = m_window->parentWidget())
        limit = std::min(height, host->height());
    rect.setHeight(std::max(0, limit));
    m_window->setContentRect(rect);
}

void PopoverWindowController::close()
{
    // If this close takes number 5, a show makes it 6, and the timer finds the mismatch and
    // leaves. A second close() does the same, so the wait starts over. The timer also runs for a
    // hidden popover, whose content closeNow() may still have to clear.
    const quint64 generation = ++m_closeGeneration;
    if (m_window && m_window->isVisible()) {
        m_closing = true;
        kit::animateAlpha(m_window, 0.0, fadeInSeconds);
    }
    QPointer<PopoverWindowController> self(this);
    delay(closeSeconds, [self, generation] {
        if (!self || self->m_closeGeneration != generation)
            return;
        self->closeNow();
    });
}

void PopoverWindowController::closeNow()
{
    ++m_closeGeneration;
    m_closing = false;
    // This deletes the content, so pointers to it end here, and the content must not go on using
    // itself after calling closeNow().
    if (m_clearOnClose)
        setContentViewController(nullptr);
    if (m_window)
        m_window->hide();
}

void PopoverWindowController::trackForCloseEvents()
{
    if (!m_tracker)
        m_tracker = new detail::PopoverCloseTracker(this);
}

void PopoverWindowController::makeKey()
{
    if (!m_window || !m_window->isVisible())
        return;
    m_window->window()->activateWindow();
    QWidget *content = m_window->contentView();
    if (!content)
        return;
    QWidget *target = content->focusPolicy() != Qt::NoFocus ? content : nullptr;
    // Content that takes no focus itself passes it to the first descendant reachable by Tab and
    // not hidden within the content; one that takes focus by click alone is skipped.
    for (QWidget *child : content->findChildren<QWidget *>()) {
        if (target)
            break;
        if (child->focusPolicy() & Qt::TabFocus && child->isVisibleTo(content))
            target = child;
    }
    if (target)
        target->setFocus(Qt::PopupFocusReason);
}

bool PopoverWindowController::handlePress(QWidget *target, QPoint globalPos)
{
    PopoverWindow *clickedPanel = panelOf(target);
    QWidget *clicked = clickedPanel ? static_cast<QWidget *>(clickedPanel) : target->window();
    PopoverClickFacts facts;
    facts.popoverVisible = isShown();
    // Without the test for m_window, a press outside every panel would compare null with null and
    // count as inside.
    facts.inside = m_window && clickedPanel == m_window;
    facts.hasTarget = clicked != nullptr;
    if (clickedPanel && clickedPanel->controller()) {
        auto *rules = dynamic_cast<PopoverContentRules *>(clickedPanel->controller()->contentViewController());
        facts.targetKeepsOpenerOpen = rules && rules->keepsOpenerOpen();
    }
    facts.targetInFront = m_window && clicked && kit::isInFront(clicked, m_window);
    switch (decidePopoverClick(facts)) {
    case PopoverClick::passOn:
        return false;
    case PopoverClick::close:
        close();
        return false;
    case PopoverClick::inside:
        if (auto *rules = dynamic_cast<PopoverContentRules *>(m_content)) {
            // A true answer from the rules makes the event filter swallow the press, so the widget
            // under it never sees it.
            QWidget *content = m_window->contentView();
            return content && rules->pickOnMouseDown(content->mapFromGlobal(globalPos));
        }
        return false;
    }
    return false;
}

} // namespace orvanta
