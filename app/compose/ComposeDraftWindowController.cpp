#include "compose/ComposeDraftWindowController.h"

#include "compose/ComposeDraftView.h"

#include "controls/Button.h"
#include "popovers/OnboardingTip.h"
#include "popovers/TooltipViewController.h"
#include "state/HotkeyStore.h"
#include "state/HotkeyStoreAction.h"
#include "state/StateStore.h"

#include "Base/Dispatch/Dispatch.h"
#include "Drafts/Draft.h"
#include "Drafts/ReplyRecipients.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/EmailAddressHelpers.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace orvanta {

namespace {

constexpr double composeOnboardingTipSeconds = 0.5;

// Main thread only, like the windows. Neither is destroyed at exit, after the
// application object (a window cannot go then): the program lets go of both
// when it is about to quit.
std::shared_ptr<ComposeDraftWindowController> &sharedComposeWindow()
{
    static auto *shared = new std::shared_ptr<ComposeDraftWindowController>;
    return *shared;
}

// Every compose window still open: dropping the shell's reference to an
// older one must not destroy it on screen.
std::vector<std::shared_ptr<ComposeDraftWindowController>> &openComposeWindows()
{
    static auto *open = [] {
        auto *made = new std::vector<std::shared_ptr<ComposeDraftWindowController>>;
        if (QCoreApplication *application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, application, [] {
                openComposeWindows().clear();
                sharedComposeWindow().reset();
            });
        return made;
    }();
    return *open;
}

// The window of a compose draft: its close and the keys none of its widgets
// took go to the controller.
class ComposeDraftWindow final : public QWidget {
public:
    explicit ComposeDraftWindow(ComposeDraftWindowController *controller)
        : m_controller(controller)
    {
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        QWidget::closeEvent(event);
        if (event->isAccepted() && m_controller)
            m_controller->windowWillClose();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (m_controller && m_controller->keyDown(event))
            return;
        QWidget::keyPressEvent(event);
    }

private:
    QPointer<ComposeDraftWindowController> m_controller;
};

} // namespace

ComposeDraftWindowController::ComposeDraftWindowController(const LibraryStores &stores)
    : m_stores(stores)
{
}

ComposeDraftWindowController::~ComposeDraftWindowController() = default;

const std::shared_ptr<ComposeDraftWindowController> &ComposeDraftWindowController::sharedInstance()
{
    return sharedComposeWindow();
}

void ComposeDraftWindowController::setSharedInstance(std::shared_ptr<ComposeDraftWindowController> controller)
{
    sharedComposeWindow() = std::move(controller);
}

int ComposeDraftWindowController::openWindowCount()
{
    return int(openComposeWindows().size());
}

void ComposeDraftWindowController::closeEveryWindowUnsaved()
{
    const std::vector<std::shared_ptr<ComposeDraftWindowController>> open = openComposeWindows();
    for (const std::shared_ptr<ComposeDraftWindowController> &controller : open)
        controller->closeUnsaved();
    setSharedInstance(nullptr);
}

void ComposeDraftWindowController::closeUnsaved()
{
    // Without a draft the close saves nothing, autosave finds nothing to
    // take and the rest of the application is told of no closed draft.
    if (m_composeDraftView)
        m_composeDraftView->setDraft(nullptr);
    m_onboarding = false;
    if (isWindowLoaded())
        window()->close();
    leaveOpenWindows();
}

QWidget *ComposeDraftWindowController::makeWindow()
{
    auto *made = new ComposeDraftWindow(this);
    made->setObjectName(QStringLiteral("composeDraftWindow"));
    made->setWindowTitle(QStringLiteral("New Message"));
    made->resize(720, 640);
    return made;
}

void ComposeDraftWindowController::windowDidLoad()
{
    BaseWindowController::windowDidLoad();
    // Only a controller someone holds can be the shared one.
    if (std::shared_ptr<ComposeDraftWindowController> self = weak_from_this().lock())
        setSharedInstance(std::move(self));
    // Moves over the content reach it without a button held.
    window()->setMouseTracking(true);
}

std::shared_ptr<Draft> ComposeDraftWindowController::draft() const
{
    return m_composeDraftView ? m_composeDraftView->draft() : nullptr;
}

ComposeDraftView *ComposeDraftWindowController::composeDraftView() const
{
    return m_composeDraftView.data();
}

void ComposeDraftWindowController::show(const std::shared_ptr<Draft> &draft)
{
    QWidget *content = window();
    if (m_composeDraftView)
        m_composeDraftView->setDraft(nullptr);
    else
        m_composeDraftView = ComposeDraftView::create(m_stores);
    if (draft && draft->threadId)
        content->setWindowTitle(draft->subject);
    if (draft)
        m_composeDraftView->load(draft, true);
    if (m_composeDraftView->parentWidget() != content)
        content->layout()->addWidget(m_composeDraftView);
    showWindow();
    if (std::shared_ptr<ComposeDraftWindowController> self = weak_from_this().lock()) {
        std::vector<std::shared_ptr<ComposeDraftWindowController>> &open = openComposeWindows();
        if (std::find(open.cbegin(), open.cend(), self) == open.cend())
            open.push_back(std::move(self));
    }
    if (draft && !draft->to.isEmpty()) {
        m_composeDraftView->recipientsView()->showExpanded(false);
        if (draft->subject.isEmpty())
            m_composeDraftView->recipientsView()->subjectTextField()->setFocus(Qt::OtherFocusReason);
    }
}

