/*
 * Fills the controller factory and gives the screens the callbacks through which they reach the
 * application delegate. A block that runs on the first call installs the main window's factory,
 * the menu opener, the link handler and the preferences hooks; the sign-in, main window, calendar
 * and compose registrations follow it. No window is built during this. The callbacks that need a
 * window look it up through the delegate each time they run, so they follow one that appears later
 * and cope with one that is absent.
 */
#include "shell/ShellControllers.h"
#include "apps/AppsViewController.h"

#include "calendar/CalendarControllers.h"
#include "compose/ComposeControllers.h"
#include "kit/BaseWindowController.h"
#include "kit/ControllerFactory.h"
#include "mainwindow/BaseViewController.h"
#include "mainwindow/LSBFooterViewController.h"
#include "mainwindow/LeftSideBarViewController.h"
#include "mainwindow/MainWindowControllers.h"
#include "mainwindow/RightSideBarViewController.h"
#include "popovers/FormatViewController.h"
#include "preferences/PreferencesHooks.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "shell/LSBMenuViewController.h"
#include "shell/Notifications.h"
#include "shell/ShellStores.h"
#include "shell/WindowController.h"
#include "signin/SignInControllers.h"
#include "threads/ThreadsTableView.h"
#include "threads/ThreadsViewController.h"

namespace orvanta {

namespace {

// The main window's content when it shows all three columns, else null.
BaseViewController *mainWindowPanes()
{
    // Until the main split view is the content, the cast gives null, so callers get the same
    // answer as when there is no window controller at all.
    const std::shared_ptr<BaseWindowController> &controller = app::appDelegate().windowController;
    auto *main = controller ? dynamic_cast<BaseViewController *>(controller->contentViewController()) : nullptr;
    if (!main || !main->threadsViewController() || !main->rightSideBarViewController()
        || !main->leftSideBarViewController())
        return nullptr;
    return main;
}

} // namespace

void registerShellControllers()
{
    // A function-local static is initialised once, which makes this lambda the once-per-process
    // guard; the value it leaves behind carries no information.
    static const bool registered = [] {
        const QString main = QStringLiteral("Main");
        ControllerFactory::registerWindowController(main, QStringLiteral("mainWindowController"), [] {
            auto *controller = new WindowController;
            // The stores table is asked for when the factory makes the window, not when the
            // factory is registered.
            controller->setContentViewController(new BaseViewController(shellStores()));
            return controller;
        });
        // The sidebar's footer opens the menu that lives up here.
        LSBFooterViewController::setMenuOpener(
            [](QWidget *anchor, QWidget *window) { LSBMenuViewController::show(anchor, window); });
        // The format pop-over underlines in the windows the delegate holds,
        // never making one that is not there yet.
        const auto loaded = [](const std::shared_ptr<BaseWindowController> &controller) -> QWidget * {
            return controller && controller->isWindowLoaded() ? controller->window() : nullptr;
        };
        // Both lambdas capture the helper by value because they outlive this block, and read the
        // delegate's controller at call time rather than now.
        FormatViewController::setUnderlineWindows([loaded] { return loaded(app::appDelegate().windowController); },
            [loaded] { return loaded(app::appDelegate().composeDraftWindowController); });
        FormatViewController::registerController();
        // The apps pages' "orvanta" links reach the application's own link
        // handler in this process, never the desktop.
        AppsViewController::setApplicationUrlHandler(
            [](const QUrl &url) { app::appDelegate().handleUrlSchemeEvent(url.toString()); });
        PreferencesHooks preferences;
        preferences.isDefaultMailApp = [] { return app::appDelegate().isDefaultMailApp(); };
        preferences.registerDefaultMailApp = [](bool on) { app::appDelegate().registerDefaultMailApp(on); };
        preferences.showAddAccountWindow = [] { app::appDelegate().showAddAccountWindow(); };
        preferences.mainWindowHasPanes = [] { return mainWindowPanes() != nullptr; };
        preferences.reloadMainWindowTables = [] {
            // Fetched anew for each reload instead of being kept, because the window's content can
            // be replaced between two calls.
            if (BaseViewController *main = mainWindowPanes()) {
                main->threadsViewController()->tableView()->reloadData();
                // mainWindowPanes() has checked the three columns but not this table, so it needs
                // its own null check.
                if (TableView *table = main->rightSideBarViewController()->bottomTableView())
                    table->reloadData();
                main->leftSideBarViewController()->tableView()->reloadData();
            }
        };
        preferences.mainWindow = [loaded] { return loaded(app::appDelegate().windowController); };
        preferences.updateDockBadge = [] { Notifications::sharedInstance().updateBadge(); };
        // Handed over last, since the struct is moved from and a hook set after this would not be
        // installed.
        setPreferencesHooks(std::move(preferences));
        return true;
    }();
    (void)registered;
    // These calls sit outside the guard and run each time. Where shellStores is passed, it goes as
    // a function and is not called here.
    registerSignInControllers(shellStores);
    registerMainWindowControllers(shellStores);
    registerCalendarControllers();
    registerComposeControllers(shellStores);
}

} // namespace orvanta
