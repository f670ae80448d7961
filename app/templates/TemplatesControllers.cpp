/*
 * Files a maker for the pane that keeps its own copy of the stores source and asks it only when a
 * pane is made; the stores must outlive that pane.
 */
#include "templates/TemplatesControllers.h"

#include "kit/ControllerFactory.h"
#include "templates/PreferencesTemplatesViewController.h"

namespace orvanta {

void registerTemplatesControllers(const LibraryStoresSource &stores)
{
    ControllerFactory::registerNib(QStringLiteral("PreferencesTemplatesViewController"), [stores] {
        const LibraryStores &from = stores();
        return new PreferencesTemplatesViewController(from.templateStore(), from.teamStore(), from.userStore(),
            from.stateStore(), &from.attachmentCommitStore(), &from.messageStore());
    });
}

} // namespace orvanta
