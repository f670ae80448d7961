/*
 * Registers with the controller factory a maker for the place list, which builds a new controller
 * on each call.
 */
#include "calendar/CalendarControllers.h"

#include "kit/ControllerFactory.h"
#include "popovers/PopoverTableViewController.h"

namespace orvanta {

void registerCalendarControllers()
{
    ControllerFactory::registerViewController(QStringLiteral("ComposeDraft"),
        QStringLiteral("popoverTableViewController"), [] { return new PopoverTableViewController; });
}

} // namespace orvanta
