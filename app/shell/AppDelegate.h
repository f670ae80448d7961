#pragma once

#include "Observables/CompositeDisposable.h"
#include "shell/StateStoreAction.h"

#include <QObject>
#include <QVariantMap>

#include <map>
#include <memory>

class QAction;
class QWidget;

namespace orvanta {

class Account;
class BaseWindowController;
struct Draft;
class LoginWindowController;
class User;
class UserStoreAction;

// The application delegate: launches the application, owns the windows it
// treats as its own and the menu's five stateful items, and turns the stores'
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
    // user store yields.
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

    // Account authorisation and compose windows, filled in by their screens.
    void showAddAccountWindow();
    void showSalesforceAuthenticationWindow(const QString &url);
    void showComposeDraftWindow(const std::shared_ptr<Draft> &draft);
    void promptAuthentication(const std::shared_ptr<Account> &account, const std::optional<QString> &url);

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

    // How many times the signed-in steps adopted the main window.
    int mainWindowAdoptions() const { return m_adoptions; }

private:
    void signedIn(const std::shared_ptr<User> &user, bool showCreateTeam);
    void handleUserStoreAction(const UserStoreAction &action);
    void handleStateAction(const StateStoreAction &action);

    CompositeDisposable m_disposable;
    CompositeDisposable m_forever;
    // The debounce of the state bus, one per kind: the latest action of a
    // kind is handled once no other of that kind followed it for 0.5 s.
    std::map<StateStoreAction::Kind, quint64> m_stateGenerations;
    int m_adoptions = 0;
};

} // namespace orvanta
