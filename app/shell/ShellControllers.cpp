#include "shell/ShellControllers.h"

#include "calendar/CalendarControllers.h"
#include "compose/ComposeControllers.h"
#include "kit/BaseWindowController.h"
#include "kit/ControllerFactory.h"
#include "mainwindow/BaseViewController.h"
#include "mainwindow/LSBFooterViewController.h"
#include "mainwindow/MainWindowControllers.h"
#include "popovers/FormatViewController.h"
#include "preferences/PreferencesHooks.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "shell/LSBMenuViewController.h"
#include "shell/ShellStores.h"
#include "shell/WindowController.h"
#include "signin/SignInControllers.h"

namespace orvanta {

void registerShellControllers()
{
    static const bool registered = [] {
        const QString main = QStringLiteral("Main");
        ControllerFactory::registerWindowController(main, QStringLiteral("mainWindowController"), [] {
            auto *controller = new WindowController;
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
        FormatViewController::setUnderlineWindows([loaded] { return loaded(app::appDelegate().windowController); },
            [loaded] { return loaded(app::appDelegate().composeDraftWindowController); });
        FormatViewController::registerController();
        setPreferencesHooks({ [] { return app::appDelegate().isDefaultMailApp(); },
            [](bool on) { app::appDelegate().registerDefaultMailApp(on); } });
        return true;
    }();
    (void)registered;
    registerSignInControllers(shellStores);
    registerMainWindowControllers(shellStores);
    registerCalendarControllers();
    registerComposeControllers(shellStores);
}

} // namespace orvanta
