// The main split view: its panes, the dividers' rules, the kept widths, both
// sidebars and the keys the panes leave.
#include "mainwindow/BaseViewController.h"
#include "mainwindow/ActivityNotificationViewController.h"

#include "apps/AppsViewController.h"
#include "contacts/ContactsViewController.h"
#include "controls/BlockingView.h"
#include "controls/Button.h"
#include "kit/ControllerFactory.h"
#include "mainwindow/LeftSideBarViewController.h"
#include "popovers/UndoPopUpController.h"
#include "preferences/PreferencesViewController.h"
#include "reading/ThreadDetailViewController.h"
#include "state/AppGlobals.h"
#include "state/HotkeyStore.h"
#include "state/StateStore.h"
#include "state/UserDefaults.h"
#include "threads/ThreadsTableView.h"
#include "threads/ThreadsViewController.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// Builds the five panes once the view loads, then turns events on the split view into calls. A
// Show event reaches eventFilter, which runs viewDidAppear and through it restoreWidths, and
// leftover key presses go out on the hotkey bus. A drag passes through canDragDivider and
// constrainSplitPosition, which writes widths to the user defaults and may emit a collapse action;
// that action comes back through the state subscription to setLeftSideBarCollapsed. StateStore
// holds the chosen section and the collapsed flags that these methods consult. The pane pointers
// are null until viewDidLoad has run, so code that may run earlier goes through splitView().
const QString leftSideBarWidthKey = QStringLiteral("leftSideBarWidth");
const QString threadsWidthKey = QStringLiteral("threadsWidth");

// A width kept in the user defaults; 0 for one never written or not a
// finite number.
double storedWidth(const QString &key)
{
    bool ok = false;
    const double width = app::userDefaults()->value(key).toDouble(&ok);
    // A NaN has to stop here: std::clamp would hand it back unchanged and it would end up as a
    // divider position. Callers test for a value above 0 or clamp the result, so 0 works as
    // "nothing stored".
    return ok && std::isfinite(width) ? width : 0.0;
}

void storeWidth(const QString &key, double width)
{
    app::userDefaults()->setValue(key, width);
}

// A stored width of the left sidebar within its bounds: only a value written
// elsewhere (by hand, by another version) can lie outside them.
double expandedLeftSideBarWidth(double stored)
{
    // With nothing stored the 0 becomes the minimum width, so a sidebar expanded for the first
    // time opens at its narrowest.
    return std::clamp(stored, app::leftSideBarMinimumWidth, app::leftSideBarMaximumWidth);
}

// The storyboard's initial controller when it is a T; null otherwise.
template<class T> T *initialController(const QString &storyboard)
{
    // Asking first lets a storyboard that was never registered come back as null, which
    // viewDidLoad then reports for all panes together.
    if (!ControllerFactory::hasController(storyboard, QString()))
        return nullptr;
    ViewController *made = ControllerFactory::instantiateViewController(storyboard, QString());
    auto *typed = dynamic_cast<T *>(made);
    // A controller of another type has no owner yet, so it is deleted here; the caller sees the
    // same null as for a missing one.
    if (!typed)
        delete made;
    return typed;
}

} // namespace

// The stores are kept by reference and must outlive this controller. The contacts and web-apps
// screens are made here, apart from the five panes, because they enter the split view only when
// showSection swaps them in. The holder gets no parent, so the unique_ptr is its sole owner.
BaseViewController::BaseViewController(const LibraryStores &stores)
    : m_stores(stores)
    , m_contacts(new ContactsViewController(stores))
    , m_apps(new AppsViewController(stores))
    , m_holder(std::make_unique<QWidget>())
{
    m_contacts->setParent(this);
    m_apps->setParent(this);
}

BaseViewController::~BaseViewController()
{
    // The subscriptions end first. Their QPointer guards are cleared only in the QObject
    // destructor, which runs after this body, so until then a delivery would still find a non-null
    // pointer to a half-destroyed object.
    m_forever.dispose();
    // An overlay that removeOverlay took out of the window has no parent to delete it. One still
    // in the window is left to its parent.
    if (m_overlay && !m_overlay->parent())
        delete m_overlay.data();
}

SplitView *BaseViewController::splitView()
{
    // Asking for the view makes it load, and loadView sets m_splitView; without this call an early
    // caller would get null.
    view();
    return m_splitView;
}

