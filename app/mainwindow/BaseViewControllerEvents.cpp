// The main split view's answers to the buses and the thread store: section
// swaps, preferences, the dimming overlay, the empty-inbox check and the
// contact sidebar's requests.
#include "mainwindow/BaseViewController.h"

#include "apps/AppsViewController.h"
#include "contacts/ContactsViewController.h"
#include "controls/BlockingView.h"
#include "controls/ViewFades.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewAlpha.h"
#include "mainwindow/LeftSideBarViewController.h"
#include "preferences/PreferencesViewController.h"
#include "reading/ThreadDetailViewController.h"
#include "state/HotkeyStore.h"
#include "state/StateStore.h"
#include "threads/ThreadsTableView.h"
#include "threads/ThreadsViewController.h"

#include "Base/Dispatch/TimeSource.h"
#include "Mail/Records/MailBox.h"
#include "Mail/Stores/ThreadStore.h"
#include "Observables/Scheduler.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QPointer>

namespace orvanta {

namespace {

// Connects three sources to the window: thread store events lead to checkInboxZero, state actions
// to handleStateAction and hotkeys to handleHotkey, each delivered on the main scheduler. From
// there showSection and togglePreferences decide which panes are collapsed, and replaceMainPane
// swaps the screen in the middle. The overlay is tracked by a pointer, a "going" flag and a
// generation number, which together let a new showing overrule a fade-out already running. The
// inbox mailbox built here names no account and serves as the test for whether a tab is an inbox
// and as the default mailbox to count. The handlers rely on the panes, so subscribe must run after
// they are made.
MailBox allInboxes()
{
    return MailBox(MailBox::Kind::inbox);
}

} // namespace

void BaseViewController::subscribe()
{
    // Deliveries go through the scheduler and can arrive late, so each callback holds a guarded
    // pointer and does nothing once the controller is gone.
    QPointer<BaseViewController> self(this);
    using ThreadEvent = LazyStoreAction<Thread, ThreadStoreAction>;
    // The filter stands before the debounce so that other kinds of event do not restart the wait.
    // A burst is checked once, half a second after its last event: events at 0, 0.2 and 0.4
    // seconds give a single check at 0.9.
    m_forever.add(m_stores.threadStore()
                      .filter([](const ThreadEvent &event) {
                          using Case = ThreadEvent::Case;
                          return event.kind() == Case::single || event.kind() == Case::batch
                              || event.kind() == Case::updated;
                      })
                      .debounce(durationFromSeconds(inboxCheckDebounceSeconds), Scheduler::main())
                      .observeOn(Scheduler::main())
                      .subscribe([self](const ThreadEvent &) {
                          if (self)
                              self->checkInboxZero();
                      }));
    m_forever.add(
        StateStore::sharedInstance().observeOn(Scheduler::main()).subscribe([self](const StateStoreAction &action) {
            if (self)
                self->handleStateAction(action);
        }));
    m_forever.add(
        HotkeyStore::sharedInstance().observeOn(Scheduler::main()).subscribe([self](const HotkeyStoreAction &action) {
            if (self)
                self->handleHotkey(action);
        }));
}

void BaseViewController::handleStateAction(const StateStoreAction &action)
{
    // The payload pointer is null unless the action is of that type, so at most one branch runs
    // and actions not named here are ignored.
    if (const auto *selected = action.payload<StateStoreAction::TabSelected>()) {
        const Tab::Kind kind = selected->tab.kind();
        // Selecting an inbox tab updates the empty state at once, without waiting for a store
        // event. Other tabs leave it alone.
        if (kind == Tab::Kind::allInboxes || kind == Tab::Kind::inbox)
            toggleInboxZero(m_stores.threadStore().isEmpty(allInboxes()));
    } else if (const auto *right = action.payload<StateStoreAction::RightSideBarCollapsed>()) {
        // The action says "collapsed" and the method takes "show", so the flag is inverted.
        toggleRightSideBar(!right->collapsed, right->animated);
    } else if (const auto *left = action.payload<StateStoreAction::LeftSideBarCollapsed>()) {
        setLeftSideBarCollapsed(left->collapsed);
    } else if (const auto *footer = action.payload<StateStoreAction::LsbFooterItemSelected>()) {
        // The options item has no screen of its own, so choosing it leaves the panes, and
        // preferences that may be open, as they are.
        if (footer->item != LSBFooterItem::options)
            showSection(footer->item);
    } else if (const auto *app = action.payload<StateStoreAction::AppsMenuItemSelected>()) {
        m_apps->show(app->item);
    } else if (const auto *overlay = action.payload<StateStoreAction::ToggleOverlay>()) {
        toggleOverlayWithShow(overlay->shown);
    } else if (action.kind() == StateStoreAction::Kind::preferencesToggled) {
        togglePreferences();
    }
}

void BaseViewController::handleHotkey(const HotkeyStoreAction &action)
{
    if (action.kind() != HotkeyStoreAction::Kind::toggleRightSideBar)
        return;
    // The left sidebar is hidden only while the preferences show.
    if (!m_splitView->isPaneCollapsed(leftSideBarPane))
        toggleRightSideBar(m_splitView->isPaneCollapsed(rightSideBarPane), true);
}

void BaseViewController::checkInboxZero()
{
    if (!m_leftSideBar)
        return;
    // A selected tab without a mailbox has no inbox to judge, so the check ends here.
    const std::optional<MailBox> selected = m_leftSideBar->lastSelectedTab().mailbox();
    if (!selected)
        return;
    // An account still in its first sync has its inbox counted alone: the
    // other accounts' mail says nothing about it.
    MailBox counted = allInboxes();
    // Suppose account A is in its first sync with an empty inbox while account B has mail.
    // Counting all inboxes would find mail and hide the empty state on A's tab; counting A alone
    // shows it. A tab without an account, a missing user or an unknown account keeps the count
    // over all inboxes.
    if (allInboxes().contains(*selected) && selected->accountId()) {
        if (const std::shared_ptr<User> user = m_stores.userStore().currentUser()) {
            const std::shared_ptr<Account> account = user->accountForId(*selected->accountId());
            if (account && !account->initialSynced())
                counted = *selected;
        }
    }
    // A check made while the inbox was still loading showed the state; once
    // the inbox holds mail, the next check takes it away again.
    if (!m_stores.threadStore().isEmpty(counted))
        toggleInboxZero(false);
    else if (!m_threadDetail || !m_threadDetail->thread())
        toggleInboxZero(true);
}

void BaseViewController::toggleInboxZero(bool show)
{
    if (show) {
        const std::optional<MailBox> selected
            = m_leftSideBar ? m_leftSideBar->lastSelectedTab().mailbox() : std::nullopt;
        // The tab is tested again here because checkInboxZero asks for the state on any tab with a
        // mailbox. With a non-inbox tab selected, an empty inbox changes nothing on screen.
        if (!selected || !allInboxes().contains(*selected))
            return;
        if (m_threadDetail)
            m_threadDetail->configureWithIsInboxZero(true);
        if (m_rightSideBar)
            m_rightSideBar->configureEmptyWithNoContactSelected(true);
    } else if (m_threadDetail) {
        // A state already on its way out (a thread opened, a tab left) is
        // left to go: emptying the pane again would take away the thread
        // opened meanwhile.
        QWidget *container = m_threadDetail->inboxZeroContainerView();
        // isHidden reports whether the container itself was hidden, not whether it can be seen, so
        // the state still counts as shown while its pane is swapped out or the window is hidden.
        if (!container->isHidden() && !isFadingOut(container))
            m_threadDetail->configureWithIsInboxZero(false);
    }
}

void BaseViewController::showSection(LSBFooterItem item)
{
    SplitView *split = splitView();
    split->setPaneCollapsed(preferencesPane, true);
    switch (item) {
    case LSBFooterItem::mail:
        split->setPaneCollapsed(threadsPane, false);
        split->setPaneCollapsed(mainPane, false);
        // Leaving mail for the web apps collapses only the pane and not the sidebar's own flag, so
        // the flag can tell here whether the sidebar should come back.
        split->setPaneCollapsed(rightSideBarPane, m_rightSideBar->collapsed());
        if (m_threadDetail)
            replaceMainPane(m_threadDetail);
        break;
    case LSBFooterItem::apps:
    case LSBFooterItem::contacts: {
        const bool apps = item == LSBFooterItem::apps;
        // The web apps are sized from the main pane as it was.
        const int width = split->widget(mainPane)->width();
        split->setPaneCollapsed(threadsPane, true);
        split->setPaneCollapsed(mainPane, false);
        // The web apps hide the contact sidebar, while contacts open it whatever its flag says.
        split->setPaneCollapsed(rightSideBarPane, apps);
        if (apps) {
            replaceMainPane(m_apps);
            m_apps->showWithWidth(width);
        } else {
            replaceMainPane(m_contacts);
        }
        split->setHoldingPriority(leftSideBarPane, restingPriority);
        break;
    }
    case LSBFooterItem::options:
        break;
    }
}

// Records the new controller before swapping the views, so later appear and disappear calls go to
// the screen now in place. The controller replaced keeps its view for its next turn.
void BaseViewController::replaceMainPane(ViewController *controller)
{
    ViewController *previous = m_mainPaneController;
    m_mainPaneController = controller;
    if (QWidget *old = m_splitView->replacePane(mainPane, controller->view())) {
        old->hide();
        // The holder becomes the old view's parent: without one the view would be a top-level
        // widget with no owner.
        old->setParent(m_holder.get());
    }
    // A view that was swapped out earlier was hidden explicitly, and Qt does not show such a child
    // along with its parent.
    controller->view()->show();
    // While the split view is hidden nothing is announced here; the next Show event makes
    // viewDidAppear notify the controller then in place. Putting the same controller back
    // announces nothing either.
    if (m_splitView->isVisible() && previous != controller) {
        if (previous)
            previous->viewDidDisappear();
        controller->viewDidAppear();
    }
}

void BaseViewController::togglePreferences()
{
    SplitView *split = splitView();
    // The direction is read once, before anything changes, because the calls below alter the very
    // state it comes from.
    const bool showing = split->isPaneCollapsed(preferencesPane);
    int width = 0;
    // Sums the visible panes while they still have their widths, leaving out the dividers. At the
    // first extents this is 220 + 420 + 600 + 280 = 1520, which becomes the width passed to the
    // preferences.
    for (int pane = leftSideBarPane; pane <= rightSideBarPane; ++pane) {
        if (!split->isPaneCollapsed(pane))
            width += split->widget(pane)->width();
    }
    // The container hears of its coming and going as a window's content
    // does, around the swap.
    if (m_preferences) {
        if (showing)
            m_preferences->viewWillAppear();
        else
            m_preferences->viewWillDisappear();
    }
    split->setPaneCollapsed(leftSideBarPane, showing);
    split->setPaneCollapsed(preferencesPane, !showing);
    // The chosen section decides what returns when the preferences close. In mail the contact
    // sidebar comes back only if its own flag is not collapsed.
    switch (StateStore::sharedInstance().selectedLeftSideBarSection()) {
    case LSBFooterItem::mail:
        split->setPaneCollapsed(threadsPane, showing);
        split->setPaneCollapsed(mainPane, showing);
        split->setPaneCollapsed(rightSideBarPane, showing || m_rightSideBar->collapsed());
        break;
    case LSBFooterItem::apps:
    case LSBFooterItem::contacts:
        split->setPaneCollapsed(threadsPane, true);
        split->setPaneCollapsed(mainPane, showing);
        split->setPaneCollapsed(rightSideBarPane, true);
        break;
    case LSBFooterItem::options:
        break;
    }
    if (!m_preferences)
        return;
    if (showing) {
        m_preferences->show(width);
        m_preferences->viewDidAppear();
    } else {
        m_preferences->viewDidDisappear();
    }
}

void BaseViewController::toggleOverlayWithShow(bool show)
{
    if (show) {
        // Three cases: an overlay in place stays, one fading out is turned around, and otherwise a
        // new one is made. A second showing therefore never stacks a second layer.
        if (m_overlay && m_overlay->parentWidget()) {
            // A showing during the fade-out keeps this overlay and fades it
            // back, rather than leaving the window open to clicks.
            if (m_overlayGoing) {
                m_overlayGoing = false;
                // The new number cancels the pending removal. If the overlay was made at 1 and its
                // fade-out began at 2, this makes it 3, and a completion arriving with 2 is turned
                // away in removeOverlay.
                ++m_overlayGeneration;
                kit::animateAlpha(m_overlay, overlayAlpha, overlayFadeInSeconds);
            }
            return;
        }
        // A detached overlay is reachable only through m_overlay, so it is deleted before the
        // pointer moves on to the new one.
        if (m_overlay && !m_overlay->parent())
            delete m_overlay.data();
        ++m_overlayGeneration;
        m_overlayGoing = false;
        auto *overlay = new BlockingView;
        m_overlay = overlay;
        overlay->setBackgroundColor(Qt::black);
        // Fully transparent before it is shown, so the fade starts from nothing instead of a flash
        // of solid black.
        kit::setAlpha(overlay, 0.0);
        // The whole window, its title strip too, but under its pop-overs.
        QWidget *window = view()->window();
        constrainInContainer(overlay, window);
        overlay->show();
        // Raising the overlay puts it above every sibling, the pop-overs included, so the loop
        // then lifts those direct children of the window back over it.
        overlay->raise();
        // Panels declare no meta-object of their own: found by type.
        for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (dynamic_cast<PopoverWindow *>(child))
                child->raise();
        }
        fadeAlphaIn(overlay, overlayFadeInSeconds, overlayAlpha);
        return;
    }
    if (m_overlay && m_overlay->parentWidget()) {
        m_overlayGoing = true;
        // The completion carries its own number, so only the latest fade-out may remove the
        // overlay, and a showing in between makes the number stale.
        const quint64 generation = ++m_overlayGeneration;
        QPointer<BaseViewController> self(this);
        kit::animateAlpha(m_overlay, 0.0, overlayFadeOutSeconds, [self, generation] {
            if (self)
                self->removeOverlay(generation);
        });
    }
    // This part runs on each request to lift, even with no overlay in place. The optional holds a
    // local value, so the changed flag is passed back through updateOnboarding.
    if (std::optional<Onboarding> onboarding = UserStore::onboarding()) {
        onboarding->sendMessage = true;
        m_stores.userStore().updateOnboarding(*onboarding);
    }
    StateStore::sharedInstance().setInOnboarding(false);
}

