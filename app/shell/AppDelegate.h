#pragma once

#include "Observables/CompositeDisposable.h"
#include "state/StateStoreAction.h"

#include <QDateTime>
#include <QObject>
#include <QVariantMap>

#include <map>
#include <memory>
#include <optional>

class QAction;
class QUrl;
class QWidget;

namespace orvanta {

class Account;
class BaseWindowController;
struct Draft;
class LoginWindowController;
class MainMenu;
class WakeMonitor;
class Window;
class User;
class UserStoreAction;

// The application delegate: launches the application, owns the windows it
// treats as its own, the menu's five stateful items and its Quit, and turns the stores'
// events into window changes and syncs. Screens reach it through
// app::appDelegate(). Main thread only, except where a member says otherwise.
class AppDelegate : public QObject {
public:
    AppDelegate();
    ~AppDelegate() override;

    // Menu items whose state follows the session and the state bus.
    QAction *addAccountMenuItem = nullptr;
    QAction *stagingModeItem = nullptr;
    QAction *preferencesMenuItem = nullptr;
    QAction *collapseLeftSidebarMenuItem = nullptr;
    QAction *markSpamMenuItem = nullptr;
    // Ctrl+Q: the one Quit, held by every window the shell makes (closing
    // the main window only hides it).
    QAction *quitMenuItem = nullptr;

    // The controller of the window treated as the main one (the main window
    // once a user is signed in).
    std::shared_ptr<BaseWindowController> windowController;
    std::shared_ptr<LoginWindowController> loginWindowController;
    // The main window's controller: made once and kept.
    std::shared_ptr<BaseWindowController> mainWindowController;
    std::shared_ptr<BaseWindowController> preferencesWindowController;
    std::shared_ptr<BaseWindowController> authWindowController;
    std::shared_ptr<BaseWindowController> composeDraftWindowController;

    // Launch: configures the library, then subscribes to the stores and
    // shows the first window.
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // A request to show the application again (a second launch): false, and
    // nothing, while signed out.
    bool applicationShouldHandleReopen();
    void applicationDidBecomeActive();
    void applicationWillTerminate();
    // Asks for an update check unless one was asked for within 3 hours.
    void checkForUpdates(bool force);

    // Shows the login window while signed out, else the main window (or the
    // add-account window for a user without mailboxes) for each user the
    // user store yields. With showCreateTeam the main window shows the team
    // creation prompt over it, and the onboarding waits for its dismissal.
    void loadUIFromLoginState(bool showCreateTeam = false);

    void subscribeUserStore();
    void subscribePreferenceStore();
    void subscribeStateStore();
    void subscribeHistorySync();
    void subscribeTeamStore();
    // A click on one of the application's notifications: userInfo's "thread"
    // names the thread to show.
    void userNotificationCenterDidActivate(const QVariantMap &userInfo);

    // The main window's full-screen changes: which title-bar buttons show.
    void windowWillEnterFullScreen(QWidget *window);
    void windowWillExitFullScreen(QWidget *window);

    // Account authorisation and compose windows. Each request makes a fresh
    // window; a Microsoft or Salesforce window stays above the others and
    // blocks further such requests while it is shown.
    void showAddAccountWindow();
    // Hands a login window the shell's steps its screens run: signed in, a
    // mailbox connected, the Google and Microsoft sign-ins.
    void wireLoginWindow(LoginWindowController &login);
    void showImapReauthenticationWindow(const std::shared_ptr<Account> &account);
    // Opens the Google sign-in in the browser: the service's address when url
    // is empty, else url (only with an account). Marks a browser sign-in as
    // pending.
    void openGoogleAuthentication(const std::optional<QString> &url, const std::shared_ptr<Account> &account);
    void showMicrosoftAuthenticationWindow(const QString &url, bool addAccount);
    void showSalesforceAuthenticationWindow(const QString &url);
    void showComposeDraftWindow(const std::shared_ptr<Draft> &draft);
    void promptAuthentication(const std::shared_ptr<Account> &account, const std::optional<QString> &url);

