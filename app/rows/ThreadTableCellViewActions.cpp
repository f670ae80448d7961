// The row's actions without a swipe, and its two action pop-overs: the list
// picker and the read-later chooser, what their choices do and their closing.
#include "rows/ThreadTableCellView.h"

#include "Base/Dispatch/TimeSource.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/SystemLog.h"
#include "User/List.h"
#include "User/ListStore.h"
#include "controls/Alert.h"
#include "controls/ThreadActionPresentation.h"
#include "kit/ControllerFactory.h"
#include "kit/Popover.h"
#include "state/StateStore.h"

#include <memory>

namespace orvanta {

void ThreadTableCellView::performWithoutSwipe(
    ThreadAction action, const std::optional<QDateTime> &date, const std::shared_ptr<List> &list)
{
    if (!m_thread)
        return;
    // Into a box of the thread's own account; nothing without the list or
    // the date it needs, and nothing for the actions that move no thread.
    ThreadActionPresentation::perform(m_stores.mailDispatcher(), action, *m_thread, date, list);
    StateStore::sharedInstance().emit(StateStoreAction::MovedThreadWithoutSwipe { action });
}

void ThreadTableCellView::showActionPopover(ThreadAction action, const Thread &thread)
{
    if (action != ThreadAction::list && action != ThreadAction::readLater)
        return;
    // One pop-over at a time: a tracking one still shown goes first.
    if (m_popover && m_popover->isShown())
        m_popover->close();
    auto *popover = new Popover;
    setPopover(popover);
    m_popoverThread.reset();

    const bool later = action == ThreadAction::readLater;
    const QString storyboard = later ? QStringLiteral("ThreadDetail") : ListsViewController::storyboard();
    const QString identifier = later ? QStringLiteral("laterViewController") : ListsViewController::identifier();
    if (!ControllerFactory::hasController(storyboard, identifier)) {
        qCWarning(systemLog) << "A thread row has no" << identifier << "to open";
        return;
    }
    std::unique_ptr<ViewController> made(ControllerFactory::instantiateViewController(storyboard, identifier));
    if (later) {
        auto *chooser = dynamic_cast<LaterViewController *>(made.get());
        if (!chooser)
            return;
        chooser->setDelegate(this);
        chooser->setLaterType(LaterType::read());
    } else {
        auto *picker = dynamic_cast<ListsViewController *>(made.get());
        if (!picker)
            return;
        picker->setDelegate(this);
    }
    popover->setContentViewController(made.release());
    popover->setBehavior(Popover::Behavior::transient);
    // The choice acts on the thread of the swipe, even once the row shows
    // another.
    m_popoverThread = thread;
    if (!isVisible())
        return;
    popover->show(this, rect(), Popover::Edge::bottom);
    if (QWidget *content = popover->contentViewController()->view())
        content->setFocus(Qt::PopupFocusReason);
}

void ThreadTableCellView::readLaterDateWasSelected(const QDateTime &date)
{
    if (date < TimeSource::instance().currentDateTime()) {
        // The alert takes the window's activation, which would close the
        // transient chooser: it stays for another date.
        const QPointer<Popover> popover(m_popover);
        const Popover::Behavior behavior = popover ? popover->behavior() : Popover::Behavior::transient;
        if (popover)
            popover->setBehavior(Popover::Behavior::applicationDefined);
        Alert::show(QStringLiteral("Oops!"), QStringLiteral("You can't schedule this to be read in the past!"),
            QStringLiteral("Ok"));
        if (popover)
            popover->setBehavior(behavior);
        return;
    }
    if (const std::optional<Thread> thread = std::exchange(m_popoverThread, std::nullopt)) {
        if (m_delegate)
            m_delegate->swipeActionDidFinish(this);
        ThreadActionPresentation::perform(m_stores.mailDispatcher(), ThreadAction::readLater, *thread, date);
    }
    if (m_popover)
        m_popover->close();
}

void ThreadTableCellView::laterViewControllerWillDisappear()
{
    m_popoverThread.reset();
    resetSwipe([] {});
}

void ThreadTableCellView::listWasSelected(const std::shared_ptr<List> &list)
{
    if (!list)
        return;
    if (const std::optional<Thread> thread = std::exchange(m_popoverThread, std::nullopt)) {
        if (m_delegate)
            m_delegate->swipeActionDidFinish(this);
        ThreadActionPresentation::perform(m_stores.mailDispatcher(), ThreadAction::list, *thread, std::nullopt, list);
    }
    if (m_popover)
        m_popover->close();
}

void ThreadTableCellView::newListWasEnteredWithName(const QString &name)
{
    // The thread of this choice goes with the request: a row reused while
    // the service answers must not file another one.
    const std::optional<Thread> thread = std::exchange(m_popoverThread, std::nullopt);
    QPointer<ThreadTableCellView> self(this);
    QPointer<Popover> popover(m_popover);
    auto handled = std::make_shared<bool>(false);
    m_forever.add(m_stores.listStore()
                      .save(std::make_shared<List>(name, std::nullopt))
                      .observeOn(Scheduler::main())
                      .subscribe(
                          [self, &dispatcher = m_stores.mailDispatcher(), thread, popover, handled](
                              const std::shared_ptr<List> &saved) {
                              // Only the first answer files the thread.
                              if (std::exchange(*handled, true) || !saved)
                                  return;
                              if (thread) {
                                  ThreadActionPresentation::perform(
                                      dispatcher, ThreadAction::list, *thread, std::nullopt, saved);
                                  if (self && self->m_delegate)
                                      self->m_delegate->swipeActionDidFinish(self);
                              }
                              if (popover)
                                  popover->close();
                          },
                          [](const Error &error) {
                              qCWarning(systemLog) << "A new list from a thread row was not created:" << error;
                          }));
}

void ThreadTableCellView::listsViewControllerWillDisappear()
{
    m_popoverThread.reset();
    resetSwipe([] {});
}

} // namespace orvanta
