/*
 * Fills the controller factory with makers for the sign-in windows and screens. Registering builds
 * no controller: each maker is a lambda that creates a new one when it is run. Makers that need
 * stores keep their own copy of the source and call it at that moment, not at registration.
 */
#include "signin/SignInControllers.h"

#include "kit/BaseWindowController.h"
#include "kit/ControllerFactory.h"
#include "signin/AddAccountViewController.h"
#include "signin/AddCustomIMAPAccountViewController.h"
#include "signin/AddImapAccountViewController.h"
#include "signin/EnterEmailViewController.h"
#include "signin/LoginViewController.h"
#include "signin/LoginWindowController.h"
#include "signin/SignUpViewController.h"
#include "signin/TitleViewController.h"
#include "signin/WebViewController.h"

namespace orvanta {

void registerSignInControllers(const LibraryStoresSource &stores)
{
    // The group name and the identifiers below are lookup keys, so changing one here means
    // changing it wherever that controller is asked for.
    const QString main = QStringLiteral("Main");
    ControllerFactory::registerWindowController(
        main, QStringLiteral("loginWindowController"), [] { return new LoginWindowController; });
    ControllerFactory::registerViewController(
        main, QStringLiteral("titleViewController"), [] { return new TitleViewController; });
    // Because stores() is called inside the maker, a screen made later gets whatever the source
    // returns by then. The source must therefore stay callable as long as the makers are
    // registered.
    ControllerFactory::registerViewController(main, QStringLiteral("loginViewController"),
        [stores] { return new LoginViewController(stores().userStore()); });
    ControllerFactory::registerViewController(main, QStringLiteral("signUpViewController"),
        [stores] { return new SignUpViewController(stores().userStore()); });
    ControllerFactory::registerViewController(main, QStringLiteral("addAccountViewController"),
        [stores] { return new AddAccountViewController(stores().userStore()); });
    ControllerFactory::registerViewController(main, QStringLiteral("addCustomImapViewController"),
        [stores] { return new AddCustomIMAPAccountViewController(stores()); });
    ControllerFactory::registerViewController(
        main, QStringLiteral("enterEmailViewController"), [] { return new EnterEmailViewController; });
    ControllerFactory::registerViewController(main, QStringLiteral("addImapAccountViewController"),
        [stores] { return new AddImapAccountViewController(stores()); });
    // This window has no class of its own: a plain window controller receives the web view
    // controller as content before it is handed out.
    ControllerFactory::registerWindowController(main, QStringLiteral("authWindowController"), [stores] {
        auto *controller = new BaseWindowController;
        controller->setContentViewController(new WebViewController(stores()));
        return controller;
    });
}

} // namespace orvanta
