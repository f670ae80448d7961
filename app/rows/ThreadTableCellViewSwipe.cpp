// The row's swipe: the live colours while the content moves, what a release
// does, the slides out and back and what a finished slide carries out.
#include "rows/ThreadTableCellView.h"

#include "Base/Dispatch/TimeSource.h"
#include "Mail/Stores/MailDispatcher.h"
#include "controls/DesignableView.h"
#include "controls/TableRowView.h"
#include "controls/ThreadActionPresentation.h"
#include "rows/SwipeDecisions.h"
#include "state/AppGlobals.h"

#include <QEasingCurve>
#include <QLabel>
#include <QScrollBar>
#include <QVariantAnimation>

#include <cmath>
#include <utility>

namespace orvanta {

namespace {

// top painted over under.
QColor over(const QColor &under, const QColor &top)
{
    if (!top.isValid())
        return under;
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
        float(top.greenF() * a + under.greenF() * (1 - a)), float(top.blueF() * a + under.blueF() * (1 - a)));
}

} // namespace

std::array<ThreadAction, 4> ThreadTableCellView::swipeActions() const
{
    // Asked afresh each time: the preferences may have changed.
    return m_thread ? m_thread->threadActions()
                    : std::array<ThreadAction, 4> { ThreadAction::none, ThreadAction::none, ThreadAction::none,
                          ThreadAction::none };
}

std::span<const ThreadAction> ThreadTableCellView::swipeActionsOf(const std::array<ThreadAction, 4> &actions) const
{
    // A row without a thread has no actions at all, which is not the same as
    // four that are none.
    return m_thread ? std::span<const ThreadAction>(actions) : std::span<const ThreadAction>();
}

void ThreadTableCellView::updateBreakpoints()
{
    const std::array<double, 4> points = swipeBreakpoints(width());
    m_breakpoints.assign(points.begin(), points.end());
}

std::optional<int> ThreadTableCellView::swipeActionIndex() const
{
    const std::array<ThreadAction, 4> actions = swipeActions();
    return orvanta::swipeActionIndex(width() + m_scrollView->contentX(), width(), swipeActionsOf(actions));
}

void ThreadTableCellView::scrollViewDidScroll()
{
    // Uncovered by a swipe only; at rest the list's selection shows through.
    const bool moved = m_scrollView->contentX() != 0;
    m_leftSwipeBackgroundView->setVisible(moved);
    m_rightSwipeBackgroundView->setVisible(moved);
    fillContentWhileMoved(moved);
    // The colour of a swipe being finished stays while it slides.
    if (m_swipeCompleted)
        return;
    updateBreakpoints();
    const std::array<ThreadAction, 4> actions = swipeActions();
    const std::optional<int> index
        = orvanta::swipeActionIndex(width() + m_scrollView->contentX(), width(), swipeActionsOf(actions));
    if (index && m_thread) {
        const ThreadAction action = actions[size_t(*index)];
        showSwipeAction(ThreadActionPresentation::color(action), ThreadActionPresentation::whiteIcon(action));
    } else {
        showSwipeAction(Qt::white, QPixmap());
    }
}

void ThreadTableCellView::showSwipeAction(const QColor &color, const QPixmap &icon)
{
    // Set only on a change: this runs at every step of a gesture.
    for (DesignableView *strip : { m_leftSwipeBackgroundView, m_rightSwipeBackgroundView }) {
        if (strip->backgroundColor() != color || !strip->hasLook())
            strip->setBackgroundColor(color);
    }
    for (QLabel *view : { m_leftThreadActionIcon, m_rightThreadActionIcon }) {
        if (view->pixmap().cacheKey() != icon.cacheKey())
            view->setPixmap(icon);
    }
}

void ThreadTableCellView::fillContentWhileMoved(bool moved)
{
    // The content is see-through at rest, over the row's own look; moved, it
    // must hide the strips under it, so it paints that look itself.
    if (!moved) {
        if (m_backgroundView->autoFillBackground())
            m_backgroundView->setAutoFillBackground(false);
        return;
    }
    QColor fill = Qt::white;
    for (QWidget *above = parentWidget(); above; above = above->parentWidget()) {
        if (auto *row = dynamic_cast<TableRowView *>(above)) {
            fill = over(fill, row->backgroundColor());
            if (row->isSelected() && row->highlightsSelection())
                fill = over(fill, row->selectedColor());
            break;
        }
    }
    QPalette palette = m_backgroundView->palette();
    if (palette.color(QPalette::Window) != fill) {
        palette.setColor(QPalette::Window, fill);
        m_backgroundView->setPalette(palette);
    }
    if (!m_backgroundView->autoFillBackground())
        m_backgroundView->setAutoFillBackground(true);
}

