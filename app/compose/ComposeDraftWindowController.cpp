#include "compose/ComposeDraftWindowController.h"

#include "compose/ComposeDraftView.h"

#include "kit/ControllerFactory.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "popovers/PopoverTableViewController.h"

#include "Drafts/Draft.h"
#include "Drafts/ReplyRecipients.h"
#include "Mail/Records/Message.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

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

ComposeDraftView *ComposeDraftWindowController::composeDraftView() const
{
    return m_composeDraftView.data();
}

void ComposeDraftWindowController::show(const std::shared_ptr<Draft> &draft)
{
    m_draft = draft;
    if (m_composeDraftView)
        m_composeDraftView->setDraft(nullptr);
    else
        m_composeDraftView = ComposeDraftView::create();
    QWidget *content = window();
    if (content->windowTitle().isEmpty())
        content->setWindowTitle(QStringLiteral("New Message"));
    if (draft && draft->threadId)
        content->setWindowTitle(draft->subject);
    if (draft)
        m_composeDraftView->load(draft, true);
    if (m_composeDraftView->parentWidget() != content) {
        auto *layout = dynamic_cast<QVBoxLayout *>(content->layout());
        if (!layout) {
            delete content->layout();
            layout = new QVBoxLayout(content);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(m_composeDraftView);
    }
    if (content->size().width() < 400)
        content->resize(720, 640);
    showWindow();
    shownComposeWindow() = this;
    if (draft && !draft->to.isEmpty()) {
        m_composeDraftView->recipientsView()->showExpanded(false);
        if (draft->subject.isEmpty())
            m_composeDraftView->recipientsView()->subjectTextField()->setFocus();
    }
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
        // The recipients header's From list and suggestion list.
        ControllerFactory::registerViewController(QStringLiteral("ComposeDraft"),
            QStringLiteral("popoverTableViewController"), [] { return new PopoverTableViewController; });
        ContactsSuggestionViewController::registerController();
        return true;
    }();
    (void)registered;
}

} // namespace orvanta