void ComposeDraftWindowController::reply(const Message &to)
{
    const std::shared_ptr<Draft> current = draft();
    if (!current)
        return;
    current->to.clear();
    current->cc.clear();
    current->to = replyRecipients(to, false).to;
    current->history = to.gmailQuoteForReply();
    m_composeDraftView->load(current, true);
}

void ComposeDraftWindowController::replyAll(const Message &to)
{
    const std::shared_ptr<Draft> current = draft();
    if (!current)
        return;
    // To as for a reply; Cc the message's To then its Cc, without the user's
    // addresses and those To holds (duplicates between the two kept).
    const QSet<QString> own = ownAddresses(to);
    QStringList replyTo = replyRecipients(to, false).to;
    QSet<QString> inTo;
    inTo.reserve(replyTo.size());
    for (const QString &address : replyTo)
        inTo.insert(extractEmailString(address));
    QStringList cc;
    for (const QStringList *list : { &to.to, &to.cc }) {
        for (const QString &address : *list) {
            const QString bare = extractEmailString(address);
            if (!own.contains(bare) && !inTo.contains(bare))
                cc << address;
        }
    }
    current->to = std::move(replyTo);
    current->cc = std::move(cc);
    current->history = to.gmailQuoteForReply();
    m_composeDraftView->load(current, true);
}

void ComposeDraftWindowController::startOnboarding()
{
    m_onboarding = true;
    if (isWindowLoaded()) {
        QWidget *shown = window();
        const bool visible = shown->isVisible();
        const bool active = shown->isActiveWindow();
        shown->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        // A changed flag hides the window until it is shown again.
        if (visible)
            shown->show();
        if (active)
            shown->activateWindow();
    }
    if (m_composeDraftView && m_composeDraftView->recipientsView())
        m_composeDraftView->recipientsView()->showExpanded(false);
    QPointer<ComposeDraftWindowController> self(this);
    delay(composeOnboardingTipSeconds, [self] {
        if (!self || !self->m_composeDraftView || !self->m_composeDraftView->sendButton())
            return;
        TooltipViewController::show(self->m_stores.userStore(), OnboardingTip(OnboardingTip::Kind::OnboardingSend),
            self->m_composeDraftView->sendButton());
    });
}

void ComposeDraftWindowController::windowWillClose()
{
    // Kept to the end of this, whoever lets go of it meanwhile.
    const std::shared_ptr<ComposeDraftWindowController> keep = weak_from_this().lock();
    setSharedInstance(nullptr);
    ComposeDraftView *view = m_composeDraftView.data();
    const std::shared_ptr<Draft> shown = draft();
    const bool sending = shown && shown->status == DraftStatus::Sending;
    if (shown && !sending) {
        StateStore &states = StateStore::sharedInstance();
        states.emit(StateStoreAction::DraftWindowClosed { shown });
        if (m_onboarding) {
            m_onboarding = false;
            states.emit(StateStoreAction::ToggleOverlay { false });
        }
    }
    if (!view) {
        leaveOpenWindows();
        return;
    }
    view->removeTabMonitor();
    // What was typed in the last second, before autosave took it, is saved
    // first; the controller (and with it the view) stays until then.
    if (shown && !sending && view->hasPendingChange()) {
        QPointer<ComposeDraftView> saving(view);
        QPointer<ComposeDraftWindowController> self(this);
        view->saveNow(false, [saving, self, keep] {
            if (saving)
                saving->setDraft(nullptr);
            if (self)
                self->leaveOpenWindows();
        });
        return;
    }
    view->setDraft(nullptr);
    leaveOpenWindows();
}

void ComposeDraftWindowController::leaveOpenWindows()
{
    std::shared_ptr<ComposeDraftWindowController> self = weak_from_this().lock();
    if (!self)
        return;
    // Let go after the close event that got here is done with the window;
    // the last reference, if it is the set's, goes there too. The queued call
    // holds none of its own: at quit the loop never runs it, and the set,
    // emptied at aboutToQuit, must then be the last holder (a page kept past
    // its profile hangs the exit).
    std::weak_ptr<ComposeDraftWindowController> weak = self;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
            std::shared_ptr<ComposeDraftWindowController> closed = weak.lock();
            if (closed)
                std::erase(openComposeWindows(), closed);
        },
        Qt::QueuedConnection);
}

bool ComposeDraftWindowController::keyDown(QKeyEvent *event)
{
    const std::optional<HotkeyStoreAction> action = HotkeyStoreAction::fromEvent(*event);
    if (!action)
        return false;
    HotkeyStore::sharedInstance().emit(*action);
    event->accept();
    return true;
}

} // namespace orvanta
