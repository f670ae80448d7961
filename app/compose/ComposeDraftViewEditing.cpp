// The composer's editing: autosave and the save status line, and what the
// editor's reports mean for the draft.
#include "compose/ComposeDraftView.h"

#include "compose/ComposeDraftPage.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/HexColor.h"
#include "controls/MessageWebView.h"
#include "controls/ViewFades.h"
#include "kit/LayoutConstraint.h"
#include "kit/NamedImage.h"
#include "kit/OpenURL.h"
#include "popovers/GemButton.h"
#include "state/StateStore.h"

#include "Base/Dispatch/Dispatch.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "IMAP/MailProviderType.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Observables/Scheduler.h"
#include "User/Account.h"
#include "User/RenderType.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace orvanta {

namespace {

// Counted from the last change, as both streams are debounced. With a last key at 0 s, "Saving..."
// shows at 0.7 s and the save starts at 1.0 s. If the store reports it saved at 1.1 s, "Saved!"
// shows at 1.8 s and starts to fade at 3.3 s.
constexpr double composeAutoSaveSeconds = 1.0;
constexpr double composeSaveStatusSeconds = 0.7;
constexpr double composeSavedShownSeconds = 1.5;
constexpr double composeMaxDraftHeight = 200000;

void setLabelColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    // The hosts' style sheets would draw it in their text colour.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(hex(colour)));
}

// The status labels are elided: their whole text is the one to set and read.
void setStatusText(QLabel *label, const QString &text)
{
    if (auto *elided = dynamic_cast<ElidedLabel *>(label))
        elided->setFullText(text);
    else
        label->setText(text);
}

// The counterpart of setStatusText: hideSavedStatus compares this text, and a label shortened for
// lack of room would not match.
QString statusText(const QLabel *label)
{
    if (const auto *elided = dynamic_cast<const ElidedLabel *>(label))
        return elided->fullText();
    return label->text();
}

} // namespace

// Edits in the page and in the header both end here. Nothing is saved yet: the call restarts the
// two quiet periods, so a run of typing leads to one save after it stops.
void ComposeDraftView::contentChanged()
{
    if (!m_draft)
        return;
    m_changePending = true;
    // The subscriber ignores the draft passed along: autoSave works on whatever m_draft is when
    // the quiet second ends.
    m_autoSaveStream.onNext(m_draft);
    m_saveStatusStream.onNext(DraftSaveStatus::saving);
}

void ComposeDraftView::subscribeToAutoSave()
{
    // The callback holds a bare this, so the subscription kept in m_forever must not outlive the
    // view.
    m_forever.insert(m_autoSaveStream.asObservable()
                         .debounce(durationFromSeconds(composeAutoSaveSeconds), Scheduler::main())
                         .observeOn(Scheduler::main())
                         .subscribe([this](const std::shared_ptr<Draft> &) { autoSave(); }));
}

// Two sources feed one debounced stream, the view's own "saving" and the store's results, and the
// last status within 0.7 s wins. A "saving" at 0 s followed by "saved" at 0.5 s shows only
// "Saved!", at 1.2 s.
void ComposeDraftView::subscribeToSaveStatus()
{
    m_forever.insert(m_saveStatusStream.asObservable()
                         .debounce(durationFromSeconds(composeSaveStatusSeconds), Scheduler::main())
                         .observeOn(Scheduler::main())
                         .subscribe([this](DraftSaveStatus status) { showSaveStatus(status); }));
    // The store's word on this draft's saves. Its other events are handled
    // with the draft store's subscription.
    m_forever.insert(m_stores.draftStore()
                         .observeOn(Scheduler::main())
                         .subscribe([this](const APIStoreAction<Draft, DraftStoreAction> &event) {
                             // The event must be a save status that carries both a status and a
                             // draft. Drafts are matched by id, not by pointer, so another object
                             // standing for the same draft still counts.
                             const DraftStoreAction *action = event.action();
                             if (!action || action->kind() != DraftStoreAction::Case::saveStatus || !action->status()
                                 || !action->draft() || !m_draft || action->draft()->id != m_draft->id)
                                 return;
                             m_saveStatusStream.onNext(*action->status());
                         }));
}