void ThreadTableCellView::swipeEnded(bool held)
{
    if (m_swipeCompleted)
        return;
    if (!m_thread) {
        // Nothing to act on: the content only goes back, and the row stays
        // ready for its next item.
        if (m_scrollView->contentX() != 0)
            resetSwipe();
        return;
    }
    const std::array<ThreadAction, 4> actions = swipeActions();
    const SwipeRelease release
        = swipeRelease(width() + m_scrollView->contentX(), width(), held, swipeActionsOf(actions));
    // The end of every up-and-down scroll over the row: at rest already,
    // there is nothing to slide back.
    if (!release.completed && m_scrollView->contentX() == 0 && !m_slide) {
        showSwipeAction(Qt::white, QPixmap());
        return;
    }
    if (release.slideBack) {
        m_swipeCompleted = false;
        resetSwipe();
        return;
    }
    m_swipeCompleted = release.completed;
    finishSwipe(release.action, int(std::lround(release.target)));
}

bool ThreadTableCellView::shouldSwipeLeft()
{
    const std::array<ThreadAction, 4> actions = swipeActions();
    return swipeAllowed(false, swipeActionsOf(actions));
}

bool ThreadTableCellView::shouldSwipeRight()
{
    const std::array<ThreadAction, 4> actions = swipeActions();
    return swipeAllowed(true, swipeActionsOf(actions));
}

void ThreadTableCellView::finishSwipe(std::optional<ThreadAction> action, int target)
{
    if (!m_thread)
        return;
    // The thread as it is now: what the slide's end acts on, whatever the row
    // shows by then.
    const Thread thread = *m_thread;
    QPointer<ThreadTableCellView> self(this);
    if (action == ThreadAction::none) {
        resetSwipe();
        return;
    }
    if (action == ThreadAction::markAsUnread) {
        // The row may be gone when the slide ends: the dispatcher is held.
        slide(0, [self, thread, &dispatcher = m_stores.mailDispatcher()](bool attached) {
            if (attached && self) {
                self->endResetSwipe();
                self->toggleReadAfterSwipe(thread);
            } else {
                dispatcher.handleReadStatus(thread, !thread.read());
            }
        });
        return;
    }
    if (action == ThreadAction::star) {
        slide(0, [self, thread, &dispatcher = m_stores.mailDispatcher()](bool attached) {
            if (attached && self)
                self->endResetSwipe();
            toggleStarAfterSwipe(dispatcher, thread);
        });
        return;
    }
    showSwipeAction(action ? ThreadActionPresentation::color(*action) : QColor(),
        action ? ThreadActionPresentation::icon(*action, false) : QPixmap());
    slide(target, [self, &dispatcher = m_stores.mailDispatcher(), thread, action](bool attached) {
        if (!action)
            return;
        if (attached && self) {
            self->completeSwipeAction(action, thread);
            return;
        }
        // Given up for a reuse or another slide: the move is still made, for
        // a row that no longer shows the thread, so nobody is told.
        if (action == ThreadAction::inbox || action == ThreadAction::archive || action == ThreadAction::delete_)
            ThreadActionPresentation::perform(dispatcher, *action, thread);
    });
}

void ThreadTableCellView::resetSwipe(std::function<void()> completion)
{
    QPointer<ThreadTableCellView> self(this);
    slide(0, [self, completion = std::move(completion)](bool attached) {
        if (!attached || !self)
            return;
        self->endResetSwipe();
        if (completion)
            completion();
    });
}

void ThreadTableCellView::endResetSwipe()
{
    showSwipeAction(Qt::white, QPixmap());
    m_swipeCompleted = false;
}

void ThreadTableCellView::quickSwipe(bool right)
{
    m_swipeCompleted = true;
    if (!m_thread)
        return;
    const std::array<ThreadAction, 4> actions = swipeActions();
    const int out = m_scrollView->viewport()->width();
    if (right)
        finishSwipe(actions[1], -out);
    else
        finishSwipe(actions[2], out);
}