void BaseViewController::removeOverlay(quint64 generation)
{
    if (generation != m_overlayGeneration || !m_overlay)
        return;
    m_overlayGoing = false;
    m_overlay->hide();
    // The overlay is detached, not deleted. It then has no owner until the next showing or the
    // destructor deletes it, and its null parent is how both recognise it.
    m_overlay->setParent(nullptr);
}

void BaseViewController::emailAddressWasSelected(const QString &email)
{
    // The reading pane fills the main pane only in the mail section, so the switch is requested
    // before the new message is composed there.
    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { LSBFooterItem::mail });
    if (m_threadDetail)
        m_threadDetail->composeNewMessageToRecipients({ email });
}

void BaseViewController::threadWasSelected(const Thread &thread)
{
    if (m_threads) {
        ThreadsTableView *table = m_threads->tableView();
        // Works on a set of the selected rows and takes out just the current one: with rows 2 and
        // 5 selected and 5 current, row 2 stays selected. Erasing a row that is not in the set
        // does nothing. The thread shown next comes from the contact sidebar, so the list's
        // current row no longer stands for it.
        std::set<int> rows = table->selectedRowIndexes();
        rows.erase(table->selectedRow());
        table->selectRowIndexes(rows, false);
    }
    if (m_threadDetail)
        m_threadDetail->showThread(thread);
}

} // namespace orvanta