QWidget *BaseViewController::loadView()
{
    m_splitView = new SplitView(Qt::Horizontal);
    m_splitView->setDividerWidth(1);
    // It takes the keys no pane takes (eventFilter).
    m_splitView->setFocusPolicy(Qt::StrongFocus);
    return m_splitView;
}

void BaseViewController::viewDidLoad()
{
    m_leftSideBar = initialController<LeftSideBarViewController>(QStringLiteral("LeftSideBar"));
    m_threads = initialController<ThreadsViewController>(QStringLiteral("Threads"));
    m_threadDetail = initialController<ThreadDetailViewController>(QStringLiteral("ThreadDetail"));
    m_rightSideBar = initialController<RightSideBarViewController>(QStringLiteral("RightSideBar"));
    m_preferences = initialController<PreferencesViewController>(QStringLiteral("Preferences"));
    // The code below uses these pointers unchecked, so a missing pane ends the program here rather
    // than at some later use.
    if (!m_leftSideBar || !m_threads || !m_threadDetail || !m_rightSideBar || !m_preferences)
        qFatal("The main window needs all five of its panes");
    for (ViewController *pane : std::initializer_list<ViewController *> {
             m_leftSideBar, m_threads, m_threadDetail, m_rightSideBar, m_preferences })
        pane->setParent(this);
    m_rightSideBar->setDelegate(this);
    m_splitView->setDelegate(this);
    // The pane hands the keys meant for the list to the list's table.
    m_threadDetail->threadListTable = [threads = QPointer<ThreadsViewController>(m_threads)]() -> QWidget * {
        return threads ? threads->tableView() : nullptr;
    };
    m_activityNotification = new ActivityNotificationViewController(m_stores.activityStore(), this);
    m_activityNotification->view();

    // The order of these five calls must match the Pane enum, since panes are addressed by index
    // everywhere else. The extents further down follow the same order: 220, 420, 600, 280 and 280.
    m_splitView->addWidget(m_leftSideBar->view());
    m_splitView->addWidget(m_threads->view());
    m_splitView->addWidget(m_threadDetail->view());
    m_splitView->addWidget(m_rightSideBar->view());
    m_splitView->addWidget(m_preferences->view());
    m_mainPaneController = m_threadDetail;
    m_splitView->setInitialExtents(
        { initialLeftSideBarWidth, initialThreadsWidth, 600, initialRightSideBarWidth, initialRightSideBarWidth });
    m_splitView->setHoldingPriority(leftSideBarPane, restingPriority);
    m_splitView->setHoldingPriority(threadsPane, restingPriority);
    m_splitView->setHoldingPriority(mainPane, mainPanePriority);
    // The preferences start hidden; togglePreferences reads this collapsed state to decide whether
    // it is showing or hiding them.
    m_splitView->setPaneCollapsed(preferencesPane, true);
    // The stored flag says "collapsed" while the argument says "show", hence the negation. With
    // nothing stored the flag is false and the sidebar is shown.
    toggleRightSideBar(!app::userDefaults()->value(QStringLiteral("isRightSidebarCollapsed"), false).toBool(), false);
    // Until a contact is chosen the contact sidebar says so.
    m_rightSideBar->configureEmptyWithNoContactSelected(true);

    if (ControllerFactory::hasController(QStringLiteral("Main"), QStringLiteral("undoPopUpController"))) {
        ViewController *made = ControllerFactory::instantiateViewController(
            QStringLiteral("Main"), QStringLiteral("undoPopUpController"));
        m_undoPopUp = dynamic_cast<UndoPopUpController *>(made);
        // The anchor is the thread list's view, so this has to come after that pane was made. A
        // controller of another type is deleted and m_undoPopUp stays null.
        if (m_undoPopUp) {
            m_undoPopUp->setParent(this);
            m_undoPopUp->configure(UndoType::threadAction, m_threads->view());
        } else {
            delete made;
        }
    }

    // The filter and the subscriptions come last, because the handlers they start use the panes
    // and the split view set up above.
    m_splitView->installEventFilter(this);
    subscribe();
}