// Runs once typing has paused. The fields are gathered even when the save is skipped, so the draft
// in memory stays current while the view is disabled or a send is under way.
void ComposeDraftView::autoSave()
{
    m_changePending = false;
    gatherDraft();
    if (m_draft && m_enabled && !m_sendFlow->sending())
        m_stores.draftStore().save(*heldDraft(), false);
}

// Copies the header fields and the page's last report into the draft, in memory only; storing it
// is left to the caller. The header is copied every time, the body and history only when the
// report belongs to the page now loaded.
void ComposeDraftView::gatherDraft()
{
    if (!m_draft)
        return;
    m_draft->to = m_recipientsView->toTokenField()->tokens();
    m_draft->cc = m_recipientsView->ccTokenField()->tokens();
    m_draft->bcc = m_recipientsView->bccTokenField()->tokens();
    m_draft->subject = m_recipientsView->subjectTextField()->text();
    // The page's last report: only the page now shown counts, and a block
    // it did not report leaves the draft's copy.
    MessageWebView *editor = m_bridge->editor();
    // Generation 0 means no report yet. If the report is from generation 3 and the editor is
    // already at 4, the body stays as it is; otherwise the old page's text would overwrite the
    // draft just loaded.
    if (!editor || m_bridge->report().generation == 0 || m_bridge->report().generation != editor->lastStateGeneration())
        return;
    if (m_bridge->report().content)
        m_draft->body = *m_bridge->report().content;
    if (m_bridge->report().history)
        m_draft->history = *m_bridge->report().history;
}

void ComposeDraftView::saveNow(bool sending)
{
    saveNow(sending, {});
}

// Asks the page for a fresh report before saving, since the last one may lack the newest typing.
// The save happens in the callback, so work that must follow it belongs in then, not after this
// call. Unlike autoSave, it looks neither at m_enabled nor at a running send.
void ComposeDraftView::saveNow(bool sending, std::function<void()> then)
{
    QPointer<ComposeDraftView> self(this);
    m_bridge->takeFreshReport([self, sending, then = std::move(then)] {
        // If the view is gone, nothing is saved and then is not called.
        if (!self)
            return;
        self->m_changePending = false;
        self->gatherDraft();
        if (self->m_draft)
            self->m_stores.draftStore().save(*self->heldDraft(), sending);
        // Called even when there was no draft to save, so a caller waiting on it still goes on.
        if (then)
            then();
    });
}

void ComposeDraftView::showSaveStatus(DraftSaveStatus status)
{
    setLabelColour(m_statusLabel, ColorPalette::gray());
    switch (status) {
    case DraftSaveStatus::saving:
        setStatusText(m_statusLabel, QStringLiteral("Saving..."));
        break;
    case DraftSaveStatus::saved: {
        setStatusText(m_statusLabel, QStringLiteral("Saved!"));
        QPointer<ComposeDraftView> self(this);
        // This timer is not cancelled by a later status; hideSavedStatus decides whether it still
        // applies.
        delay(composeSavedShownSeconds, [self] {
            if (self)
                self->hideSavedStatus();
        });
        break;
    }
    case DraftSaveStatus::error:
        fadeIn(m_errorView, 0.2);
        setStatusText(m_errorLabel, QStringLiteral("⚠️ Error saving. Please try again."));
        setLabelColour(m_errorLabel, ColorPalette::red());
        break;
    }
    fadeIn(m_statusLabel, 0.3);
}

void ComposeDraftView::hideSavedStatus()
{
    // An edit within the 1.5 s may already have turned the label to "Saving...". The text then
    // differs and the label stays visible.
    if (statusText(m_statusLabel) == QStringLiteral("Saved!"))
        fadeOut(m_statusLabel, 0.3);
}

