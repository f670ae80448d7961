// The composer follows the draft store: what happens to its draft outside the
// editor (saved, sending, sent, scheduled, failed, a file uploaded) changes
// its state, its toolbar, its error line and, in the compose window, closes
// the window. The upload events that name no draft reach every composer.
#include "compose/ComposeDraftView.h"

#include "compose/ComposeDraftWindowController.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "controls/MessageWebView.h"
#include "controls/ProgressIndicator.h"
#include "controls/Spinner.h"
#include "controls/ViewFades.h"
#include "popovers/GemButton.h"
#include "state/StateStore.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Network/APIError.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Observables/Scheduler.h"
#include "Reporting/Analytics.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

#include <cmath>

namespace orvanta {

namespace {

constexpr double storeEventsFadeSeconds = 0.2;
const QString storeEventsSendErrorKey = QStringLiteral("Send Error");

// Puts a text in the error line in red, through the palette and the style sheet both. It only
// fills the label; showing the error view is left to the caller.
void storeEventsErrorLine(QLabel *label, const QString &text)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorPalette::red());
    label->setPalette(palette);
    // The hosts' style sheets would draw it in their text colour.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(hex(ColorPalette::red())));
    // An elided label is given the whole text through its own setter; any other label takes it
    // directly.
    if (auto *elided = dynamic_cast<ElidedLabel *>(label))
        elided->setFullText(text);
    else
        label->setText(text);
}

void storeEventsTrackSendingError(Analytics &analytics, const QString &value)
{
    analytics.track(AnalyticsEvent::SendingError, QVariantMap { { storeEventsSendErrorKey, value } });
}

} // namespace

// To be called once for a view: each call adds another subscription to m_forever, and every event
// would then be handled twice.
void ComposeDraftView::subscribeToDraftStore()
{
    QPointer<ComposeDraftView> self(this);
    // The handlers change widgets, so events are brought to the main thread first.
    m_forever.insert(m_stores.draftStore()
                         .observeOn(Scheduler::main())
                         .subscribe([self](const APIStoreAction<Draft, DraftStoreAction> &event) {
                             // An event already on its way may arrive after the view is destroyed.
                             if (self)
                                 self->handleDraftStoreAction(event);
                         }));
}

// Splits the store's events in two: completions carry an action and go on to
// handleDraftStoreCompletion, the others carry a draft and are handled here if it is this view's.
void ComposeDraftView::handleDraftStoreAction(const APIStoreAction<Draft, DraftStoreAction> &event)
{
    using Kind = APIStoreAction<Draft, DraftStoreAction>::Case;
    // Passed on before the id check below, because some completions name no draft and would be
    // lost there.
    if (event.kind() == Kind::completed) {
        if (const DraftStoreAction *action = event.action())
            handleDraftStoreCompletion(*action);
        return;
    }
    const std::optional<Draft> model = event.model();
    if (!model || !m_draft || model->id != m_draft->id)
        return;
    switch (event.kind()) {
    case Kind::created:
        m_isNew = true;
        // A copy of its own, so the view never edits the object inside the event.
        m_draft = std::make_shared<Draft>(*model);
        break;
    case Kind::updated: {
        // The store's copy may be older than what the user did since (the
        // service's answer to an earlier save, stamped by its own clock):
        // the view keeps its fields and takes the files, which the store
        // changes by itself (uploads, removals).
        auto next = std::make_shared<Draft>(*m_draft);
        next->attachments = model->attachments;
        // A new object takes the old one's place, so anyone still holding the earlier pointer
        // keeps the earlier files. Code that waits, such as popOutButtonPressed, therefore
        // compares drafts by id and not by pointer.
        m_draft = std::move(next);
        updateAttachments();
        break;
    }
    case Kind::deleted:
        // Cleared before the window closes: the window controller asks the view for its draft on
        // closing, and a deleted one must not be saved again or reported as closed.
        m_draft = nullptr;
        if (m_newWindow) {
            closeComposeWindow();
            if (StateStore::sharedInstance().inOnboarding())
                StateStore::sharedInstance().emit(StateStoreAction::ToggleOverlay { false });
        }
        break;
    default:
        break;
    }
}