void BaseViewController::viewDidAppear()
{
    // The widths are set before the panes hear that they appeared, so a pane that measures itself
    // then sees its restored size.
    restoreWidths();
    // Over the whole window, as the split view takes every child as a pane.
    if (QWidget *window = m_splitView->window();
        window != m_splitView && m_activityNotification->view()->parentWidget() != window)
        m_activityNotification->showOnView(window);
    // The keys go to the window's content, not to the bare window.
    if (QWidget *window = m_splitView->window(); window && !window->focusWidget())
        m_splitView->setFocus(Qt::OtherFocusReason);
    // Pairs each uncollapsed pane with the controller whose view sits in it. The main pane is
    // matched through m_mainPaneController, so whichever screen is swapped in gets the call. The
    // isViewLoaded test comes before view(), which could otherwise load a view merely to compare
    // it.
    for (int pane = 0; pane < m_splitView->count(); ++pane) {
        if (m_splitView->isPaneCollapsed(pane))
            continue;
        for (ViewController *controller : std::initializer_list<ViewController *> {
                 m_leftSideBar, m_threads, m_mainPaneController, m_rightSideBar, m_preferences }) {
            if (controller && controller->isViewLoaded() && controller->view() == m_splitView->widget(pane))
                controller->viewDidAppear();
        }
    }
}

void BaseViewController::viewDidDisappear()
{
    for (ViewController *controller : std::initializer_list<ViewController *> {
             m_leftSideBar, m_threads, m_mainPaneController, m_rightSideBar, m_preferences }) {
        if (controller)
            controller->viewDidDisappear();
    }
}

void BaseViewController::restoreWidths()
{
    StateStore &states = StateStore::sharedInstance();
    if (!m_shownBefore) {
        // The first widths, now that the window's own width is known: the
        // main pane takes what the others leave.
        m_shownBefore = true;
        // Positions count from the left edge of the split view. In a window 1200 wide the contact
        // sidebar's divider goes to 1200 - 1 - 280 = 919, the 1 being the divider itself; the
        // thread list's divider goes to 220 + 1 + 420 = 641.
        if (!m_splitView->isPaneCollapsed(rightSideBarPane) && m_splitView->isPaneCollapsed(preferencesPane))
            m_splitView->setPosition(2, m_splitView->width() - 1 - initialRightSideBarWidth);
        m_splitView->setPosition(1, initialLeftSideBarWidth + 1 + initialThreadsWidth);
        if (!states.leftSideBarCollapsed())
            m_splitView->setPosition(0, initialLeftSideBarWidth);
    }
    // Despite its key, this value is the position of divider 1 as constrainSplitPosition stored
    // it, so it includes the left sidebar and goes to setPosition as it is. The other sections
    // hide the thread list, so it is applied in the mail section only.
    const double threadsWidth = storedWidth(threadsWidthKey);
    if (threadsWidth > 0 && states.selectedLeftSideBarSection() == LSBFooterItem::mail)
        m_splitView->setPosition(1, threadsWidth);
    // Skipped while the sidebar is collapsed, which has its own fixed width, and while the
    // preferences show, since they hide the sidebar's pane.
    const double leftSideBarWidth = storedWidth(leftSideBarWidthKey);
    if (leftSideBarWidth > 0 && !states.leftSideBarCollapsed() && m_splitView->isPaneCollapsed(preferencesPane))
        m_splitView->setPosition(0, expandedLeftSideBarWidth(leftSideBarWidth));
    m_splitView->setHoldingPriority(leftSideBarPane, restingPriority);
    m_splitView->setHoldingPriority(threadsPane, restingPriority);
}

bool BaseViewController::canDragDivider(SplitView *splitView, int divider)
{
    // Dividers 2 and 3 stay fixed. Divider 1 moves only while the thread list is visible, which
    // rules it out in the contacts and web-apps sections.
    if (divider == 0)
        return true;
    return divider == 1 && !splitView->isPaneCollapsed(threadsPane);
}

double BaseViewController::constrainSplitPosition(SplitView *splitView, double proposed, int divider)
{
    // A divider has the same index as the pane to its left. That pane drops from 750 to 250 for
    // the drag, still above the main pane's 50; splitViewDidFinishDraggingDivider puts it back.
    splitView->setHoldingPriority(divider, draggedPriority);
    double result = proposed;
    if (divider == 0 && m_leftSideBar) {
        StateStore &states = StateStore::sharedInstance();
        if (m_leftSideBar->state() == LeftSideBarState::expanded) {
            // Between the collapsed and the minimum width the sidebar just stops at its minimum;
            // it collapses once the pointer goes below the collapsed width. With that width at 78,
            // a drag to 70 in the mail section emits the collapse, yet this call still answers the
            // minimum, and the layout follows when the action is handled.
            if (proposed < app::leftSideBarMinimumWidth) {
                // Only the mail section has a collapsed sidebar.
                if (proposed < app::leftSideBarCollapsedWidth
                    && states.selectedLeftSideBarSection() == LSBFooterItem::mail)
                    states.emit(StateStoreAction::LeftSideBarCollapsed { true });
                result = app::leftSideBarMinimumWidth;
            } else if (proposed > app::leftSideBarMaximumWidth) {
                result = app::leftSideBarMaximumWidth;
            }
        } else if (proposed > app::leftSideBarCollapsedWidth) {
            // Opening takes a longer pull than closing: the pointer must pass the minimum width
            // before the expansion is emitted. Until then the divider is held at the collapsed
            // width.
            if (proposed > app::leftSideBarMinimumWidth)
                states.emit(StateStoreAction::LeftSideBarCollapsed { false });
            result = app::leftSideBarCollapsedWidth;
        }
        // The minimum and the collapsed width are not stored, so after a collapse the last wider
        // width is still there for setLeftSideBarCollapsed to restore.
        if (result > app::leftSideBarMinimumWidth)
            storeWidth(leftSideBarWidthKey, result);
    } else if (divider == 1) {
        storeWidth(threadsWidthKey, result);
    }
    return result;
}

