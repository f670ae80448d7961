// The composer's toolbar: its actions on the draft, and the sending road's
// entries, which the send flow takes.
#include "compose/ComposeDraftView.h"

#include "compose/ComposeDraftPage.h"
#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/MessageWebView.h"
#include "controls/PopUpController.h"
#include "controls/TokenField.h"
#include "kit/Hotkey.h"
#include "kit/NamedImage.h"
#include "popovers/GemButton.h"
#include "state/HotkeyStore.h"
#include "state/StateStore.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Network/APIError.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Observables/Scheduler.h"
#include "Templates/MessageTemplate.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "User/Account.h"
#include "User/RenderType.h"

#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>

namespace orvanta {

namespace {

// The text of a failed template save for its alert.
QString composeTemplateErrorText(const Error &error)
{
    // Null for an error that did not come from the API; such an error is shown by its own
    // description instead.
    if (const APIError *failure = error.as<APIError>())
        return failure->displayMessage();
    return error.description();
}

} // namespace

// The text for the popup of a saved template. The chooser's keys are spelled out here (o with
// command and shift), so a change of that hotkey elsewhere does not reach this text by itself.
QString ComposeDraftView::savedTemplateDescription()
{
    const Hotkey chooser(Key::o, KeyModifiers { KeyModifier::command, KeyModifier::shift });
    return QStringLiteral("This message has now been saved to your templates. You can access your templates with "
                          "the hotkey (%1)")
        .arg(chooser.displayString());
}

// The sending road is the send flow's.
void ComposeDraftView::sendButtonPressed()
{
    // The plain button asks for the ordinary send; confirmAndSend(true) is the way to the
    // alternative one.
    confirmAndSend(false);
}

void ComposeDraftView::confirmAndSend(bool alternative)
{
    m_sendFlow->confirmAndSend(alternative);
}

void ComposeDraftView::checkContent(const std::shared_ptr<Draft> &draft, std::function<void()> completion)
{
    // The completion is moved on, so from here the send flow owns it and decides when it runs.
    m_sendFlow->checkContent(draft, std::move(completion));
}

void ComposeDraftView::send(const std::shared_ptr<Draft> &draft, bool alternative)
{
    m_sendFlow->send(draft, alternative);
}

void ComposeDraftView::sendLaterDateWasSelected(const QDateTime &date)
{
    m_sendFlow->sendLaterDateWasSelected(date);
}

void ComposeDraftView::sendLaterDateUnscheduled()
{
    m_sendFlow->sendLaterDateUnscheduled();
}

void ComposeDraftView::followUpDateWasSelected(const QDateTime &date)
{
    m_sendFlow->followUpDateWasSelected(date);
}

void ComposeDraftView::followUpDateUnscheduled()
{
    m_sendFlow->followUpDateUnscheduled();
}

Popover *ComposeDraftView::sendLaterPopover() const
{
    return m_sendFlow->laterPopover();
}

// The toolbar.
void ComposeDraftView::sendLaterButtonPressed()
{
    m_sendFlow->sendLaterPressed(m_sendLaterButton);
}

void ComposeDraftView::remindButtonPressed()
{
    m_sendFlow->remindPressed(m_remindButton);
}

void ComposeDraftView::saveAsTemplateButtonPressed()
{
    // The view holds no draft after a pop-out or after the store reported its draft deleted.
    if (!m_draft)
        return;
    // One answer per save, whatever the stream gives after it.
    auto answered = std::make_shared<bool>(false);
    // m_forever keeps the subscription past the end of this function. The handlers open popups and
    // alerts, so they are moved to the main thread; they capture only the shared flag, never the
    // view or the draft.
    m_forever.insert(
        m_stores.templateStore()
            .save(*m_draft)
            .observeOn(Scheduler::main())
            .subscribe(
                [answered](const MessageTemplate &) {
                    // The exchange returns the flag's old value: the first answer reads false and
                    // goes on, a later one reads true and stops. Both handlers share the flag, so
                    // an error after a success shows no second message.
                    if (std::exchange(*answered, true))
                        return;
                    PopUpController::sharedInstance().show(QStringLiteral("Saved to Templates!"),
                        savedTemplateDescription(), kit::namedImage(QStringLiteral("RoundCheckmark")).toImage(),
                        QStringLiteral("View Templates"), [] {
                            // Runs only when the popup's button is pressed, so the state is read
                            // at that moment and not when the save was answered.
                            StateStore &state = StateStore::sharedInstance();
                            // The toggle would hide preferences already on show.
                            if (!state.preferencesShown())
                                state.emit(StateStoreAction::plain<StateStoreAction::Kind::preferencesToggled>());
                            // The category is chosen after preferences are on show, and the popup
                            // goes last.
                            state.emit(StateStoreAction::PreferencesSelected { PreferenceCategory::Templates });
                            PopUpController::sharedInstance().close();
                        });
                },
                [answered](const Error &error) {
                    if (std::exchange(*answered, true))
                        return;
                    // Only an API error of kind edgeCase with exactly this message means a draft
                    // without text. Anything else, including an error that is no APIError, gets
                    // the general alert below.
                    const APIError *failure = error.as<APIError>();
                    if (failure && failure->kind() == APIError::Case::edgeCase
                        && failure->message() == QLatin1String("no-content")) {
                        Alert::show(QStringLiteral("No content in this message!"),
                            QStringLiteral("We didn't detect any text in your message. Try entering in "
                                           "some text to save it as a template!"),
                            QStringLiteral("Ok"));
                        return;
                    }
                    Alert::show(QStringLiteral("Error saving template."), composeTemplateErrorText(error),
                        QStringLiteral("Ok"));
                }));
}

// Hands the draft over to the rest of the application and leaves this view empty. The handover is
// letGo, run at once when nothing is unsaved, or as the completion of saveNow when something is.
void ComposeDraftView::popOutButtonPressed()
{
    // While the save before a pop-out is under way, a second press must not start another one.
    if (!m_draft || m_poppingOut)
        return;
    const std::shared_ptr<Draft> draft = m_draft;
    QPointer<ComposeDraftView> self(this);
    // May run after the save, when the view could be gone or hold another draft, so it checks both
    // before it touches anything. The captured draft serves only to compare ids.
    const auto letGo = [self, draft] {
        if (!self)
            return;
        self->m_poppingOut = false;
        // Whatever was pending has been saved by now, or there was nothing pending.
        self->m_changePending = false;
        // The store's answer to the save may have handed the view a fresh
        // copy of the same draft: that copy is the one popped out.
        if (!self->m_draft || self->m_draft->id != draft->id)
            return;
        const std::shared_ptr<Draft> current = self->m_draft;
        // Emitted while the view still holds the draft; the local pointer keeps it alive when the
        // view lets go on the next line.
        StateStore::sharedInstance().emit(StateStoreAction::DraftPoppedOut { current });
        self->m_draft = nullptr;
    };
    // A change autosave has not taken yet is saved here: once the draft is
    // gone, this view's autosave has nothing to save.
    if (m_changePending) {
        // Only letGo lowers this flag again, so saveNow has to call its completion for the button
        // to work afterwards.
        m_poppingOut = true;
        saveNow(false, letGo);
        return;
    }
    letGo();
}

QFileDialog *ComposeDraftView::attachmentPanel() const
{
    return m_strip->panel();
}

void ComposeDraftView::attachmentButtonPressed()
{
    m_strip->openPanel(window());
}

// Deletes an untouched draft without a question and asks about any other. The decision waits for a
// fresh report from the page; m_discarding turns away further presses until it arrives.
void ComposeDraftView::discardButtonPressed()
{
    if (!m_draft || m_discarding)
        return;
    // Decided on what the composer shows now: a key typed a moment ago may
    // not have reached the draft, nor its report the view.
    m_discarding = true;
    QPointer<ComposeDraftView> self(this);
    m_bridge->takeFreshReport([self] {
        if (!self)
            return;
        self->m_discarding = false;
        // The draft may have been popped out or deleted while the page was answering.
        if (!self->m_draft)
            return;
        // The alert's handler keeps this pointer, so OK deletes the draft the question was about,
        // even if the view shows another one by then.
        const std::shared_ptr<Draft> draft = self->m_draft;
        DraftStore &drafts = self->m_stores.draftStore();
        if (self->isUntouched()) {
            drafts.delete_(*draft);
            return;
        }
        // The store is captured by reference and has to outlive the alert.
        Alert::show(QStringLiteral("Do you want to discard your message?"), QString(), QStringLiteral("OK"),
            QStringLiteral("Cancel"), [&drafts, draft] { drafts.delete_(*draft); });
    });
}

// Gives seven lists: for To, Cc and Bcc each the finished tokens and then the text still being
// typed, and last the subject. With one To token and the subject Hi that is [a], [""], [], [""],
// [], [""], [Hi]. isUntouched compares the whole with m_loadedHeader, so a new field or order here
// must hold for that one too.
std::vector<QStringList> ComposeDraftView::headerFields() const
{
    std::vector<QStringList> fields;
    for (const KitTokenField *field :
        { m_recipientsView->toTokenField(), m_recipientsView->ccTokenField(), m_recipientsView->bccTokenField() }) {
        fields.push_back(field->tokens());
        fields.push_back({ field->typedText() });
    }
    fields.push_back({ m_recipientsView->subjectTextField()->text() });
    return fields;
}

// True only when the header is as loaded and the body holds nothing but the signature. Every doubt
// answers false, so that discarding asks first: no draft, no account, no signature, or an input
// counted by the editor.
bool ComposeDraftView::isUntouched() const
{
    const std::shared_ptr<Account> account = m_draft ? m_draft->account() : nullptr;
    const std::optional<QString> signature = account ? account->signatureHtml() : std::nullopt;
    if (!signature || headerFields() != m_loadedHeader)
        return false;
    // The draft's own body is the fallback when there is no editor or its report is not current.
    QString body = m_draft->body;
    if (MessageWebView *editor = m_bridge->editor()) {
        if (editor->editingInputs() > 0)
            return false;
        // The report counts only if it belongs to the editor's latest state. Generation 0 is
        // refused even when both sides are 0.
        const ComposeDraftPageReport &report = m_bridge->report();
        if (report.content && report.generation != 0 && report.generation == editor->lastStateGeneration())
            body = *report.content;
    }
    // The signature as the account keeps it, or as the composer put it into
    // the page for this draft.
    QStringList signatures { *signature };
    if (const std::optional<QString> rendered = account->signature(m_draft->id, RenderType::client))
        signatures.append(ComposeDraftPage::signatureHtml(*rendered));
    return ComposeDraftPage::holdsOnlySignature(body, signatures);
}

void ComposeDraftView::trackButtonPressed()
{
    if (!m_draft)
        return;
    // The button has switched by now.
    const bool on = m_trackButton->isChecked();
    m_trackButton->setIcon(
        QIcon(kit::namedImage(on ? QStringLiteral("TracksIcon-Blue-20") : QStringLiteral("TracksIcon-Gray-20"))));
    // The draft is changed first and saved at once, without waiting for autosave.
    m_draft->track = on;
    m_stores.draftStore().save(*heldDraft(), false);
}

void ComposeDraftView::templateButtonPressed()
{
    // The button raises the same action a hotkey would, and whoever listens to the hotkey store
    // opens the templates.
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction(HotkeyStoreAction::Kind::openTemplates));
}

} // namespace orvanta
