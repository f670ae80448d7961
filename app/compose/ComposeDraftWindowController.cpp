#include "compose/ComposeDraftWindowController.h"

#include "kit/ControllerFactory.h"

#include "Drafts/Draft.h"
#include "Drafts/ReplyRecipients.h"
#include "Mail/Records/Message.h"

#include <QPointer>

namespace orvanta {

namespace {

// Main thread only, like the windows.
QPointer<ComposeDraftWindowController> &shownComposeWindow()
{
    static QPointer<ComposeDraftWindowController> shown;
    return shown;
}

} // namespace

ComposeDraftWindowController::~ComposeDraftWindowController()
{
    if (shownComposeWindow() == this)
        shownComposeWindow() = nullptr;
}

ComposeDraftWindowController *ComposeDraftWindowController::sharedInstance()
{
    ComposeDraftWindowController *shown = shownComposeWindow();
    if (!shown || !shown->isWindowLoaded() || !shown->window()->isVisible())
        return nullptr;
    return shown;
}

void ComposeDraftWindowController::show(const std::shared_ptr<Draft> &draft)
{
    m_draft = draft;
    const QString subject = draft ? draft->subject.simplified() : QString();
    window()->setWindowTitle(subject.isEmpty() ? QStringLiteral("New Message") : subject);
    showWindow();
    shownComposeWindow() = this;
}

void ComposeDraftWindowController::reply(const Message &to)
{
    readdress(to, false);
}

void ComposeDraftWindowController::replyAll(const Message &to)
{
    readdress(to, true);
}

void ComposeDraftWindowController::readdress(const Message &to, bool replyAll)
{
    if (!m_draft)
        return;
    ReplyRecipients recipients = replyRecipients(to, replyAll);
    m_draft->to = std::move(recipients.to);
    m_draft->cc = std::move(recipients.cc);
    m_draft->history = to.gmailQuoteForReply();
    show(m_draft);
}

void registerComposeControllers()
{
    static const bool registered = [] {
        ControllerFactory::registerWindowController(QStringLiteral("ComposeDraft"),
            QStringLiteral("composeDraftWindowController"), [] { return new ComposeDraftWindowController; });
        return true;
    }();
    (void)registered;
}

} // namespace orvanta
