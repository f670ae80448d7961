#include "preferences/PreferencesControllers.h"

#include "kit/ControllerFactory.h"
#include "preferences/PreferencesAccountsViewController.h"
#include "preferences/PreferencesAdvancedViewController.h"
#include "preferences/PreferencesComposingViewController.h"
#include "preferences/PreferencesGeneralViewController.h"
#include "preferences/PreferencesIntegrationsViewController.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesNotificationsViewController.h"
#include "preferences/PreferencesTeamViewController.h"
#include "preferences/PreferencesViewController.h"

namespace orvanta {

void registerPreferencesControllers(const LibraryStoresSource &stores)
{
    const QString storyboard = QStringLiteral("Preferences");
    ControllerFactory::registerViewController(storyboard, QString(), [] { return new PreferencesViewController; });
    ControllerFactory::registerViewController(storyboard, QStringLiteral("menuViewController"),
        [stores] { return new PreferencesMenuViewController(stores().userStore(), stores().teamStore()); });
    ControllerFactory::registerViewController(storyboard, QStringLiteral("generalViewController"),
        [stores] { return new PreferencesGeneralViewController(stores().userStore(), stores().analytics()); });
    ControllerFactory::registerViewController(
        storyboard, QStringLiteral("accountsViewController"), [] { return new PreferencesAccountsViewController; });
    ControllerFactory::registerViewController(storyboard, QStringLiteral("notificationsViewController"),
        [] { return new PreferencesNotificationsViewController; });
    ControllerFactory::registerViewController(
        storyboard, QStringLiteral("composingViewController"), [] { return new PreferencesComposingViewController; });
    ControllerFactory::registerViewController(
        storyboard, QStringLiteral("advancedViewController"), [] { return new PreferencesAdvancedViewController; });
    ControllerFactory::registerNib(
        QStringLiteral("PreferencesTeamViewController"), [] { return new PreferencesTeamViewController; });
    ControllerFactory::registerNib(QStringLiteral("PreferencesIntegrationsViewController"),
        [] { return new PreferencesIntegrationsViewController; });
}

} // namespace orvanta