// The editor's reports. Each carries the page's fields; the view keeps them
// before it acts.
void ComposeDraftView::webViewDidChange(MessageWebView *view)
{
    m_bridge->takePageState(view);
    // A page that has been replaced can still report; its content must not reach the draft now
    // shown.
    if (view != m_bridge->editor())
        return;
    takeLinkPreviewRequests(view);
    // The first change offers the template button, once. The flag is shared with
    // recipientsOrSubjectChanged and is set even when onboarding or an attachment keeps the button
    // hidden, so later edits do not try again.
    if (!m_didChange) {
        m_didChange = true;
        if (!StateStore::sharedInstance().inOnboarding() && m_draft && m_draft->attachments.isEmpty())
            fadeIn(m_saveAsTemplateButton, 0.2);
    }
    if (m_draft) {
        if (m_bridge->report().content)
            m_draft->body = *m_bridge->report().content;
        if (m_bridge->report().history)
            m_draft->history = *m_bridge->report().history;
        // The calendar blocks the edit removed are forgotten.
        if (!m_bridge->report().calendarInvite)
            m_draft->calendarInvite.reset();
        if (!m_bridge->report().calendarAvailability) {
            m_availabilities.clear();
            m_calendarInviteButton->setIcon(QIcon(kit::namedImage(QStringLiteral("SendInviteIcon-Gray-20"))));
        }
        reportContentHeight(true);
    }
    // Comes last, so the draft already holds the new body when the save is scheduled.
    contentChanged();
}

// Tells the rest of the app how tall the draft is. An edit reports each time, while a load reports
// only a height that differs from the last one, and not at all in a compose window.
void ComposeDraftView::reportContentHeight(bool edited)
{
    const ComposeDraftPageReport &report = m_bridge->report();
    // Only finite heights in a sane range reach the bus, and only once the
    // page has told its body's.
    if (!m_draft || !report.content || !std::isfinite(report.bodyHeight))
        return;
    // The body and the files' strip; the host adds the header's and the
    // toolbar's.
    const double strip = std::max(0.0, attachmentCollectionViewHeightConstraint()->constant());
    // A body of 480 with a strip of 120 gives 600; a sum of 250000 is cut to 200000. A negative
    // strip was already counted as 0.
    const double height = std::clamp(report.bodyHeight + strip, 0.0, composeMaxDraftHeight);
    // An edit always tells (a compose window's report may have reset the
    // host's); a load or new files only a change. The window's composer has
    // no row to size.
    if (!edited && (m_newWindow || (m_reportedHeight && *m_reportedHeight == height)))
        return;
    m_reportedHeight = height;
    StateStore::sharedInstance().emit(StateStoreAction::DraftHeightChanged { m_draft, height });
}

bool ComposeDraftView::webViewShouldBeginEditing(MessageWebView *view)
{
    if (view != m_bridge->editor())
        return true;
    view->setIsFirstResponder(true);
    // Starting to write in the body folds the header if it is open.
    if (m_recipientsView->expanded())
        m_recipientsView->showExpanded(false);
    return true;
}

void ComposeDraftView::webViewDidBeginEditing(MessageWebView *view)
{
    m_bridge->takePageState(view);
    if (view != m_bridge->editor())
        return;
    updateCloseButtons(false);
}

void ComposeDraftView::webViewDidChangeSelection(MessageWebView *view)
{
    m_bridge->takePageState(view);
}

void ComposeDraftView::webViewDidEndEditing(MessageWebView *view)
{
    m_bridge->takePageState(view);
    if (view != m_bridge->editor())
        return;
    view->setIsFirstResponder(false);
}

