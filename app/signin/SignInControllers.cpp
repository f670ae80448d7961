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

void registerSignInControllers()
{
    static const bool registered = [] {
        const QString main = QStringLiteral("Main");
        ControllerFactory::registerWindowController(
            main, QStringLiteral("loginWindowController"), [] { return new LoginWindowController; });
        ControllerFactory::registerViewController(
            main, QStringLiteral("titleViewController"), [] { return new TitleViewController; });
        ControllerFactory::registerViewController(
            main, QStringLiteral("loginViewController"), [] { return new LoginViewController; });
        ControllerFactory::registerViewController(
            main, QStringLiteral("signUpViewController"), [] { return new SignUpViewController; });
        ControllerFactory::registerViewController(
            main, QStringLiteral("addAccountViewController"), [] { return new AddAccountViewController; });
        ControllerFactory::registerViewController(
            main, QStringLiteral("addCustomImapViewController"), [] { return new AddCustomIMAPAccountViewController; });
        ControllerFactory::registerViewController(
            main, QStringLiteral("enterEmailViewController"), [] { return new EnterEmailViewController; });
        ControllerFactory::registerViewController(
            main, QStringLiteral("addImapAccountViewController"), [] { return new AddImapAccountViewController; });
        ControllerFactory::registerWindowController(main, QStringLiteral("authWindowController"), [] {
            auto *controller = new BaseWindowController;
            controller->setContentViewController(new WebViewController);
            return controller;
        });
        return true;
    }();
    (void)registered;
}

void registerSignInControllers(const LibraryStoresSource & /*stores*/)
{
    registerSignInControllers();
}

} // namespace orvanta
