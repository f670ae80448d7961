/*
 * Fills the ControllerFactory with one maker per screen, keyed by storyboard name and identifier.
 * No screen is built here: a maker that needs stores keeps its own copy of the source and calls it
 * when it runs, so the stores are first asked for when a screen is made. The other panes add their
 * makers through their own register functions, given the same source.
 */
#include "mainwindow/MainWindowControllers.h"

#include "kit/ControllerFactory.h"
#include "mainwindow/LeftSideBarViewController.h"
#include "mainwindow/RightSideBarViewController.h"
#include "popovers/LaterViewController.h"
#include "popovers/ListsViewController.h"
#include "popovers/UndoPopUpController.h"
#include "preferences/PreferencesControllers.h"
#include "reading/ThreadDetailViewController.h"
#include "templates/TemplatesControllers.h"
#include "threads/ThreadsViewController.h"

namespace orvanta {

void registerMainWindowControllers(const LibraryStoresSource &stores)
{
    const QString initial;
    ControllerFactory::registerViewController(
        QStringLiteral("LeftSideBar"), initial, [stores] { return new LeftSideBarViewController(stores()); });
    ControllerFactory::registerViewController(
        QStringLiteral("ThreadDetail"), initial, [stores] { return new ThreadDetailViewController(stores()); });
    ControllerFactory::registerViewController(
        QStringLiteral("RightSideBar"), initial, [stores] { return new RightSideBarViewController(stores()); });
    ControllerFactory::registerViewController(QStringLiteral("Main"), QStringLiteral("undoPopUpController"),
        [stores] { return new UndoPopUpController(stores()); });
    // Shares the "ThreadDetail" storyboard with the pane registered above; only the identifier
    // tells the two apart. The chooser takes no stores, so its maker captures nothing.
    ControllerFactory::registerViewController(
        QStringLiteral("ThreadDetail"), QStringLiteral("laterViewController"), [] { return new LaterViewController; });
    registerThreadsControllers(stores);
    registerPreferencesControllers(stores);
    registerTemplatesControllers(stores);
    ControllerFactory::registerViewController(ListsViewController::storyboard(), ListsViewController::identifier(),
        [stores] { return new ListsViewController(stores().userStore()); });
}

} // namespace orvanta
