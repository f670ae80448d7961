/*
 * Lays out panes between thin dividers that are easy to grab, collapses and reopens panes by
 * animation, and lets holding priorities decide which panes take up a resize. Drags and
 * setPosition() end in moveSplitter(), animation steps in setSizes(); both overwrite the sizes
 * hidden panes come back at, so keepHiddenExtents() puts those back from m_expandedExtents. The
 * vectors kept by pane number grow on demand, so their length is checked before reading. An
 * animated pane has its minimum lowered, and the finish or stopAnimation() must restore it.
 */
#include "controls/SplitView.h"

#include "controls/ColorPalette.h"

#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// A priority of exactly 750 no longer counts as loose in pressEnded().
constexpr float looselyHeld = 750;

} // namespace

// A divider drawn dividerWidth thick and grabbed grabMargin beyond it on
// either side: its widget reaches over both neighbours, above them, and
// paints only the middle.
class SplitViewDivider final : public QSplitterHandle {
public:
    SplitViewDivider(Qt::Orientation orientation, SplitView *parent)
        : QSplitterHandle(orientation, parent)
        , m_view(parent)
    {
        applyMargins();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(contentsRect(), SplitView::dividerColor());
    }
    void resizeEvent(QResizeEvent *event) override
    {
        // The base would narrow the grab area to its own margins.
        applyMargins();
        QWidget::resizeEvent(event);
    }
    void enterEvent(QEnterEvent *event) override
    {
        updateCursor();
        QSplitterHandle::enterEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // A refused press leaves m_pressed false, so the moves after it drag nothing.
        if (event->button() != Qt::LeftButton || !canDrag()) {
            event->ignore();
            return;
        }
        // How far the press lies from the painted line: with a margin of 4, a press at 6 gives 2.
        // Moves take this off again, so the divider does not jump to the pointer.
        m_offset = pick(event->position().toPoint()) - margin();
        m_pressed = true;
        m_view->dragStarted();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_pressed) {
            updateCursor();
            event->ignore();
            return;
        }
        // Measured in the split view, because the divider itself moves under the pointer. With an
        // offset of 2, a pointer at 202 proposes 200.
        const double proposed = pick(m_view->mapFromGlobal(event->globalPosition().toPoint())) - m_offset;
        // QSplitter has a handle before each pane, the first one hidden, so handle 1 is divider 0.
        const int divider = m_view->indexOf(this) - 1;
        const double position
            = m_view->delegate() ? m_view->delegate()->constrainSplitPosition(m_view, proposed, divider) : proposed;
        // An infinite or NaN answer from the delegate leaves the divider where it is; the clamp
        // keeps the rounded value within an int.
        if (std::isfinite(position)) {
            moveSplitter(int(std::lround(std::clamp(position, -1e6, 1e6))));
            m_view->keepHiddenExtents();
        }
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !m_pressed) {
            event->ignore();
            return;
        }
        m_pressed = false;
        m_view->dragEnded();
        event->accept();
        // Comes last, when the press is cleared and nothing here is left to do, since the delegate
        // may rearrange the panes in answer.
        m_view->pressEnded();
    }

private:
    bool canDrag() const
    {
        const int divider = m_view->indexOf(const_cast<SplitViewDivider *>(this)) - 1;
        return !m_view->delegate() || m_view->delegate()->canDragDivider(m_view, divider);
    }
    void updateCursor()
    {
        if (canDrag())
            setCursor(orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
        else
            setCursor(Qt::ArrowCursor);
    }
    int margin() const { return orientation() == Qt::Horizontal ? contentsMargins().left() : contentsMargins().top(); }
    int pick(QPoint point) const { return orientation() == Qt::Horizontal ? point.x() : point.y(); }
    void applyMargins()
    {
        const int m = SplitView::grabMargin;
        // Panes side by side have an upright divider, so the grab margins go left and right.
        if (orientation() == Qt::Horizontal)
            setContentsMargins(m, 0, m, 0);
        else
            setContentsMargins(0, m, 0, m);
    }

    SplitView *m_view;
    int m_offset = 0;
    bool m_pressed = false;
};

SplitView::SplitView(QWidget *parent)
    : SplitView(Qt::Horizontal, parent)
{
}

SplitView::SplitView(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
    // A drag stops at a pane's minimum instead of squeezing it away; collapsing goes through
    // setPaneCollapsed().
    setChildrenCollapsible(false);
    setHandleWidth(0);
}

SplitView::~SplitView()
{
    // The animations are children, deleted only after the vectors their handlers use are gone, so
    // they are stopped and disconnected here.
    for (int pane = 0; pane < int(m_animations.size()); ++pane)
        stopAnimation(pane);
}