// The report is taken first because the height and the calendar icon below are read from it. The
// styling, the editable state and the close buttons belong to the page, so they are applied again
// after each load.
void ComposeDraftView::webViewDidFinishLoad(MessageWebView *view)
{
    m_bridge->takePageState(view);
    if (view != m_bridge->editor())
        return;
    reportContentHeight(false);
    injectStyleSheet();
    applyContentEditable();
    updateCloseButtons(false);
    // The calendar button after a load: blue while the page holds proposed
    // times (their memory kept with them) or the draft an invitation.
    const bool availability = m_bridge->report().calendarAvailability;
    if (!availability)
        m_availabilities.clear();
    m_calendarInviteButton->setIcon(QIcon(kit::namedImage(availability || (m_draft && m_draft->calendarInvite)
            ? QStringLiteral("SendInviteIcon-Blue-20")
            : QStringLiteral("SendInviteIcon-Gray-20"))));
    if (!m_draft || !m_isNew)
        return;
    // Cleared before the steps below, so a reload of the same draft does not move the focus or
    // replace the signature again.
    m_isNew = false;
    if (m_draft->threadId && window())
        makeEditorFirstResponder();
    // Both checks can apply: for a draft in a thread that has no recipient, the To field is asked
    // for the focus last.
    if (m_draft->to.isEmpty() && window()) {
        if (m_recipientsView && m_recipientsView->toTokenField())
            m_recipientsView->toTokenField()->setFocus(Qt::OtherFocusReason);
        else
            window()->setFocus(Qt::OtherFocusReason);
    }
    // Needs the loaded page, as the signature is swapped by a command sent to it.
    refreshSignature();
}

void ComposeDraftView::webViewDidClickLink(MessageWebView *view, const QUrl &url)
{
    if (view == m_bridge->editor())
        decidePolicyForNavigationAction(view, url);
}

// A link the page was asked to follow: the page's own controls act on the
// page, other links open outside; the page itself never navigates (its
// document's first load is the only one its page lets through).
void ComposeDraftView::decidePolicyForNavigationAction(MessageWebView *view, const QUrl &url)
{
    if (!view || view != m_bridge->editor() || !url.isValid())
        return;
    // The last path segment names the control and its target: "close-invite-42" is a close with id
    // "42", and "linkonly-7" a link-only with id "7". Without a hyphen the whole segment becomes
    // the id.
    const QString component = url.path().section(QLatin1Char('/'), -1);
    const bool close = component.startsWith(QLatin1String("close"));
    const bool linkOnly = !close && component.startsWith(QLatin1String("linkonly"));
    if (!close && !linkOnly) {
        followLink(view, url, true);
        return;
    }
    QPointer<ComposeDraftView> self(this);
    QPointer<MessageWebView> asked(view);
    const QJsonObject arguments { { QStringLiteral("kind"),
                                      close ? QStringLiteral("close") : QStringLiteral("linkonly") },
        { QStringLiteral("id"), component.section(QLatin1Char('-'), -1) } };
    // An ordinary address can begin the same way, such as one ending in "closed-deals", so the
    // page is asked with id "deals". If it has no such element it answers false, and the link is
    // followed like any other.
    view->sendCommand(QStringLiteral("controlLink"), arguments,
        [self, asked, url, close](const std::optional<TextFormattingState> &state) {
            // The page may have been replaced while the answer was on its way; its result would
            // then concern another document.
            if (!self || !asked || asked != self->m_bridge->editor() || !state)
                return;
            const QJsonValue found = asked->lastStateJson().value(QLatin1String("commandResult"));
            // No such element: the later rules.
            if (found == QJsonValue(false)) {
                self->followLink(asked, url, true);
                return;
            }
            if (!close)
                return;
            // The answer names the kind of block that was closed, and the matching memory is
            // dropped with it. Any other answer leaves the calendar state alone.
            if (found == QJsonValue(QStringLiteral("invite"))) {
                if (self->m_draft)
                    self->m_draft->calendarInvite.reset();
                self->m_calendarInviteButton->setIcon(QIcon(kit::namedImage(QStringLiteral("SendInviteIcon-Gray-20"))));
            } else if (found == QJsonValue(QStringLiteral("availability"))) {
                self->m_availabilities.clear();
                self->m_calendarInviteButton->setIcon(QIcon(kit::namedImage(QStringLiteral("SendInviteIcon-Gray-20"))));
            }
        });
}

