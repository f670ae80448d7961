#include "shell/ShellControllers.h"

#include "compose/ComposeDraftWindowController.h"
#include "kit/ControllerFactory.h"
#include "shell/SessionSummaryViewController.h"
#include "shell/WindowController.h"
#include "signin/SignInControllers.h"

namespace orvanta {

void registerShellControllers()
{
    static const bool registered = [] {
        const QString main = QStringLiteral("Main");
        ControllerFactory::registerWindowController(main, QStringLiteral("mainWindowController"), [] {
            auto *controller = new WindowController;
            // The main split view takes this place once it exists.
            controller->setContentViewController(new SessionSummaryViewController);
            return controller;
        });
        return true;
    }();
    (void)registered;
    registerSignInControllers();
    registerComposeControllers();
}

} // namespace orvanta