void SplitView::setDividerWidth(double width)
{
    m_dividerWidth = width;
    // The splitter takes whole pixels while m_dividerWidth keeps the exact width: 1.5 becomes 2,
    // and a negative width 0.
    setHandleWidth(int(std::lround(std::max(0.0, width))));
}

QColor SplitView::dividerColor()
{
    return ColorPalette::lightGray();
}

float SplitView::holdingPriority(int pane) const
{
    return pane >= 0 && pane < int(m_priorities.size()) ? m_priorities[size_t(pane)] : defaultHoldingPriority;
}

void SplitView::setHoldingPriority(int pane, float priority)
{
    if (pane < 0)
        return;
    // Panes skipped over get the default: setting pane 2 first makes three entries, with 0 and 1
    // at the default.
    if (pane >= int(m_priorities.size()))
        m_priorities.resize(size_t(pane) + 1, defaultHoldingPriority);
    m_priorities[size_t(pane)] = priority;
    applyPriorities();
}

int SplitView::position(int divider) const
{
    // Divider n is the splitter's handle n + 1, handle 0 being the unused one before the first
    // pane. The answer is -1 for no such divider, or for one hidden along with a pane.
    QSplitterHandle *shown = divider >= 0 && divider + 1 < count() ? handle(divider + 1) : nullptr;
    if (!shown || shown->isHidden())
        return -1;
    // The painted line's place, not the widget's: a handle at 196 with a margin of 4 answers 200.
    return orientation() == Qt::Horizontal ? shown->geometry().x() + shown->contentsMargins().left()
                                           : shown->geometry().y() + shown->contentsMargins().top();
}

void SplitView::setPosition(int divider, double position)
{
    // NaN would pass through the clamp and has no defined rounding, so it is refused here.
    if (divider < 0 || divider + 1 >= count() || std::isnan(position))
        return;
    if (m_dragging) {
        // The move under way would undo it.
        QPointer<SplitView> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, divider, position] {
                if (self)
                    self->applyPosition(divider, position);
            },
            Qt::QueuedConnection);
        return;
    }
    applyPosition(divider, position);
}

void SplitView::applyPosition(int divider, double position)
{
    // Checked again, because a queued call may find fewer panes than when it was made.
    if (divider < 0 || divider + 1 >= count())
        return;
    const int extent = orientation() == Qt::Horizontal ? width() : height();
    // Clamped to the view first: in one 800 wide, 1000 becomes 800. moveSplitter() then keeps to
    // the limits of the panes.
    moveSplitter(int(std::lround(std::clamp(position, 0.0, double(std::max(0, extent))))), divider + 1);
    keepHiddenExtents();
}

void SplitView::keepHiddenExtents()
{
    // The splitter keeps a size for each pane to come back at; a move or a
    // new set of sizes writes them all anew, nothing for a hidden pane. The
    // hidden panes' sizes are given back here. (A hide or a resize leaves
    // them alone, and so must this: the kept sizes are not the shown ones
    // while panes come and go.)
    QList<int> extents = sizes();
    bool hiddenKept = false;
    for (int pane = 0; pane < extents.size() && pane < int(m_expandedExtents.size()); ++pane) {
        // A remembered extent of 0 means none is known. With pane 0 hidden and remembered at 200,
        // sizes of 0, 500 and 300 are written back as 200, 500 and 300; the hidden pane still
        // takes no room.
        if (widget(pane)->isHidden() && m_expandedExtents[size_t(pane)] > 0) {
            extents[pane] = m_expandedExtents[size_t(pane)];
            hiddenKept = true;
        }
    }
    if (hiddenKept)
        setSizes(extents);
}

bool SplitView::isPaneCollapsed(int pane) const
{
    const QWidget *shown = widget(pane);
    // A pane on its way out already counts as collapsed, and so does one that does not exist.
    return !shown || shown->isHidden() || (pane < int(m_collapsing.size()) && m_collapsing[size_t(pane)]);
}

bool SplitView::isAnimatingPane(int pane) const
{
    return pane >= 0 && pane < int(m_animations.size()) && m_animations[size_t(pane)];
}