void ComposeDraftView::decidePolicyForNewWindowAction(MessageWebView *view, const QUrl &url)
{
    if (view && view == m_bridge->editor() && url.isValid())
        openURLWithBackgroundOption(url);
}

void ComposeDraftView::followLink(MessageWebView *view, const QUrl &url, bool clicked)
{
    if (url.toString().endsWith(QLatin1String("showHistory")) && m_draft) {
        // After the report's handling: the load replaces the page that sent it.
        QPointer<ComposeDraftView> self(this);
        QPointer<MessageWebView> from(view);
        QMetaObject::invokeMethod(
            this,
            [self, from] {
                // Checked again because the call was queued: another load may have changed the
                // page or the draft since.
                if (self && from && from == self->m_bridge->editor() && self->m_draft)
                    self->load(self->m_draft, self->m_newWindow, true);
            },
            Qt::QueuedConnection);
        return;
    }
    if (clicked)
        openURLWithBackgroundOption(url);
}

// The header's reports.
void ComposeDraftView::recipientsOrSubjectChanged()
{
    const QLineEdit *subject = m_recipientsView ? m_recipientsView->subjectTextField() : nullptr;
    // While the subject is empty, a change of recipients does not offer the template button and
    // leaves the flag unset for a later change. The save below is scheduled either way.
    if (!m_didChange && (!subject || !subject->text().isEmpty())) {
        m_didChange = true;
        if (!StateStore::sharedInstance().inOnboarding() && m_draft && m_draft->attachments.isEmpty())
            fadeIn(m_saveAsTemplateButton, 0.2);
    }
    contentChanged();
}

// Moves the draft to another sender: calendar button, automatic bcc, account, address and
// signature. An address that matches no account or alias changes nothing.
void ComposeDraftView::fromEmailSelected(const QString &email)
{
    const std::shared_ptr<User> user = m_stores.userStore().currentUser();
    if (!m_draft || !user)
        return;
    std::shared_ptr<Account> chosen;
    // Accounts are searched before aliases and the first match is kept, so an account wins over an
    // alias with the same address.
    for (const auto &list : { user->accounts(), user->aliases() }) {
        for (const std::shared_ptr<Account> &account : list) {
            if (!chosen && account && account->email() == email)
                chosen = account;
        }
    }
    if (!chosen)
        return;
    // With no known provider, the button keeps the state it had.
    if (const std::optional<MailProviderType> provider = chosen->mailProviderType()) {
        m_calendarInviteButton->setEnabled(*provider == MailProviderType::gmail
            || *provider == MailProviderType::outlook || *provider == MailProviderType::office365);
    }
    // The old account's automatic copy leaves; a gone account leaves the
    // list whole.
    const std::shared_ptr<Account> previous = m_draft->accountId ? user->accountForId(*m_draft->accountId) : nullptr;
    // Removed before the new one is added, so picking the same account again leaves one copy. With
    // bcc a, x, an old copy x and a new copy y, the result is a, y. The previous account has to be
    // looked up before accountId is overwritten below.
    if (const std::optional<QString> old = previous ? previous->autoBcc() : std::nullopt)
        m_draft->bcc.removeAll(*old);
    if (const std::optional<QString> added = chosen->autoBcc())
        m_draft->bcc.append(*added);
    // The field must follow the draft: gatherDraft reads bcc back from it and would otherwise undo
    // this change at the next save.
    if (m_recipientsView)
        m_recipientsView->bccTokenField()->setTokens(m_draft->bcc);
    // Set before refreshSignature, which finds the account through this id.
    m_draft->accountId = chosen->id();
    m_draft->from = chosen->email();
    refreshSignature();
}

// Lists are made by the page as it is typed into; these ask it again.
void ComposeDraftView::checkForUnorderedListInsertion()
{
    m_bridge->checkUnorderedList();
}

void ComposeDraftView::checkForOrderedListInsertion()
{
    m_bridge->checkOrderedList();
}