    // A URL handed to the program (its arguments, or a later launch's): an
    // "orvanta:" link of the service's pages or a "mailto:" link; anything
    // else is ignored. Links that finish a browser sign-in act only while one
    // this program started is pending.
    void handleUrlSchemeEvent(const QString &text);
    // A new draft from a complete "mailto:" link, opened in the main window.
    void newDraftFromMailTo(const QString &link);
    // The computer woke from sleep: a partial sync when signed in.
    void handleWakeUpEvent();
    // Whether a browser sign-in this program started still waits for its link:
    // asked for within the last 15 minutes and not yet answered. The first
    // "added", "reauthorized" or "error" link answers it; so a page cannot add
    // or reauthorise accounts on its own.
    bool browserSignInPending() const;
    // Whether links already handed over are still being acted on (a user
    // refresh, or a mail link waiting for the stored user).
    bool handlingLinks() const { return m_linksInProgress > 0; }

    // The desktop's "mailto:" handler: this program or the one it replaced.
    void registerDefaultMailApp(bool on);
    bool isDefaultMailApp() const;

    // The menus, made on first use; the main window gets their button.
    MainMenu &mainMenu();

    // Staging: the switch is offered only where the marker file exists.
    void checkForStagingPrivileges();
    // Signs out, then switches service. A failed sign-out still ends the
    // session here first: its token must not go to the other service's host.
    void stagingModeItemSelected();
    void checkForCollapsedSidebarState();
    void resetScreenSizeMenuItemSelected();

    // Menu commands. Those that only emit a bus event return before any
    // screen has reacted to it.
    void printMenuItemWasSelected();
    void sendDraftHotkeySelected();
    void discardDraftHotkeySelected();
    void selectNextTabMenuItemSelected();
    void selectPreviousTabMenuItemSelected();
    void preferencesMenuItemWasSelected();
    // The keyboard shortcuts guide of the user's scheme, in an alert.
    void hotkeysReferenceMenuItemWasSelected();
    void openWindowHotkeySelected();
    // Closes the key window; with an onboarding or team prompt in it, the
    // main window.
    void closeMenuItemSelected();
    void minimizeMenuItemSelected();
    void markAsSpam();
    void logoutMenuItemWasSelected();
    void addAccountMenuItemWasSelected();
    // A new draft to the support address with this system's details.
    void feedbackMenuItemWasSelected();
    void helpMenuItemWasSelected();
    void collapseLeftSideBarMenuItemSelected();
    // Asks first; clears the cache and syncs everything only on "OK".
    void performFullSyncButtonPressed();
    void performPartialSyncButtonPressed();

    // How many times the signed-in steps adopted the main window.
    int mainWindowAdoptions() const { return m_adoptions; }

private:
    void signedIn(const std::shared_ptr<User> &user, bool showCreateTeam);
    // After a sign-out: the main window goes with everything its panes and
    // lists held of the user, and the web profiles forget the session; the
    // next sign-in makes the window anew.
    void forgetSignedOutSession();
    // Opens the onboarding pop-over when the onboarding record (fetched now
    // if not yet held) says the first message is still to be sent.
    // The team welcome for a member of a team who has not seen it, else
    // (when synced) the onboarding when due.
    void showTeamWelcomeWhenDue(bool synced);
    void showOnboardingWhenDue();
    void handleUserStoreAction(const UserStoreAction &action);
    void handleStateAction(const StateStoreAction &action);
    void handleApplicationUrl(const QUrl &url);
    Window *fullScreenTarget(QWidget *reporting) const;
    // Opens a new draft in the main window and brings that forward.
    void showNewDraft(const std::shared_ptr<Draft> &draft);

    CompositeDisposable m_disposable;
    CompositeDisposable m_forever;
    // When the browser sign-in this program started was asked for; none when
    // answered or never asked.
    std::optional<QDateTime> m_browserSignInAskedAt;
    int m_linksInProgress = 0;
    std::unique_ptr<MainMenu> m_mainMenu;
    std::unique_ptr<WakeMonitor> m_wakeMonitor;
    // The debounce of the state bus, one per kind: the latest action of a
    // kind is handled once no other of that kind followed it for 0.5 s.
    std::map<StateStoreAction::Kind, quint64> m_stateGenerations;
    int m_adoptions = 0;
    // Clicks on the desktop's notifications come here (set at launch).
    bool m_handlesNotificationClicks = false;
};

} // namespace orvanta
