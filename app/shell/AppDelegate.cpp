/*
 * Wires the application together and decides which window is on screen. The constructor makes the
 * menu actions and hands providers and openers to the pop-up classes, and the destructor takes
 * them back. Launch configures the library first, then subscribes to the stores, then calls
 * loadUIFromLoginState. That shows the login window or passes users from the store to signedIn,
 * which adopts the main window, or shows the add-account window if there is no mailbox. From there
 * the team prompt, team welcome and onboarding are tried in that order. After a sign-out,
 * forgetSignedOutSession drops the main window, so signedIn builds a fresh one next time.
 */
#include "shell/AppDelegate.h"
#include "apps/CreateTeamPromptViewController.h"
#include "contacts/VCardAddressBook.h"
#include "contacts/WelcomeTeamPromptViewController.h"

#include "compose/ComposeDraftWindowController.h"
#include "controls/PopUpController.h"
#include "kit/BaseWindowController.h"
#include "kit/BodyWebView.h"
#include "kit/ControllerFactory.h"
#include "kit/MessageBodyProfile.h"
#include "kit/PopoverWindowController.h"
#include "kit/PreviewPanel.h"
#include "kit/SharedWebProfile.h"
#include "kit/UserNotificationCenter.h"
#include "shell/ApplicationMover.h"
#include "shell/CrashReporter.h"
#include "shell/DefaultMailApp.h"
#include "shell/MainMenu.h"
#include "shell/Notifications.h"
#include "shell/OSXCoreConfiguration.h"
#include "shell/SelfUpdater.h"
#include "shell/ShellControllers.h"
#include "shell/ShellStores.h"
#include "shell/WakeMonitor.h"
#include "shell/Window.h"
#include "shell/WindowController.h"
#include "signin/LoginWindowController.h"
#include "signin/OnboardingViewController.h"
#include "state/AppGlobals.h"
#include "state/StateStore.h"
#include "state/WindowFrames.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/NetworkStore.h"
#include "Base/RealTime/RealTime.h"
#include "Configuration/CoreManager.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/CalendarDates.h"
#include "SupportingFiles/SystemLog.h"
#include "Team/TeamStore.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