// Swaps the signature in the page for that of the draft's account, then saves the draft once the
// page has answered. Without a user, an account, a rendered signature or a live editor, the page
// is left untouched.
void ComposeDraftView::refreshSignature()
{
    const std::shared_ptr<User> user = m_stores.userStore().currentUser();
    if (!m_draft || !user || !m_draft->accountId)
        return;
    const std::shared_ptr<Account> account = user->accountForId(*m_draft->accountId);
    if (!account)
        return;
    const std::optional<QString> rendered = account->signature(m_draft->id, RenderType::client);
    if (!rendered)
        return;
    MessageWebView *editor = m_bridge->editor();
    if (!editor || editor->isCleanedUp())
        return;
    // The pictures from the page's own folder.
    copySignaturePictures(*m_draft, attachmentsDirectory(std::nullopt, m_draft->id));
    QPointer<ComposeDraftView> self(this);
    QPointer<MessageWebView> asked(editor);
    editor->sendCommand(QStringLiteral("replaceSignature"),
        QJsonObject { { QStringLiteral("html"), ComposeDraftPage::signatureHtml(*rendered) } },
        [self, asked](const std::optional<TextFormattingState> &state) {
            if (!self || !asked || asked != self->m_bridge->editor() || !state)
                return;
            // Read before the state is taken over; a string here is the signature that was
            // replaced, which undo needs.
            const QJsonValue old = asked->lastStateJson().value(QLatin1String("commandResult"));
            // Has to precede the undo record, whose edit count and generation must be those after
            // the swap. Otherwise undoComposerChange would take the record for an outdated one.
            self->m_bridge->takePageState(asked);
            if (old.isString())
                self->m_undoRecords.push_back({ QVariantMap { { SignatureId, old.toString() } },
                    self->m_bridge->pageEdits(), self->m_bridge->report().generation });
            // A failed draft is not saved from here; its new signature stays in the page until
            // something else gathers it.
            if (!self->m_draft || !self->m_bridge->report().content || self->m_draft->status == DraftStatus::Failed)
                return;
            self->m_draft->body = *self->m_bridge->report().content;
            self->m_stores.draftStore().save(*self->heldDraft(), false);
        });
}

// Undoes the last change the composer itself made to the page and returns true, or returns false
// when there is none to undo. A record made at edit count 12 no longer applies once typing has
// brought the count to 13.
bool ComposeDraftView::undoComposerChange()
{
    // A record of an older page, or one the user typed after, is the page's.
    if (m_undoRecords.empty() || m_undoRecords.back().generation != m_bridge->report().generation
        || m_undoRecords.back().edits != m_bridge->pageEdits())
        return false;
    // Copied first, since the pop destroys the stored record.
    const QVariantMap record = m_undoRecords.back().record;
    m_undoRecords.pop_back();
    undoAction(record);
    return true;
}

void ComposeDraftView::undoAction(const QVariantMap &record)
{
    // A record is one pair, the block's key and its earlier HTML. Only the first entry is used,
    // and the empty check must come before it is read.
    if (record.isEmpty() || record.constBegin().value().typeId() != QMetaType::QString)
        return;
    m_bridge->restoreBlock(record.constBegin().key(), record.constBegin().value().toString());
}

// The page's dressing is the bridge's.
QStringList ComposeDraftView::editorStyleRules()
{
    return ComposeEditorBridge::styleRules();
}

// False puts the close buttons into the page. True strips them and, once that is done, copies the
// resulting content and history into the draft, without saving it.
void ComposeDraftView::updateCloseButtons(bool remove)
{
    if (!remove) {
        m_bridge->addCloseButtons();
        return;
    }
    // The draft then takes the page's content and history.
    QPointer<ComposeDraftView> self(this);
    m_bridge->stripCloseButtons([self] {
        if (!self || !self->m_draft)
            return;
        if (self->m_bridge->report().content)
            self->m_draft->body = *self->m_bridge->report().content;
        if (self->m_bridge->report().history)
            self->m_draft->history = *self->m_bridge->report().history;
    });
}

void ComposeDraftView::injectStyleSheet()
{
    m_bridge->injectStyleSheet();
}

} // namespace orvanta
