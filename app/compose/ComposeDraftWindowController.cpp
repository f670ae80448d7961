#include "compose/ComposeDraftWindowController.h"

#include "kit/ControllerFactory.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "popovers/PopoverTableViewController.h"

#include "Drafts/Draft.h"

namespace orvanta {

void ComposeDraftWindowController::show(const std::shared_ptr<Draft> &draft)
{
    m_draft = draft;
    const QString subject = draft ? draft->subject.simplified() : QString();
    window()->setWindowTitle(subject.isEmpty() ? QStringLiteral("New Message") : subject);
    showWindow();
}

void registerComposeControllers()
{
    static const bool registered = [] {
        ControllerFactory::registerWindowController(QStringLiteral("ComposeDraft"),
            QStringLiteral("composeDraftWindowController"), [] { return new ComposeDraftWindowController; });
        // The recipients header's From list and suggestion list.
        ControllerFactory::registerViewController(QStringLiteral("ComposeDraft"),
            QStringLiteral("popoverTableViewController"), [] { return new PopoverTableViewController; });
        ContactsSuggestionViewController::registerController();
        return true;
    }();
    (void)registered;
}

} // namespace orvanta