void ThreadTableCellView::performWithSwipe(
    ThreadAction action, const std::optional<QDateTime> &date, const std::shared_ptr<List> &list)
{
    if (!m_thread)
        return;
    const Thread thread = *m_thread;
    showSwipeAction(ThreadActionPresentation::color(action), ThreadActionPresentation::icon(action, false));
    m_swipeCompleted = true;
    const std::array<ThreadAction, 4> actions = swipeActions();
    const double target = swipePerformTarget(action, m_scrollView->viewport()->width(), swipeActionsOf(actions));
    // Performed however the slide ends: the list asked for it.
    slide(int(std::lround(target)), [&dispatcher = m_stores.mailDispatcher(), thread, action, date, list](bool) {
        ThreadActionPresentation::perform(dispatcher, action, thread, date, list);
    });
}

void ThreadTableCellView::completeSwipeAction(std::optional<ThreadAction> action, const Thread &thread)
{
    if (!action)
        return;
    switch (*action) {
    case ThreadAction::inbox:
    case ThreadAction::archive:
    case ThreadAction::delete_:
        if (m_delegate)
            m_delegate->swipeActionDidFinish(this);
        // Into that box of the thread's own account; delete is a move to its
        // trash, never a deletion.
        ThreadActionPresentation::perform(m_stores.mailDispatcher(), *action, thread);
        return;
    case ThreadAction::list:
    case ThreadAction::readLater:
        // Their pop-overs pick the list or the date; the delegate hears of
        // the choice.
        showActionPopover(*action, thread);
        return;
    case ThreadAction::compose:
    case ThreadAction::unsubscribe:
    case ThreadAction::markAsSpam:
        // Nothing moves: the list hears of the swipe, and the row comes back
        // rather than staying out over a thread left in place.
        if (m_delegate)
            m_delegate->swipeActionDidFinish(this);
        resetSwipe();
        return;
    case ThreadAction::markAsUnread:
    case ThreadAction::star:
    case ThreadAction::none:
        return;
    }
}

void ThreadTableCellView::toggleReadAfterSwipe(const Thread &thread)
{
    const QDateTime now = TimeSource::instance().currentDateTime();
    const Thread &shown = m_thread ? *m_thread : thread;
    // Such a row shows read whatever it is given: its dot cannot tell, so the
    // thread's own state is flipped, or it could never be marked unread.
    const bool read = unreadDotStaysHidden(shown, now) ? !thread.read() : !m_unreadIcon->isHidden();
    displayReadState(read);
    m_stores.mailDispatcher().handleReadStatus(thread, read);
}

void ThreadTableCellView::toggleStarAfterSwipe(MailDispatcher &dispatcher, const Thread &thread)
{
    dispatcher.handleStar(thread, !thread.starred());
}

void ThreadTableCellView::slide(int target, std::function<void(bool attached)> end)
{
    // A new slide replaces one still running.
    detachSlide();
    QScrollBar *bar = m_scrollView->horizontalScrollBar();
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(int(std::lround(SwipeAnimationDuration * 1000)));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    m_slide = animation;
    m_slideEnd = std::move(end);
    QObject::connect(animation, &QVariantAnimation::valueChanged, this,
        [bar](const QVariant &value) { bar->setValue(value.toInt()); });
    QObject::connect(animation, &QAbstractAnimation::finished, this, [this, animation, target] {
        if (m_slide != animation)
            return;
        m_slide = nullptr;
        animation->deleteLater();
        m_scrollView->horizontalScrollBar()->setValue(target);
        if (std::function<void(bool)> ending = std::exchange(m_slideEnd, {}))
            ending(true);
    });
    animation->start();
}

void ThreadTableCellView::detachSlide()
{
    if (!m_slide)
        return;
    QVariantAnimation *animation = m_slide;
    m_slide = nullptr;
    QObject::disconnect(animation, nullptr, this, nullptr);
    animation->stop();
    animation->deleteLater();
    // Later, and on its own: the row may be in the middle of being laid out
    // for its next item.
    if (std::function<void(bool)> ending = std::exchange(m_slideEnd, {}))
        app::main([ending] { ending(false); });
}

void ThreadTableCellView::abandonSwipe()
{
    const bool active = m_slide || m_swipeCompleted || m_scrollView->contentX() != 0;
    if (!active)
        return;
    detachSlide();
    m_swipeCompleted = false;
    m_scrollView->horizontalScrollBar()->setValue(0);
    showSwipeAction(Qt::white, QPixmap());
}

} // namespace orvanta
