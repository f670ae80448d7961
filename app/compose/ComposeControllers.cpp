/*
 * Hands the controller factory the makers of the compose window and of the recipients header's
 * lists, so that a controller is built when the factory asks for one.
 */
#include "compose/ComposeControllers.h"

#include "compose/ComposeDraftWindowController.h"
#include "kit/ControllerFactory.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "popovers/PopoverTableViewController.h"

namespace orvanta {

void registerComposeControllers(const LibraryStoresSource &stores)
{
    // The maker holds its own copy of the source, so the caller's may go once this returns.
    ControllerFactory::registerWindowController(QStringLiteral("ComposeDraft"),
        QStringLiteral("composeDraftWindowController"),
        [stores] { return new ComposeDraftWindowController(stores()); });
    // The recipients header's From list and suggestion list.
    ControllerFactory::registerViewController(QStringLiteral("ComposeDraft"),
        QStringLiteral("popoverTableViewController"), [] { return new PopoverTableViewController; });
    ContactsSuggestionViewController::registerController(stores);
}

} // namespace orvanta
