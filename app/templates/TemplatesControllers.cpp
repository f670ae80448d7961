#include "templates/TemplatesControllers.h"

#include "kit/ControllerFactory.h"
#include "templates/PreferencesTemplatesViewController.h"

namespace orvanta {

void registerTemplatesControllers(const LibraryStoresSource &)
{
    ControllerFactory::registerNib(
        QStringLiteral("PreferencesTemplatesViewController"), [] { return new PreferencesTemplatesViewController; });
}

} // namespace orvanta