void SplitView::setPaneCollapsed(int pane, bool collapsed, bool animated)
{
    QWidget *shown = widget(pane);
    if (!shown)
        return;
    // In m_savedMinimums, -1 means that no minimum is waiting to be restored.
    if (pane >= int(m_animations.size())) {
        m_animations.resize(size_t(pane) + 1);
        m_collapsing.resize(size_t(pane) + 1, false);
        m_savedMinimums.resize(size_t(pane) + 1, -1);
    }
    if (pane >= int(m_expandedExtents.size()))
        m_expandedExtents.resize(size_t(pane) + 1, 0);
    // Both are read before stopAnimation(), which clears them.
    const bool wasCollapsing = m_collapsing[size_t(pane)];
    const bool wasAnimating = isAnimatingPane(pane);
    stopAnimation(pane);
    // In a view that is not visible the change is made at once.
    animated = animated && isVisible();

    bool fromNothing = false;
    if (collapsed) {
        if (shown->isHidden())
            return;
        // A collapse asked for again half-way must not remember the shrunken size: a pane of 200
        // caught at 80 would come back at 80.
        if (!wasCollapsing)
            rememberExtent(pane);
        if (!animated) {
            shown->hide();
            refresh();
            return;
        }
        m_collapsing[size_t(pane)] = true;
    } else {
        // An open pane at rest needs nothing. One caught in an animation goes on, and when
        // animated opens from the size it has reached.
        if (!shown->isHidden() && !wasAnimating)
            return;
        if (shown->isHidden()) {
            shown->show();
            // The panes' sizes are worked out anew now, not on a later turn.
            refresh();
            fromNothing = true;
        }
        // Shown at once, the pane gets back the size the splitter kept for it.
        if (!animated)
            return;
    }
    // Under way the pane may go narrower than its contents allow.
    m_savedMinimums[size_t(pane)] = orientation() == Qt::Horizontal ? shown->minimumWidth() : shown->minimumHeight();
    // Set to 1 and not 0: with 0 the splitter would go by the contents' own minimum hint and stop
    // the pane there.
    if (orientation() == Qt::Horizontal)
        shown->setMinimumWidth(1);
    else
        shown->setMinimumHeight(1);
    // show() brought the pane back at the size kept for it, so it is made small before the
    // animation reads its starting value.
    if (fromNothing)
        setPaneExtent(pane, 1);

    auto *animation = new QVariantAnimation(this);
    m_animations[size_t(pane)] = animation;
    // A pane of 200 collapses from 200 to 0; reopened when caught at 80, it runs from 80 to 200.
    animation->setStartValue(paneExtent(pane));
    animation->setEndValue(collapsed ? 0 : m_expandedExtents[size_t(pane)]);
    animation->setDuration(int(collapseSeconds * 1000));
    connect(animation, &QVariantAnimation::valueChanged, this,
        [this, pane](const QVariant &value) { setPaneExtent(pane, value.toInt()); });
    connect(animation, &QAbstractAnimation::finished, this, [this, pane, collapsed, animation] {
        // The animation is still emitting its signal, so it cannot be deleted on the spot.
        animation->deleteLater();
        m_animations[size_t(pane)] = nullptr;
        m_collapsing[size_t(pane)] = false;
        restoreMinimum(pane);
        if (collapsed) {
            // Its old size first, in the same turn, so the splitter keeps
            // that one for the pane to come back at.
            setPaneExtent(pane, m_expandedExtents[size_t(pane)]);
            if (QWidget *done = widget(pane))
                done->hide();
            refresh();
        }
    });
    // Started after both handlers are connected, so that no value and no finish is missed.
    animation->start();
}

void SplitView::setInitialExtents(const QList<int> &extents)
{
    // Also remembered as the sizes to come back at, since rememberExtent() records nothing before
    // the first layout.
    m_expandedExtents.assign(extents.begin(), extents.end());
    setSizes(extents);
}

QWidget *SplitView::replacePane(int pane, QWidget *view)
{
    if (!view || pane < 0 || pane >= count())
        return nullptr;
    // Stopped before the swap, so that the saved minimum goes back to the old view and not to the
    // new one.
    stopAnimation(pane);
    // replaceWidget() refuses a view that is already in the splitter, so this case skips it and
    // answers null: nothing was taken out.
    const bool same = widget(pane) == view;
    const QList<int> kept = sizes();
    QWidget *old = same ? nullptr : replaceWidget(pane, view);
    if (pane < int(m_collapsing.size()))
        m_collapsing[size_t(pane)] = false;
    // The priority belongs to the place, not the view, and starts over here; another one has to be
    // set after the swap.
    setHoldingPriority(pane, defaultHoldingPriority);
    // The pane put back in its own place keeps its size, and so do the
    // others: the new holding priority tells only later resizes.
    if (same && m_laidOut)
        setSizes(kept);
    return old;
}