void ComposeDraftView::handleDraftStoreCompletion(const DraftStoreAction &action)
{
    using Case = DraftStoreAction::Case;
    // The first switch takes the completions that need no matching draft and returns. What is left
    // must name this view's draft to reach the second switch.
    switch (action.kind()) {
    case Case::attachmentProgress:
        showUploadProgress(action.fraction());
        return;
    case Case::attachmentError: {
        if (!action.error() || !action.attachment())
            return;
        // In a window on screen at once; elsewhere after a second, when a
        // host may have shown it.
        const bool shown = window() && window()->isVisible();
        QPointer<ComposeDraftView> self(this);
        // Copied out of the action, which is only a reference and may be gone when the delayed
        // call runs.
        const Error error = *action.error();
        const Attachment attachment = *action.attachment();
        delay(shown ? 0.0 : 1.0, [self, error, attachment] {
            if (self)
                self->showAttachmentError(error, attachment);
        });
        return;
    }
    case Case::stillAttaching:
        // Takes back the disabling done when a send starts, so the user can wait for the files and
        // try again.
        setEnabled(true);
        fadeIn(m_errorView, storeEventsFadeSeconds);
        storeEventsErrorLine(m_errorLabel, QStringLiteral("Still attaching files, please wait and try again!"));
        return;
    default:
        break;
    }
    const std::optional<Draft> &draft = action.draft();
    if (!draft || !m_draft || draft->id != m_draft->id)
        return;
    switch (action.kind()) {
    case Case::sending:
        // The store's copy brings the draft's new status, which the window controller reads on
        // closing to tell whether a send is under way.
        m_draft = std::make_shared<Draft>(*draft);
        setEnabled(false);
        break;
    case Case::sent:
        // A composer outside the compose window changes nothing here on sent.
        if (!m_newWindow)
            break;
        if (StateStore::sharedInstance().inOnboarding())
            StateStore::sharedInstance().emit(StateStoreAction::ToggleOverlay { false });
        // Replaced before the close, since the window controller looks at the view's draft while
        // closing.
        m_draft = std::make_shared<Draft>(*draft);
        closeComposeWindow();
        break;
    case Case::scheduled:
        m_draft = std::make_shared<Draft>(*draft);
        // A window has done its work once the draft is scheduled; an embedded composer stays and
        // only refreshes its send controls.
        if (m_newWindow)
            closeComposeWindow();
        else
            updateSendState();
        break;
    case Case::unscheduled:
        m_draft = std::make_shared<Draft>(*draft);
        updateSendState();
        break;
    case Case::sendingError:
        if (action.error())
            showSendingError(*action.error());
        break;
    case Case::attachmentAdded: {
        const std::shared_ptr<Attachment> &attachment = action.attachment();
        if (!attachment)
            break;
        // Happens for all three sorts of attachment below: cloud card, inline image and plain
        // file.
        fadeOut(m_saveAsTemplateButton, storeEventsFadeSeconds);
        // A cloud file becomes a card in the body and is not added to the draft's attachments
        // here.
        if (attachment->cloud) {
            insertAttachmentCard(*attachment);
            break;
        }
        if (attachment->inline_) {
            // Only a web address replaces the local copy the page shows.
            const QUrl cloud(attachment->cloudUrl);
            const QString scheme = cloud.scheme().toLower();
            MessageWebView *editor = m_bridge->editor();
            if (!editor || editor->isCleanedUp() || !cloud.isValid() || (scheme != u"http" && scheme != u"https"))
                break;
            // The address goes out fully encoded, so a space in a file name reaches the page as
            // %20. The id tells the page which image to change.
            m_bridge->command(QStringLiteral("setInlineSource"),
                QJsonObject { { QStringLiteral("id"), attachment->id },
                    { QStringLiteral("src"), cloud.toString(QUrl::FullyEncoded) } });
            break;
        }
        // The file may already be in the list, since an updated event takes over the store's
        // attachments. Comparing ids keeps it from being listed twice; empty entries are passed
        // over.
        const bool known = std::any_of(m_draft->attachments.begin(), m_draft->attachments.end(),
            [&](const std::shared_ptr<Attachment> &held) { return held && held->id == attachment->id; });
        if (!known)
            m_draft->attachments.append(attachment);
        updateAttachments();
        break;
    }
    case Case::templateAttachmentsAdded:
        fadeOut(m_attachmentButton, storeEventsFadeSeconds);
        // No fraction is known yet, so the indicator only spins. The first attachmentProgress
        // makes it a measured bar, and the one that reaches 1.0 brings the attachment button back.
        m_progressIndicator->setIndeterminate(true);
        fadeIn(m_progressIndicator, storeEventsFadeSeconds);
        m_progressIndicator->spinner()->startAnimation();
        break;
    // saveStatus reaches the status line through the editing's own
    // subscription; the rest change nothing here.
    default:
        break;
    }
}

