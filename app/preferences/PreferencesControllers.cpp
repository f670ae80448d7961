/*
 * Ties the names of the preferences screens to functions that make them. Registering builds no
 * screen: each maker that needs stores keeps its own copy of the source and asks it only when it
 * runs, so a screen gets the stores the source gives at that moment. Storyboard screens are found
 * by storyboard name plus identifier, nib screens by one name alone, so a changed string here must
 * change wherever the screen is asked for.
 */
#include "preferences/PreferencesControllers.h"

#include "kit/ControllerFactory.h"
#include "preferences/AddAliasViewController.h"
#include "preferences/PreferencesAccountsViewController.h"
#include "preferences/PreferencesAdvancedViewController.h"
#include "preferences/PreferencesComposingViewController.h"
#include "preferences/PreferencesGeneralViewController.h"
#include "preferences/PreferencesIntegrationsViewController.h"
#include "preferences/PreferencesListsViewController.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesNotificationsViewController.h"
#include "preferences/PreferencesTeamViewController.h"
#include "preferences/PreferencesViewController.h"

#include "User/Preferences.h"

namespace orvanta {

void registerPreferencesControllers(const LibraryStoresSource &stores)
{
    const QString storyboard = QStringLiteral("Preferences");
    // The lambda copies stores, which comes in by reference and may be gone by the time a screen
    // is made. Capturing it by reference would leave the maker with a dangling one.
    ControllerFactory::registerViewController(
        storyboard, QString(), [stores] { return new PreferencesViewController(stores().stateStore()); });
    ControllerFactory::registerViewController(storyboard, QStringLiteral("menuViewController"), [stores] {
        const LibraryStores &library = stores();
        return new PreferencesMenuViewController(library.userStore(), library.teamStore(), library.stateStore());
    });
    ControllerFactory::registerViewController(storyboard, QStringLiteral("generalViewController"), [stores] {
        const LibraryStores &library = stores();
        return new PreferencesGeneralViewController(library.userStore(), library.analytics(), library.stateStore());
    });
    ControllerFactory::registerViewController(storyboard, QStringLiteral("accountsViewController"), [stores] {
        const LibraryStores &library = stores();
        return new PreferencesAccountsViewController(
            library.userStore(), library.stateStore(), library.messageStore(), library.analytics());
    });
    // Its content, the sheet, is made by the pane with the pane's stores.
    ControllerFactory::registerWindowController(
        storyboard, QStringLiteral("addAliasWindowController"), [] { return new AddAliasWindowController; });
    // This pane takes no stores, so its maker captures nothing.
    ControllerFactory::registerViewController(storyboard, QStringLiteral("notificationsViewController"),
        [] { return new PreferencesNotificationsViewController; });
    ControllerFactory::registerViewController(storyboard, QStringLiteral("composingViewController"),
        [stores] { return new PreferencesComposingViewController(stores().userStore()); });
    ControllerFactory::registerViewController(storyboard, QStringLiteral("advancedViewController"), [stores] {
        const LibraryStores &library = stores();
        // The function itself is handed over, not its result: the shared preferences are not
        // fetched here but when the pane calls it.
        auto *advanced = new PreferencesAdvancedViewController(library.userStore(), &Preferences::sharedPreferences);
        // The user's lists, the pane's last group.
        advanced->addChildPane(new PreferencesListsViewController(library.userStore(), library.listStore()));
        return advanced;
    });
    // The last two screens are registered as nibs, so they belong to no storyboard and are asked
    // for by this name alone.
    ControllerFactory::registerNib(QStringLiteral("PreferencesTeamViewController"), [stores] {
        const LibraryStores &library = stores();
        return new PreferencesTeamViewController(library.userStore(), library.teamStore());
    });
    ControllerFactory::registerNib(QStringLiteral("PreferencesIntegrationsViewController"), [stores] {
        const LibraryStores &library = stores();
        return new PreferencesIntegrationsViewController(library.integrationStore(), library.teamStore());
    });
}

} // namespace orvanta