void BaseViewController::splitViewDidFinishDraggingDivider(SplitView *splitView)
{
    splitView->setHoldingPriority(leftSideBarPane, restingPriority);
    splitView->setHoldingPriority(threadsPane, restingPriority);
}

void BaseViewController::setLeftSideBarCollapsed(bool collapsed)
{
    if (m_leftSideBar) {
        kit::WidthConstraint &constraint = m_leftSideBar->tableViewWidthConstraint();
        // The width first, so the sidebar is never held at the old one.
        constraint.setConstant(app::leftSideBarCollapsedWidth);
        // The constraint holds the table at the collapsed width only while collapsed; released,
        // the table can follow the divider again.
        constraint.setActive(collapsed);
    }
    const double width
        = collapsed ? app::leftSideBarCollapsedWidth : expandedLeftSideBarWidth(storedWidth(leftSideBarWidthKey));
    splitView()->setPosition(0, width);
}

void BaseViewController::toggleRightSideBar(bool show, bool animated)
{
    const LSBFooterItem section = StateStore::sharedInstance().selectedLeftSideBarSection();
    // In the web-apps section the request is dropped whole: neither the pane, nor the sidebar's
    // own flag, nor the remembered choice changes.
    if (section != LSBFooterItem::mail && section != LSBFooterItem::contacts)
        return;
    splitView()->setPaneCollapsed(rightSideBarPane, !show, animated);
    if (m_rightSideBar)
        m_rightSideBar->setCollapsed(!show);
    StateStore::sharedInstance().setRightSideBarCollapsed(!show);
    // The contact button in the reading pane is the opposite of the sidebar: visible exactly when
    // the sidebar is hidden, so there is a way to bring it back.
    if (m_threadDetail)
        m_threadDetail->contactButton()->setVisible(!show);
}

void BaseViewController::rightSideBarViewControllerShouldExpand()
{
    // Unlike toggleRightSideBar, this does not look at the section and does not write the choice
    // to StateStore; it opens the pane and brings the button and the sidebar's own flag into line.
    splitView()->setPaneCollapsed(rightSideBarPane, false, true);
    if (m_threadDetail)
        m_threadDetail->contactButton()->hide();
    if (m_rightSideBar)
        m_rightSideBar->setCollapsed(false);
}

bool BaseViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_splitView) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            // What the panes left: a command when the key maps to one, and
            // nobody above hears it either way.
            const auto *key = static_cast<QKeyEvent *>(event);
            if (const std::optional<HotkeyStoreAction> action = HotkeyStoreAction::fromEvent(*key))
                HotkeyStore::sharedInstance().emit(*action);
            event->accept();
            return true;
        }
        // Show and Hide are only observed. They go on to the base class filter, while a key press
        // ends above.
        case QEvent::Show:
            viewDidAppear();
            break;
        case QEvent::Hide:
            viewDidDisappear();
            break;
        default:
            break;
        }
    }
    return ViewController::eventFilter(watched, event);
}

bool BaseViewController::performActionOnSelectedThreads(ThreadAction action)
{
    return m_threads && m_threads->performActionOnSelectedThreads(action);
}

bool BaseViewController::showSidebarTabInThreadList()
{
    if (!m_leftSideBar || !m_threads)
        return false;
    // True means that both panes exist and the list was told to show the tab; it says nothing
    // about what the tab holds.
    m_threads->showTab(m_leftSideBar->lastSelectedTab());
    return true;
}

} // namespace orvanta