// Enables the composer again and shows the general message, then for a bad request replaces it
// with the texts from the service's reply, if there are any.
void ComposeDraftView::showSendingError(const Error &error)
{
    setEnabled(true);
    fadeIn(m_errorView, storeEventsFadeSeconds);
    const APIError *cause = error.as<APIError>();
    storeEventsErrorLine(m_errorLabel, cause ? cause->displayMessage() : error.description());
    // Any other failure is tracked once, here. A bad request is tracked below, once for each text
    // in its errors.
    if (!cause || cause->kind() != APIError::Case::badRequest) {
        storeEventsTrackSendingError(m_stores.analytics(), cause ? cause->description() : error.description());
        return;
    }
    if (!cause->reply())
        return;
    const QJsonValue errors = cause->reply()->value(QLatin1String("errors"));
    // Without an object of errors the general message stays in the line.
    if (!errors.isObject())
        return;
    // In the dictionary's own order; the line ends with the last text.
    const QJsonObject entries = errors.toObject();
    // Each text overwrites the one before but is tracked by itself. With {"cc": "Bad Cc", "to":
    // "Bad To"} both are tracked and the line ends as Bad To.
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (!entry.value().isString())
            continue;
        storeEventsErrorLine(m_errorLabel, entry.value().toString());
        storeEventsTrackSendingError(m_stores.analytics(), entry.value().toString());
    }
}

void ComposeDraftView::showUploadProgress(double fraction)
{
    // Clamping would let a NaN through, and the indicator must not get one.
    if (!std::isfinite(fraction))
        return;
    // A report of 1.2 becomes 1.0 and so counts as finished; -0.1 becomes 0.
    fraction = std::clamp(fraction, 0.0, 1.0);
    fadeOut(m_attachmentButton, storeEventsFadeSeconds);
    m_progressIndicator->setIndeterminate(false);
    fadeIn(m_progressIndicator, storeEventsFadeSeconds);
    m_progressIndicator->setDoubleValue(fraction);
    // The exact comparison is enough after the clamp: everything from 1.0 up is exactly 1.0, while
    // 0.999 still counts as running.
    if (fraction == 1.0) {
        fadeIn(m_attachmentButton, storeEventsFadeSeconds);
        fadeOut(m_progressIndicator, storeEventsFadeSeconds);
        // Set back so that the next upload does not start from a full bar.
        m_progressIndicator->setDoubleValue(0);
    }
}

void ComposeDraftView::closeComposeWindow()
{
    // Only the compose window is closed: the reading pane's host stays.
    QWidget *host = window();
    // A view without a parent is its own window, and there is no host to close then.
    if (!host || host == this)
        return;
    // Held by a copy of the pointer: closing resets the shared instance, and the controller must
    // last until close() returns.
    const std::shared_ptr<ComposeDraftWindowController> controller = ComposeDraftWindowController::sharedInstance();
    // The shared controller may belong to another compose window. Then this view's own host is
    // closed below, and its close event reaches its own controller.
    if (controller && controller->composeDraftView() == this) {
        controller->close();
        return;
    }
    host->close();
}

} // namespace orvanta