namespace orvanta {

// The providers set here capture this and look the controllers up on each call, so they follow
// windows that are made, replaced or dropped later. They may be called before any window exists
// and then give null.
AppDelegate::AppDelegate()
{
    registerShellControllers();
    // Confirmation cards go over the current window.
    PopUpController::setCurrentWindow([this]() -> QWidget * {
        // The loaded test comes before window(), so a mere question about the current window does
        // not reach for one that has not been made. Unlike the provider for the prompts below,
        // this one also returns a hidden window.
        return windowController && windowController->isWindowLoaded() ? windowController->window() : nullptr;
    });
    // Each action has the delegate as its parent, so QObject deletes it with the delegate and the
    // raw pointers in the header need no delete.
    const auto item = [this](const QString &title) {
        auto *action = new QAction(title, this);
        return action;
    };
    addAccountMenuItem = item(QStringLiteral("Add Account..."));
    stagingModeItem = item(QStringLiteral("Enable Staging Mode"));
    // Offered only where the staging marker exists.
    stagingModeItem->setVisible(false);
    preferencesMenuItem = item(QStringLiteral("Preferences..."));
    collapseLeftSidebarMenuItem = item(QStringLiteral("Collapse Left Sidebar"));
    markSpamMenuItem = item(QStringLiteral("Mark as Spam"));
    // Before any window: the sign-in window needs it as much as the main one.
    quitMenuItem = item(QStringLiteral("Quit Orvanta"));
    quitMenuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Application context lets Ctrl+Q work whichever window has the focus. Qt still needs the
    // action to be added to a widget before the shortcut can fire, which is why it also goes to
    // the windows below.
    quitMenuItem->setShortcutContext(Qt::ApplicationShortcut);
    // Queued, so quitting starts from the event loop after the menu or shortcut handling that
    // triggered it has returned.
    connect(quitMenuItem, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    BaseWindowController::addToEveryWindow(quitMenuItem);
    // The onboarding pop-over opens over the main window once it is shown.
    const auto shownMainWindow = [this]() -> QWidget * {
        if (!mainWindowController || !mainWindowController->isWindowLoaded())
            return nullptr;
        QWidget *window = mainWindowController->window();
        // A main window that is loaded but hidden, as signedIn leaves it for a user without
        // mailboxes, counts as none, so no prompt is anchored to something off screen.
        return window->isVisible() ? window : nullptr;
    };
    OnboardingViewController::setMainWindowProvider(shownMainWindow);
    // The team welcome opens over the same window and hands over to the
    // onboarding.
    WelcomeTeamPromptViewController::setMainWindowProvider(shownMainWindow);
    WelcomeTeamPromptViewController::setOnboardingOpener([] { OnboardingViewController::show(); });
    // So does the team creation prompt, offered after a first mailbox.
    CreateTeamPromptViewController::setMainWindowProvider(shownMainWindow);
    CreateTeamPromptViewController::setOnboardingOpener([] { OnboardingViewController::show(); });
}

// The callbacks given out by the constructor and at launch capture this and are held by objects
// that may outlive it, so they are cleared first. A new callback that captures the delegate needs
// a matching line here.
AppDelegate::~AppDelegate()
{
    PopUpController::setCurrentWindow({});
    OnboardingViewController::setMainWindowProvider({});
    WelcomeTeamPromptViewController::setMainWindowProvider({});
    WelcomeTeamPromptViewController::setOnboardingOpener({});
    CreateTeamPromptViewController::setMainWindowProvider({});
    CreateTeamPromptViewController::setOnboardingOpener({});
    // Cleared only if this delegate reached applicationDidFinishLaunching and set the handler, so
    // a delegate that never launched leaves another's handler alone.
    if (m_handlesNotificationClicks)
        UserNotificationCenter::defaultUserNotificationCenter().didActivate = nullptr;
    // The menu was built on a reference to this delegate, so it goes while the delegate's members
    // are still whole. The subscriptions follow, since their callbacks use those members too.
    m_mainMenu.reset();
    m_disposable.dispose();
    m_forever.dispose();
}

void AppDelegate::applicationWillFinishLaunching()
{
    // Before the library is configured: its first request goes to the
    // chosen service.
    checkForStagingPrivileges();
    CoreManager::configure(std::make_shared<OSXCoreConfiguration>());
    ApplicationMover::moveToApplicationsFolderIfNecessary();
    // Made after the library is configured, because a wake-up leads to a sync and that goes
    // through the configuration.
    m_wakeMonitor = std::make_unique<WakeMonitor>([this] { handleWakeUpEvent(); });
}

// The order matters: the click handler and the store subscriptions are in place before
// loadUIFromLoginState, so events that the first window or first user sets off find their
// listeners.
void AppDelegate::applicationDidFinishLaunching()
{
    SelfUpdater::sharedInstance().setAutomaticallyChecksForUpdates(true);
    SelfUpdater::sharedInstance().setAutomaticallyDownloadsUpdates(false);
    CrashReporter::sharedInstance().start();
    VCardAddressBook::install(ContactBookStore::instance());
    Notifications::sharedInstance();
    UserNotificationCenter::defaultUserNotificationCenter().didActivate
        = [this](const QVariantMap &userInfo) { userNotificationCenterDidActivate(userInfo); };
    m_handlesNotificationClicks = true;
    subscribeUserStore();
    subscribePreferenceStore();
    subscribeStateStore();
    subscribeHistorySync();
    subscribeTeamStore();
    loadUIFromLoginState(false);
    // Forced, so each launch asks for a check whatever record an earlier run left. It also renews
    // that record, which keeps the first activation soon afterwards from asking again.
    checkForUpdates(true);
}

// While signed in the answer is true even if no window is loaded yet: the sync still runs and only
// the showing is skipped.
bool AppDelegate::applicationShouldHandleReopen()
{
    if (!UserStore::isLoggedIn())
        return false;
    UserNotificationCenter::defaultUserNotificationCenter().removeAllDeliveredNotifications();
    NetworkStore::sharedInstance().checkConnectivity();
    CoreManager::sharedConfiguration()->sync(false);
    if (windowController && windowController->isWindowLoaded())
        windowController->showWindow();
    return true;
}

void AppDelegate::applicationDidBecomeActive()
{
    NetworkStore::sharedInstance().checkConnectivity();
    RealTime::sharedInstance().emit(RealTimeEvent::historyUpdated(std::nullopt, std::nullopt));
    checkForUpdates(false);
}

MainMenu &AppDelegate::mainMenu()
{
    if (!m_mainMenu)
        m_mainMenu = std::make_unique<MainMenu>(*this);
    return *m_mainMenu;
}

void AppDelegate::registerDefaultMailApp(bool on)
{
    DefaultMailApp().registerDefault(on);
}

bool AppDelegate::isDefaultMailApp() const
{
    return DefaultMailApp().isDefault();
}

// The stored record works as a timer. A check at 10:00 saves one dated 13:00, so an unforced call
// at 12:00 returns early and one at 13:05 checks again. A forced call skips the test but still
// writes the record, which moves the end of the quiet time on.
void AppDelegate::checkForUpdates(bool force)
{
    KeyValueStore &records = KeyValueStore::sharedInstance();
    if (!force && records.get(app::checkUpdatesKey, false))
        return;
    SelfUpdater::sharedInstance().checkForUpdatesInBackground();
    records.save(
        app::checkUpdatesKey, QStringLiteral("true"), dateByAddingHours(TimeSource::instance().currentDateTime(), 3));
}

// Both outcomes start from the same state: account and preference items off, secondary windows
// closed. signedIn turns the items on again once a user with a mailbox arrives, so calling this
// again while signed in switches them off for a moment.
void AppDelegate::loadUIFromLoginState(bool showCreateTeam)
{
    addAccountMenuItem->setVisible(false);
    preferencesMenuItem->setEnabled(false);
    // The first pointer is cast up so that the list has one element type. Null controllers pass
    // through the cast and are skipped below, and the list's own copies keep each controller alive
    // while it closes.
    for (const auto &controller : { std::static_pointer_cast<BaseWindowController>(loginWindowController),
             preferencesWindowController, authWindowController, composeDraftWindowController }) {
        if (controller && controller->isWindowLoaded())
            controller->close();
    }

    // The main window is only hidden here. Releasing it with what it holds of the user is the work
    // of forgetSignedOutSession.
    if (!UserStore::isLoggedIn()) {
        if (windowController && windowController->isWindowLoaded())
            windowController->window()->hide();
        std::shared_ptr<BaseWindowController> made(ControllerFactory::instantiateWindowController(
            QStringLiteral("Main"), QStringLiteral("loginWindowController")));
        // If the factory gives nothing or another kind of controller, the cast yields null, no
        // window is shown, and made frees whatever was returned when the block ends.
        loginWindowController = std::dynamic_pointer_cast<LoginWindowController>(made);
        if (loginWindowController) {
            wireLoginWindow(*loginWindowController);
            QWidget *window = loginWindowController->window();
            if (QScreen *screen = QGuiApplication::primaryScreen())
                window->move(screen->availableGeometry().center() - window->rect().center());
            loginWindowController->showWindow();
            qCInfo(systemLog()) << "Signed out: the title screen is shown";
        }
        return;
    }

    // A local copy without mailboxes may predate the first one just added:
    // then the service's copy decides.
    UserStore &users = UserStore::sharedInstance();
    // Null when no user is stored. That case and a stored user with mailboxes both take
    // fetch(true); only a stored user with an empty mailbox list goes to refresh().
    const std::shared_ptr<User> known = users.currentUser();
    // The stored user and then the service's may both arrive: the team is
    // offered with the first only, so the second does not replace a prompt
    // in use.
    auto offerTeam = std::make_shared<bool>(showCreateTeam);
    m_disposable.add((known && known->accounts().isEmpty() ? users.refresh() : users.fetch(true))
                         .observeOn(Scheduler::main())
                         .subscribe(
                             [this, offerTeam](const std::shared_ptr<User> &user) {
                                 // The flag is shared between deliveries and spent by the first
                                 // real user: with showCreateTeam true, the first user gets true
                                 // and the second false. A null user short-circuits before the
                                 // exchange and leaves the offer for the next.
                                 const bool offer = user && std::exchange(*offerTeam, false);
                                 signedIn(user, offer);
                             },
                             [](const Error &) {
                                 // No stored user and no service: no window this time.
                             }));
}

void AppDelegate::forgetSignedOutSession()
{
    // The panes let the signed-out user's drafts go unsaved before they go,
    // and so do the compose windows.
    StateStore::sharedInstance().emit(StateStoreAction::plain<StateStoreAction::Kind::logout>());
    ComposeDraftWindowController::closeEveryWindowUnsaved();
    composeDraftWindowController.reset();
    // A preview of one of the user's files stays on screen otherwise.
    if (kit::PreviewPanel::sharedPreviewPanelExists())
        kit::PreviewPanel::shared()->close();
    SharedWebProfile::forgetSession();
    MessageBodyProfile::forgetSession();
    BodyWebView::forgetSession();
    // Both fields may own the same controller. Without dropping this one, the release at the end
    // would not free the window, and signedIn would find a WindowController here and go on using
    // the old user's window.
    if (windowController == mainWindowController)
        windowController.reset();
    // The field is emptied at once although the window dies later, so a sign-in that comes in
    // between already builds a new one.
    std::shared_ptr<BaseWindowController> retired = std::exchange(mainWindowController, nullptr);
    if (!retired)
        return;
    if (retired->isWindowLoaded()) {
        // Saved before the window is hidden and let go, under the name signedIn restores from, so
        // the next user's window opens in the same place.
        WindowFrames::save(retired->window(), app::oldFrameName);
        retired->window()->hide();
    }
    // Let go on a later turn: the sign-out may have been chosen in one of
    // the window's own menus.
    app::main([retired = std::move(retired)]() mutable { retired.reset(); });
}

// Runs for every user the store delivers, so it can run twice for one sign-in. The steps that must
// happen once per window sit behind the WindowController test; the rest is repeated each time.
void AppDelegate::signedIn(const std::shared_ptr<User> &user, bool showCreateTeam)
{
    if (!user)
        return;
    PopUpController::sharedInstance();
    UserStore &store = UserStore::sharedInstance();
    store.updateCurrentDevice();
    // Without a mailbox there is nothing to show or sync, so this leaves before the event
    // subscription, the real-time connection and the menu items. Adding a mailbox leads back here
    // through the login window's callbacks.
    if (user->accounts().isEmpty()) {
        if (windowController && windowController->isWindowLoaded())
            windowController->window()->hide();
        showAddAccountWindow();
        return;
    }
    store.subscribeToEvents();
    addAccountMenuItem->setVisible(true);
    preferencesMenuItem->setEnabled(true);
    // Only the id: the address stays with us.
    CrashReporter::sharedInstance().setUserIdentifier(user->id());
    Notifications::sharedInstance().updateBadge();
    RealTime::sharedInstance().connect();
    CoreManager::sharedConfiguration()->sync(false);

    // True at the first sign-in and after forgetSignedOutSession. A second delivery for the same
    // user finds the window in place and goes straight to showing it.
    if (!dynamic_cast<WindowController *>(windowController.get())) {
        if (!mainWindowController) {
            std::shared_ptr<BaseWindowController> made(ControllerFactory::instantiateWindowController(
                QStringLiteral("Main"), QStringLiteral("mainWindowController")));
            // Stored only when it is the expected type. Otherwise both window fields stay null and
            // the later steps that need a window are skipped.
            if (dynamic_cast<WindowController *>(made.get())) {
                mainWindowController = made;
                QWidget *window = mainWindowController->window();
                // With no saved frame to restore, the window fills the screen's available area,
                // which leaves out task bars and docks.
                if (!WindowFrames::restore(window, app::oldFrameName)) {
                    if (QScreen *screen = QGuiApplication::primaryScreen())
                        window->setGeometry(screen->availableGeometry());
                }
            }
        }
        windowController = mainWindowController;
        if (mainWindowController)
            mainMenu().install(mainWindowController->window());
        ++m_adoptions;
        Analytics::sharedInstance().track(AnalyticsEvent::OpenedApp);
        checkForCollapsedSidebarState();
    }
    if (windowController)
        windowController->showWindow();
    // A first mailbox brings the offer of a team, whose dismissal hands over
    // to the onboarding; otherwise the onboarding waits for the first sync of
    // every mailbox.
    // A prompt already up (offered with the stored user) is waited for too.
    bool teamOffered = CreateTeamPromptViewController::popover()->isShown();
    // Tested after showWindow, since the prompt is placed over a visible window.
    if (!teamOffered && showCreateTeam && windowController && windowController->window()->isVisible()) {
        CreateTeamPromptViewController::show(shellStores());
        // Asked again instead of assuming success: if the prompt did not open, the team welcome
        // and onboarding still get their turn below.
        teamOffered = CreateTeamPromptViewController::popover()->isShown();
    }
    if (!teamOffered && windowController && windowController->window()->isVisible())
        showTeamWelcomeWhenDue(user->isSynced());
    store.checkForInvalidAccounts();
}

// The synced flag holds back only the onboarding. A team member can get the welcome before the
// first sync has ended, while someone without a team gets nothing until a call with synced true.
void AppDelegate::showTeamWelcomeWhenDue(bool synced)
{
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    if (!user || !user->team()) {
        if (synced)
            showOnboardingWhenDue();
        return;
    }
    // A member of a team who has not seen the welcome sees it first; its
    // Done goes on to the onboarding.
    const auto fallBack = [this, synced] {
        // The login is checked when the answer arrives, not when it was asked for, because the
        // user may have signed out while the request was under way.
        if (synced && UserStore::isLoggedIn())
            showOnboardingWhenDue();
    };
    m_disposable.add(UserStore::sharedInstance()
                         .getOnboarding(false)
                         .observeOn(Scheduler::main())
                         .subscribe(
                             [this, fallBack](const Onboarding &onboarding) {
                                 // A set teamSharePrompt means the welcome has been seen. The
                                 // signed-out case takes the same way out, where fallBack's own
                                 // login test makes it do nothing.
                                 if (onboarding.teamSharePrompt || !UserStore::isLoggedIn()) {
                                     fallBack();
                                     return;
                                 }
                                 m_disposable.add(TeamStore::sharedInstance()
                                                      .getTeam(false)
                                                      .observeOn(Scheduler::main())
                                                      .subscribe(
                                                          [fallBack](const std::optional<Team> &team) {
                                                              // The welcome needs the team record itself, so a
                                                              // missing team or a failed request falls back to the
                                                              // onboarding instead of ending without any prompt.
                                                              if (team && UserStore::isLoggedIn())
                                                                  WelcomeTeamPromptViewController::show(shellStores());
                                                              else
                                                                  fallBack();
                                                          },
                                                          [fallBack](const Error &) { fallBack(); }));
                             },
                             [fallBack](const Error &) { fallBack(); }));
}

void AppDelegate::showOnboardingWhenDue()
{
    // The state store is read when due is called, so after a slow fetch it sees whether an
    // onboarding has begun in the meantime.
    const auto due = [](const Onboarding &onboarding) {
        return !onboarding.sendMessage && !StateStore::sharedInstance().inOnboarding();
    };
    if (const std::optional<Onboarding> onboarding = UserStore::onboarding()) {
        if (due(*onboarding))
            OnboardingViewController::show();
        // A record already held settles the matter even when it says no; the service is asked only
        // when there is none. If that request fails, nothing is shown this time.
        return;
    }
    // Not fetched yet: the record the service holds decides.
    m_disposable.add(UserStore::sharedInstance()
                         .getOnboarding(false)
                         .observeOn(Scheduler::main())
                         .subscribe(
                             [due](const Onboarding &onboarding) {
                                 if (due(onboarding) && UserStore::isLoggedIn())
                                     OnboardingViewController::show();
                             },
                             [](const Error &) {}));
}

} // namespace orvanta