void SplitView::pressEnded()
{
    // The two panes at the first divider decide: at 750 and 800 the delegate hears nothing, at 250
    // and 800 it is told.
    if (holdingPriority(0) < looselyHeld || holdingPriority(1) < looselyHeld) {
        if (m_delegate)
            m_delegate->splitViewDidFinishDraggingDivider(this);
    }
}

void SplitView::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    // Stays true once the view has had a real extent; rememberExtent() and replacePane() rely on
    // the sizes only from then on.
    m_laidOut = m_laidOut || (orientation() == Qt::Horizontal ? width() : height()) > 0;
}

QSplitterHandle *SplitView::createHandle()
{
    return new SplitViewDivider(orientation(), this);
}

void SplitView::childEvent(QChildEvent *event)
{
    QSplitter::childEvent(event);
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        // The base has brought its list of panes up to date by now. Priorities go by place, so
        // they are dealt out again to the panes as they now stand.
        applyPriorities();
        // The dividers reach over the panes: they stay on top.
        for (int index = 0; index < count(); ++index)
            handle(index)->raise();
    }
}

void SplitView::applyPriorities()
{
    // On a resize only the panes held most loosely change size.
    float lowest = defaultHoldingPriority;
    // Starts from pane 0's own priority, so there is a loosest pane even when all are held above
    // the default.
    for (int pane = 0; pane < count(); ++pane)
        lowest = pane == 0 ? holdingPriority(0) : std::min(lowest, holdingPriority(pane));
    // Priorities of 250, 200 and 250 give stretch factors of 0, 1 and 0; equal ones give 1 to all,
    // and they share the change.
    for (int pane = 0; pane < count(); ++pane)
        setStretchFactor(pane, holdingPriority(pane) <= lowest ? 1 : 0);
}

int SplitView::paneExtent(int pane) const
{
    const QList<int> extents = sizes();
    return pane >= 0 && pane < extents.size() ? extents[pane] : 0;
}

void SplitView::rememberExtent(int pane)
{
    // Before the first layout the sizes are no one's choice.
    if (!m_laidOut)
        return;
    const int extent = paneExtent(pane);
    // A pane squeezed to nothing keeps its earlier extent, or it would come back at 0.
    if (extent > 0)
        m_expandedExtents[size_t(pane)] = extent;
}

int SplitView::absorbingPane(int pane) const
{
    int found = -1;
    for (int other = 0; other < count(); ++other) {
        if (other == pane || widget(other)->isHidden())
            continue;
        // On a tie the first pane wins: with 250, 200 and 200, collapsing pane 0 gives its room to
        // pane 1.
        if (found < 0 || holdingPriority(other) < holdingPriority(found))
            found = other;
    }
    return found;
}

void SplitView::setPaneExtent(int pane, int extent)
{
    const int absorbing = absorbingPane(pane);
    // With no other pane shown, nothing could take up the difference, so the sizes stay.
    if (absorbing < 0)
        return;
    QList<int> extents = sizes();
    if (pane >= extents.size() || absorbing >= extents.size())
        return;
    // The absorbing pane gives at most all it has.
    extent = std::clamp(extent, 0, std::max(0, extents[pane] + extents[absorbing]));
    // Must come before the pane's own entry is overwritten. With 200 and 600, an extent of 150
    // makes the other 600 - (150 - 200) = 650, and the total stays 800.
    extents[absorbing] -= extent - extents[pane];
    extents[pane] = extent;
    setSizes(extents);
    keepHiddenExtents();
}

void SplitView::stopAnimation(int pane)
{
    if (pane < 0 || pane >= int(m_animations.size()))
        return;
    if (QVariantAnimation *running = m_animations[size_t(pane)]) {
        // From here on the old animation's handlers cannot resize or hide the pane, whatever
        // stop() emits.
        disconnect(running, nullptr, this, nullptr);
        running->stop();
        // Not deleted at once, because this may be running inside one of the animation's own
        // signals.
        running->deleteLater();
    }
    m_animations[size_t(pane)] = nullptr;
    if (pane < int(m_collapsing.size()))
        m_collapsing[size_t(pane)] = false;
    restoreMinimum(pane);
}

void SplitView::restoreMinimum(int pane)
{
    if (pane < 0 || pane >= int(m_savedMinimums.size()) || m_savedMinimums[size_t(pane)] < 0)
        return;
    if (QWidget *shown = widget(pane)) {
        if (orientation() == Qt::Horizontal)
            shown->setMinimumWidth(m_savedMinimums[size_t(pane)]);
        else
            shown->setMinimumHeight(m_savedMinimums[size_t(pane)]);
    }
    // Marked as given back, so a later call does not overwrite a minimum set since.
    m_savedMinimums[size_t(pane)] = -1;
}

} // namespace orvanta
