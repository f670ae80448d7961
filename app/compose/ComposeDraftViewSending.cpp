// The composer's sending: the questions before a send, the send itself, the
// later popover's dates (send later, follow-up reminders) and the toolbar's
// actions on the draft.
#include "compose/ComposeDraftView.h"

#include "controls/Alert.h"
#include "controls/Button.h"
#include "controls/MessageWebView.h"
#include "controls/PopUpController.h"
#include "kit/ControllerFactory.h"
#include "kit/Hotkey.h"
#include "kit/NamedImage.h"
#include "kit/Popover.h"
#include "popovers/GemButton.h"
#include "state/HotkeyStore.h"
#include "state/StateStore.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Network/APIError.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Mail/Records/ThreadWaiting.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/Regex.h"
#include "Templates/MessageTemplate.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "Track/TrackStore.h"
#include "User/Account.h"

#include <QFileDialog>
#include <QIcon>
#include <QJsonObject>
#include <QLabel>

namespace orvanta {

namespace {

// How long the checks wait for the page's answer; a page that gives none is
// treated as one without the blocks asked about.
constexpr double composePresendAnswerSeconds = 1.0;

// What the page told of itself for the checks before a send.
struct ComposePresendPage {
    int variables = 0;
    std::optional<QString> content;
    QString signature;
};

ComposePresendPage composePresendPage(const QJsonValue &answer)
{
    ComposePresendPage page;
    const QJsonObject fields = answer.toObject();
    page.variables = fields.value(QLatin1String("variables")).toInt();
    if (const QJsonValue content = fields.value(QLatin1String("content")); content.isString())
        page.content = content.toString();
    page.signature = fields.value(QLatin1String("signature")).toString();
    return page;
}

// The text of a failed template save for its alert.
QString composeTemplateErrorText(const Error &error)
{
    if (const APIError *failure = error.as<APIError>())
        return failure->displayMessage();
    return error.description();
}

} // namespace

QString ComposeDraftView::savedTemplateDescription()
{
    const Hotkey chooser(Key::o, KeyModifiers { KeyModifier::command, KeyModifier::shift });
    return QStringLiteral("This message has now been saved to your templates. You can access your templates with "
                          "the hotkey (%1)")
        .arg(chooser.displayString());
}

// The gate.
void ComposeDraftView::sendButtonPressed()
{
    confirmAndSend(false);
}

void ComposeDraftView::confirmAndSend(bool alternative)
{
    // One request at a time: a second press while the page is being read,
    // or while the draft is on its way, would send it twice.
    if (!m_draft || m_presendPending || m_sending)
        return;
    const std::shared_ptr<Draft> draft = m_draft;
    QPointer<ComposeDraftView> self(this);
    const auto check = [self, draft, alternative] {
        if (!self)
            return;
        self->checkContent(draft, [self, draft, alternative] {
            if (self)
                self->send(draft, alternative);
        });
    };
    if (draft->status == DraftStatus::Scheduled) {
        Alert::show(QStringLiteral("Send this message now?"),
            QStringLiteral("This message is scheduled to send later. Are you sure you want to send it now?"),
            QStringLiteral("Send Now"), QStringLiteral("Cancel"), check);
        return;
    }
    check();
}

void ComposeDraftView::checkContent(const std::shared_ptr<Draft> &draft, std::function<void()> completion)
{
    if (!draft)
        return;
    QPointer<ComposeDraftView> self(this);
    const auto decide = [draft, completion](const ComposePresendPage &page) {
        if (draft->template_ && page.variables > 0) {
            Alert::show(QStringLiteral("Unfilled Placeholders?"),
                QStringLiteral("You still have placeholders in this template that you have not replaced. Send anyway?"),
                QStringLiteral("OK"), QStringLiteral("Cancel"), completion);
            return;
        }
        if (!page.content) {
            completion();
            return;
        }
        const Regex attachmentPattern(QStringLiteral("attached|attachment|attachments|attach"));
        QString searched = *page.content;
        if (!page.signature.isEmpty())
            searched.replace(page.signature, QString());
        const std::optional<MatchResult> match = attachmentPattern.match(searched);
        if (!match || !draft->attachments.isEmpty() || draft->template_) {
            completion();
            return;
        }
        Alert::show(QStringLiteral("Missing Attachments?"),
            QStringLiteral("You wrote the word \"%1\", but there are no files attached to your message. Send anyway?")
                .arg(match->matchedString()),
            QStringLiteral("OK"), QStringLiteral("Cancel"), completion);
    };
    MessageWebView *editor = m_webView.data();
    if (!editor || editor->isCleanedUp()) {
        decide({});
        return;
    }
    // The page is read once, fresh, for both checks; the first of the
    // answer and the deadline decides.
    m_presendPending = true;
    auto answered = std::make_shared<bool>(false);
    const auto once = [self, answered, decide](const ComposePresendPage &page) {
        if (std::exchange(*answered, true))
            return;
        if (!self)
            return;
        self->m_presendPending = false;
        decide(page);
    };
    QPointer<MessageWebView> asked(editor);
    editor->sendCommand(
        QStringLiteral("presendState"), {}, [asked, once](const std::optional<TextFormattingState> &state) {
            if (!asked || !state) {
                once({});
                return;
            }
            once(composePresendPage(asked->lastStateJson().value(QLatin1String("commandResult"))));
        });
    delay(composePresendAnswerSeconds, [once] { once({}); });
}

void ComposeDraftView::send(const std::shared_ptr<Draft> &draft, bool alternative)
{
    if (!draft)
        return;
    setEnabled(false);
    updateCloseButtons(true);
    // The save goes first; the page it reads is the one without close
    // buttons (the page runs its commands in order).
    QPointer<ComposeDraftView> self(this);
    saveNow(true, [self, draft, alternative] {
        if (!self)
            return;
        self->m_statusLabel->hide();
        self->m_errorView->hide();
        const bool onboarding = StateStore::sharedInstance().inOnboarding();
        if (onboarding)
            TrackStore::sharedInstance().fakeTrack(*draft);
        DraftStore::sharedInstance().send(*draft, std::nullopt, alternative, onboarding);
    });
}

// The later popover's dates.
void ComposeDraftView::closeSendLaterPopover()
{
    if (m_sendLaterPopover)
        m_sendLaterPopover->close();
}

void ComposeDraftView::sendLaterDateWasSelected(const QDateTime &date)
{
    if (!m_draft)
        return;
    closeSendLaterPopover();
    DraftStore::sharedInstance().send(*heldDraft(), date, false, false);
}

void ComposeDraftView::sendLaterDateUnscheduled()
{
    closeSendLaterPopover();
    if (m_draft && m_draft->status == DraftStatus::Scheduled)
        DraftStore::sharedInstance().undoSendLater(*heldDraft());
}

void ComposeDraftView::followUpDateWasSelected(const QDateTime &date)
{
    if (m_draft) {
        m_draft->waiting = ThreadWaiting(date);
        DraftStore::sharedInstance().save(*heldDraft(), false);
    }
    closeSendLaterPopover();
    updateReminder(date);
}

void ComposeDraftView::followUpDateUnscheduled()
{
    closeSendLaterPopover();
    if (m_draft) {
        m_draft->waiting.reset();
        DraftStore::sharedInstance().save(*heldDraft(), false);
    }
    updateReminder(std::nullopt);
}

// The toolbar.
void ComposeDraftView::showLaterPopover(const LaterType &laterType, QWidget *anchor)
{
    // A fresh popover per press; the one before goes.
    if (Popover *earlier = m_sendLaterPopover.data()) {
        earlier->close();
        earlier->deleteLater();
    }
    m_sendLaterPopover = new Popover(this);
    if (!m_draft || !anchor)
        return;
    const QString storyboard = QStringLiteral("ThreadDetail");
    const QString identifier = QStringLiteral("laterViewController");
    if (!ControllerFactory::hasController(storyboard, identifier))
        return;
    std::unique_ptr<ViewController> made(ControllerFactory::instantiateViewController(storyboard, identifier));
    if (!dynamic_cast<LaterViewController *>(made.get()))
        return;
    auto *picker = static_cast<LaterViewController *>(made.release());
    picker->setDelegate(this);
    picker->setLaterType(laterType);
    m_sendLaterPopover->setContentViewController(picker);
    m_sendLaterPopover->setBehavior(Popover::Behavior::transient);
    m_sendLaterPopover->show(anchor, anchor->rect(), Popover::Edge::bottom);
    if (QWidget *content = picker->view())
        content->setFocus(Qt::PopupFocusReason);
}

void ComposeDraftView::sendLaterButtonPressed()
{
    if (!m_draft)
        return;
    if (m_draft->status == DraftStatus::Failed) {
        // Back to a draft the user can change and send again.
        m_draft->status = DraftStatus::Draft;
        updateSendState();
        return;
    }
    // The picker comes once the page's content is saved: a pick made before
    // would race with that save.
    QPointer<ComposeDraftView> self(this);
    saveNow(true, [self] {
        if (self)
            self->showLaterPopover(
                LaterType::send(self->m_draft ? self->m_draft->scheduledDate : std::nullopt), self->m_sendLaterButton);
    });
}

void ComposeDraftView::remindButtonPressed()
{
    std::optional<QDateTime> reminder;
    if (m_draft && m_draft->waiting)
        reminder = m_draft->waiting->when;
    showLaterPopover(LaterType::followUp(reminder), m_remindButton);
}

void ComposeDraftView::saveAsTemplateButtonPressed()
{
    if (!m_draft)
        return;
    // One answer per save, whatever the stream gives after it.
    auto answered = std::make_shared<bool>(false);
    m_forever.insert(
        MessageTemplateStore::sharedInstance()
            .save(*m_draft)
            .observeOn(Scheduler::main())
            .subscribe(
                [answered](const MessageTemplate &) {
                    if (std::exchange(*answered, true))
                        return;
                    PopUpController::sharedInstance().show(QStringLiteral("Saved to Templates!"),
                        savedTemplateDescription(), kit::namedImage(QStringLiteral("RoundCheckmark")).toImage(),
                        QStringLiteral("View Templates"), [] {
                            StateStore &state = StateStore::sharedInstance();
                            state.emit(StateStoreAction::plain<StateStoreAction::Kind::preferencesToggled>());
                            state.emit(StateStoreAction::PreferencesSelected { PreferenceCategory::Templates });
                            PopUpController::sharedInstance().close();
                        });
                },
                [answered](const Error &error) {
                    if (std::exchange(*answered, true))
                        return;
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

void ComposeDraftView::popOutButtonPressed()
{
    if (!m_draft || m_poppingOut)
        return;
    const std::shared_ptr<Draft> draft = m_draft;
    QPointer<ComposeDraftView> self(this);
    const auto letGo = [self, draft] {
        if (!self)
            return;
        self->m_poppingOut = false;
        self->m_changePending = false;
        // The store's answer to the save may have handed the view a fresh
        // copy of the same draft: that copy is the one popped out.
        if (!self->m_draft || self->m_draft->id != draft->id)
            return;
        const std::shared_ptr<Draft> current = self->m_draft;
        StateStore::sharedInstance().emit(StateStoreAction::DraftPoppedOut { current });
        self->m_draft = nullptr;
    };
    // A change autosave has not taken yet is saved here: once the draft is
    // gone, this view's autosave has nothing to save.
    if (m_changePending) {
        m_poppingOut = true;
        saveNow(false, letGo);
        return;
    }
    letGo();
}

QFileDialog *ComposeDraftView::attachmentPanel() const
{
    return qobject_cast<QFileDialog *>(m_attachmentPanel.data());
}

void ComposeDraftView::attachmentButtonPressed()
{
    if (m_attachmentPanel) {
        m_attachmentPanel->raise();
        return;
    }
    // Above its window, and nothing waits for it.
    auto *panel = new QFileDialog(window(), QStringLiteral("Add an Attachment"));
    panel->setObjectName(QStringLiteral("attachmentPanel"));
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    m_attachmentPanel = panel;
    QPointer<ComposeDraftView> self(this);
    connect(panel, &QFileDialog::finished, this, [self, panel](int result) {
        if (!self || result != QDialog::Accepted)
            return;
        for (const QUrl &url : panel->selectedUrls())
            self->addFile(url, false);
    });
    panel->open();
}

void ComposeDraftView::discardButtonPressed()
{
    if (!m_draft)
        return;
    const std::shared_ptr<Draft> draft = m_draft;
    const std::shared_ptr<Account> account = draft->account();
    const std::optional<QString> signature = account ? account->signatureHtml() : std::nullopt;
    if (signature
        && (draft->body.isEmpty()
            || draft->body
                == QStringLiteral("<br><br><div id=\"osignature\">") + *signature + QStringLiteral("</div>"))) {
        DraftStore::sharedInstance().delete_(*draft);
        return;
    }
    Alert::show(QStringLiteral("Do you want to discard your message?"), QString(), QStringLiteral("OK"),
        QStringLiteral("Cancel"), [draft] { DraftStore::sharedInstance().delete_(*draft); });
}

void ComposeDraftView::trackButtonPressed()
{
    if (!m_draft)
        return;
    // The button has switched by now.
    const bool on = m_trackButton->isChecked();
    m_trackButton->setIcon(
        QIcon(kit::namedImage(on ? QStringLiteral("TracksIcon-Blue-20") : QStringLiteral("TracksIcon-Gray-20"))));
    m_draft->track = on;
    DraftStore::sharedInstance().save(*heldDraft(), false);
}

void ComposeDraftView::templateButtonPressed()
{
    HotkeyStore::sharedInstance().emit(HotkeyStoreAction(HotkeyStoreAction::Kind::openTemplates));
}

} // namespace orvanta
