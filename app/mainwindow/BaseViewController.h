#pragma once

#include "Observables/CompositeDisposable.h"
#include "controls/BlockingView.h"
#include "controls/SplitView.h"
#include "kit/ViewController.h"
#include "mainwindow/RightSideBarViewController.h"
#include "popovers/UndoPopUpController.h"
#include "state/LSBFooterItem.h"
#include "state/LibraryStores.h"
#include "state/MainWindowContent.h"

#include <QPointer>

#include <memory>

namespace orvanta {

class ActivityNotificationViewController;
class AppsViewController;
class ContactsViewController;
class HotkeyStoreAction;
class LeftSideBarViewController;
class PreferencesViewController;
class StateStoreAction;
class ThreadDetailViewController;
class ThreadsViewController;

// The main window's content: five panes side by side in one split view, the
// left sidebar, the thread list, the main pane (the reading pane, or the
// contacts or web-apps screen in its place), the contact sidebar and the
// preferences. It owns the pane controllers, keeps the dividers' rules and
// the widths the user gave them ("leftSideBarWidth", "threadsWidth"), and
// answers the state bus, the keyboard bus and the thread store: section
// swaps, preferences, the dimming overlay over the whole window and the
// empty-inbox check. Main thread only.
//
// The panes come from the controller factory (registerMainWindowControllers,
// which the shell or a test runs first) when the view loads; a build without
// any of the five stops there.
class BaseViewController : public ViewController,
                           public MainWindowContent,
                           public RightSideBarViewControllerDelegate,
                           public SplitViewDelegate {
public:
    enum Pane { leftSideBarPane = 0, threadsPane = 1, mainPane = 2, rightSideBarPane = 3, preferencesPane = 4 };

    static constexpr float restingPriority = 750;
    static constexpr float mainPanePriority = 50;
    static constexpr float draggedPriority = 250;
    // What a first start shows; the main pane takes the rest.
    static constexpr int initialLeftSideBarWidth = 220;
    static constexpr int initialThreadsWidth = 420;
    static constexpr int initialRightSideBarWidth = 280;
    static constexpr double overlayAlpha = 0.6;
    static constexpr double overlayFadeInSeconds = 0.8;
    static constexpr double overlayFadeOutSeconds = 0.4;
    static constexpr double inboxCheckDebounceSeconds = 0.5;

    explicit BaseViewController(const LibraryStores &stores);
    ~BaseViewController() override;

    SplitView *splitView();
    LeftSideBarViewController *leftSideBarViewController() const { return m_leftSideBar; }
    ThreadsViewController *threadsViewController() const { return m_threads; }
    ThreadDetailViewController *threadDetailViewController() const { return m_threadDetail; }
    RightSideBarViewController *rightSideBarViewController() const { return m_rightSideBar; }
    PreferencesViewController *preferencesViewController() const { return m_preferences; }
    ContactsViewController *contactsViewController() const { return m_contacts; }
    AppsViewController *appsViewController() const { return m_apps; }
    UndoPopUpController *undoPopUpController() const { return m_undoPopUp; }
    // The count of new tracking activity, in the window's bottom-right corner.
    ActivityNotificationViewController *activityNotificationViewController() const { return m_activityNotification; }
    // The dimming overlay last made; it may have been removed since.
    BlockingView *overlayView() const { return m_overlay; }

    // Called as the view is shown (each time: the widths are restored) and
    // hidden; passed on to the panes shown.
    void viewDidAppear() override;
    void viewDidDisappear() override;

    // Shows or hides the contact sidebar, in the mail and contacts sections
    // only, and remembers the choice ("isRightSidebarCollapsed").
    void toggleRightSideBar(bool show, bool animated);
    // Applies the collapsed (78) or expanded left sidebar to the layout.
    void setLeftSideBarCollapsed(bool collapsed);
    // Lays out the panes of a section and puts its screen in the main pane.
    void showSection(LSBFooterItem item);
    // Shows the preferences in place of every other pane, or hides them.
    void togglePreferences();
    // Dims the whole window (title strip included) under its pop-overs, or
    // lifts the dimming; lifting also ends the onboarding step.
    void toggleOverlayWithShow(bool show);
    // Shows (for an inbox tab) or hides the empty-inbox state.
    void toggleInboxZero(bool show);
    // Shows the empty-inbox state when the inbox counted is empty and no
    // thread is open; hides it once that inbox holds mail.
    void checkInboxZero();

    // RightSideBarViewControllerDelegate
    void emailAddressWasSelected(const QString &email) override;
    void threadWasSelected(const Thread &thread) override;
    void rightSideBarViewControllerShouldExpand() override;

    // SplitViewDelegate
    void splitViewDidFinishDraggingDivider(SplitView *splitView) override;
    bool canDragDivider(SplitView *splitView, int divider) override;
    double constrainSplitPosition(SplitView *splitView, double proposed, int divider) override;

    // MainWindowContent
    bool performActionOnSelectedThreads(ThreadAction action) override;
    bool showSidebarTabInThreadList() override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void subscribe();
    void handleStateAction(const StateStoreAction &action);
    void handleHotkey(const HotkeyStoreAction &action);
    void restoreWidths();
    // Puts the controller's view in the main pane; the view it replaces goes
    // to the holder.
    void replaceMainPane(ViewController *controller);
    void removeOverlay(quint64 generation);

    const LibraryStores &m_stores;
    SplitView *m_splitView = nullptr;
    bool m_shownBefore = false;
    QPointer<BlockingView> m_overlay;
    // The overlay fades out and goes unless a showing comes first.
    bool m_overlayGoing = false;
    quint64 m_overlayGeneration = 0;
    // Owned by its pop-over window controller, which the thread list's view holds.
    QPointer<UndoPopUpController> m_undoPopUp;
    ActivityNotificationViewController *m_activityNotification = nullptr;
    CompositeDisposable m_forever;
    ThreadsViewController *m_threads = nullptr;
    ThreadDetailViewController *m_threadDetail = nullptr;
    RightSideBarViewController *m_rightSideBar = nullptr;
    LeftSideBarViewController *m_leftSideBar = nullptr;
    PreferencesViewController *m_preferences = nullptr;
    ContactsViewController *m_contacts = nullptr;
    AppsViewController *m_apps = nullptr;
    ViewController *m_mainPaneController = nullptr;
    // Keeps the main-pane views swapped out; never shown.
    std::unique_ptr<QWidget> m_holder;
};

} // namespace orvanta
