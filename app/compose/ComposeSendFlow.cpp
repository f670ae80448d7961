/*
 * Takes a draft from the send button to the store, and runs the date picker for sending later and
 * for reminders. An immediate send passes through confirmAndSend(), checkContent() and send(),
 * each step handing the next one on as a callback, so a cancelled question simply ends the chain.
 * That chain carries the draft it began with, while a picked date goes to whichever draft the
 * composer shows at that moment. The composer is reached through the Composer functions, and
 * m_sending is set from outside through setSending(), not by send().
 */
#include "compose/ComposeSendFlow.h"

#include "controls/Alert.h"
#include "controls/MessageWebView.h"
#include "kit/ControllerFactory.h"
#include "state/StateStore.h"

#include "Base/Dispatch/Dispatch.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Mail/Records/ThreadWaiting.h"
#include "SupportingFiles/Regex.h"
#include "Track/TrackStore.h"

#include <QJsonObject>

namespace orvanta {

namespace {

// How long the checks wait for the page's answer; a page that gives none is
// treated as one without the blocks asked about.
constexpr double composePresendAnswerSeconds = 1.0;

// What the page told of itself for the checks before a send.
struct ComposePresendPage {
    // The defaults let a send through: with no placeholders and no content, neither question is
    // asked.
    int variables = 0;
    std::optional<QString> content;
    QString signature;
};

ComposePresendPage composePresendPage(const QJsonValue &answer)
{
    ComposePresendPage page;
    const QJsonObject fields = answer.toObject();
    page.variables = fields.value(QLatin1String("variables")).toInt();
    // An empty string is still content and gets searched; only a missing or non-string field
    // leaves it unset, which skips the attachment question.
    if (const QJsonValue content = fields.value(QLatin1String("content")); content.isString())
        page.content = content.toString();
    page.signature = fields.value(QLatin1String("signature")).toString();
    return page;
}

} // namespace

ComposeSendFlow::ComposeSendFlow(DraftStore &draftStore, TrackStore &trackStore, QWidget *view, Composer composer)
    : m_draftStore(draftStore)
    , m_trackStore(trackStore)
    , m_view(view)
    , m_composer(std::move(composer))
{
}

ComposeSendFlow::~ComposeSendFlow() = default;

void ComposeSendFlow::confirmAndSend(bool alternative)
{
    // One request at a time: a second press while the page is being read,
    // or while the draft is on its way, would send it twice.
    const std::shared_ptr<Draft> draft = m_composer.draft();
    if (!draft || m_presendPending || m_sending)
        return;
    QPointer<ComposeSendFlow> self(this);
    const auto check = [self, draft, alternative] {
        if (!self)
            return;
        self->checkContent(draft, [self, draft, alternative] {
            if (self)
                self->send(draft, alternative);
        });
    };
    // The check is handed over, not run, so the page is read only after the user has agreed.
    if (draft->status == DraftStatus::Scheduled) {
        Alert::show(QStringLiteral("Send this message now?"),
            QStringLiteral("This message is scheduled to send later. Are you sure you want to send it now?"),
            QStringLiteral("Send Now"), QStringLiteral("Cancel"), check);
        return;
    }
    check();
}

// At most one question is asked. A template with placeholders left, say variables at 2, gets the
// first and does not reach the attachment search. Without a draft, completion is not called.
void ComposeSendFlow::checkContent(const std::shared_ptr<Draft> &draft, std::function<void()> completion)
{
    if (!draft)
        return;
    QPointer<ComposeSendFlow> self(this);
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
        // The pattern has no word boundaries, so "reattach" matches through "attach".
        const Regex attachmentPattern(QStringLiteral("attached|attachment|attachments|attach"));
        QString searched = *page.content;
        // The signature is cut out wherever it occurs, so that a word like "attached" in it does
        // not raise the question.
        if (!page.signature.isEmpty())
            searched.replace(page.signature, QString());
        const std::optional<MatchResult> match = attachmentPattern.match(searched);
        // "Report attached" with no files and no template leads to the question; with one file in
        // attachments, or in a template draft, it goes ahead.
        if (!match || !draft->attachments.isEmpty() || draft->template_) {
            completion();
            return;
        }
        Alert::show(QStringLiteral("Missing Attachments?"),
            QStringLiteral("You wrote the word \"%1\", but there are no files attached to your message. Send anyway?")
                .arg(match->matchedString()),
            QStringLiteral("OK"), QStringLiteral("Cancel"), completion);
    };
    MessageWebView *editor = m_composer.editor();
    // With no page to read, the empty defaults decide within this call and m_presendPending is not
    // raised.
    if (!editor || editor->isCleanedUp()) {
        decide({});
        return;
    }
    // The page is read once, fresh, for both checks; the first of the
    // answer and the deadline decides.
    m_presendPending = true;
    // Shared by the copies of the closure that the answer and the deadline hold, so the later of
    // the two does nothing.
    auto answered = std::make_shared<bool>(false);
    const auto once = [self, answered, decide](const ComposePresendPage &page) {
        if (std::exchange(*answered, true))
            return;
        if (!self)
            return;
        // Lowered before the decision, so that a cancelled question leaves the next press free to
        // start over.
        self->m_presendPending = false;
        decide(page);
    };
    QPointer<MessageWebView> asked(editor);
    editor->sendCommand(
        QStringLiteral("presendState"), {}, [asked, once](const std::optional<TextFormattingState> &state) {
            // A failed answer decides at once with the defaults instead of waiting for the
            // deadline.
            if (!asked || !state) {
                once({});
                return;
            }
            once(composePresendPage(asked->lastStateJson().value(QLatin1String("commandResult"))));
        });
    delay(composePresendAnswerSeconds, [once] { once({}); });
}

void ComposeSendFlow::send(const std::shared_ptr<Draft> &draft, bool alternative)
{
    if (!draft)
        return;
    // The save goes first; the page it reads is the one without close
    // buttons (the page runs its commands in order).
    m_composer.beginSending();
    QPointer<ComposeSendFlow> self(this);
    m_composer.saveNow(true, [self, draft, alternative] {
        if (!self)
            return;
        self->m_composer.hideLines();
        // Read once, so that the fake read and the flag given to the store agree.
        const bool onboarding = StateStore::sharedInstance().inOnboarding();
        if (onboarding)
            self->m_trackStore.fakeTrack(*draft);
        // No date means now; sendLaterDateWasSelected() passes one.
        self->m_draftStore.send(*draft, std::nullopt, alternative, onboarding);
    });
}

// The later popover's dates.
void ComposeSendFlow::closeLaterPopover()
{
    if (m_laterPopover)
        m_laterPopover->close();
}

// Nothing is saved here: sendLaterPressed() had the page's content saved before it opened the
// picker.
void ComposeSendFlow::sendLaterDateWasSelected(const QDateTime &date)
{
    const std::shared_ptr<Draft> draft = m_composer.draft();
    if (!draft)
        return;
    closeLaterPopover();
    m_draftStore.send(*draft, date, false, false);
}

// The popover closes in any case, but a draft that is not scheduled is left alone.
void ComposeSendFlow::sendLaterDateUnscheduled()
{
    closeLaterPopover();
    const std::shared_ptr<Draft> draft = m_composer.draft();
    if (draft && draft->status == DraftStatus::Scheduled)
        m_draftStore.undoSendLater(*draft);
}

// The date is set on the draft before the save, so that the save includes it. The reminder line
// follows the pick even without a draft.
void ComposeSendFlow::followUpDateWasSelected(const QDateTime &date)
{
    if (const std::shared_ptr<Draft> draft = m_composer.draft()) {
        draft->waiting = ThreadWaiting(date);
        m_draftStore.save(*draft, false);
    }
    closeLaterPopover();
    m_composer.updateReminder(date);
}

void ComposeSendFlow::followUpDateUnscheduled()
{
    closeLaterPopover();
    if (const std::shared_ptr<Draft> draft = m_composer.draft()) {
        draft->waiting.reset();
        m_draftStore.save(*draft, false);
    }
    m_composer.updateReminder(std::nullopt);
}

void ComposeSendFlow::showLaterPopover(const LaterType &laterType, QWidget *anchor)
{
    // A fresh popover per press; the one before goes.
    if (Popover *earlier = m_laterPopover.data()) {
        // Closing does not delete the popover, which m_view would otherwise keep as its child;
        // deleteLater() puts the deletion off to the event loop, so popover code still running is
        // not cut short.
        earlier->close();
        earlier->deleteLater();
    }
    // Made before the checks below, so laterPopover() returns the new popover even when there is
    // nothing to show in it.
    m_laterPopover = new Popover(m_view);
    if (!m_composer.draft() || !anchor)
        return;
    const QString storyboard = QStringLiteral("ThreadDetail");
    const QString identifier = QStringLiteral("laterViewController");
    if (!ControllerFactory::hasController(storyboard, identifier))
        return;
    // Held by the unique pointer until its type is known: a controller of another type is deleted
    // on return, and only a LaterViewController is released.
    std::unique_ptr<ViewController> made(ControllerFactory::instantiateViewController(storyboard, identifier));
    if (!dynamic_cast<LaterViewController *>(made.get()))
        return;
    auto *picker = static_cast<LaterViewController *>(made.release());
    // The picks come back to this object as calls to the four date methods above.
    picker->setDelegate(this);
    picker->setLaterType(laterType);
    m_laterPopover->setContentViewController(picker);
    m_laterPopover->setBehavior(Popover::Behavior::transient);
    m_laterPopover->show(anchor, anchor->rect(), Popover::Edge::bottom);
    if (QWidget *content = picker->view())
        content->setFocus(Qt::PopupFocusReason);
}

void ComposeSendFlow::sendLaterPressed(QWidget *anchor)
{
    const std::shared_ptr<Draft> draft = m_composer.draft();
    if (!draft)
        return;
    // This press only resets the status and opens no picker; the next one takes the road below.
    if (draft->status == DraftStatus::Failed) {
        // Back to a draft the user can change and send again.
        draft->status = DraftStatus::Draft;
        m_composer.updateSendState();
        return;
    }
    // The picker comes once the page's content is saved: a pick made before
    // would race with that save.
    QPointer<ComposeSendFlow> self(this);
    QPointer<QWidget> under(anchor);
    m_composer.saveNow(true, [self, under] {
        if (!self)
            return;
        // Asked for again, since the draft may have been replaced during the save; its scheduled
        // date, if it has one, goes to the picker.
        const std::shared_ptr<Draft> shown = self->m_composer.draft();
        self->showLaterPopover(LaterType::send(shown ? shown->scheduledDate : std::nullopt), under);
    });
}

// Opens the picker without a save first, unlike sendLaterPressed(), and hands it the date of the
// draft's present reminder, or none.
void ComposeSendFlow::remindPressed(QWidget *anchor)
{
    std::optional<QDateTime> reminder;
    const std::shared_ptr<Draft> draft = m_composer.draft();
    if (draft && draft->waiting)
        reminder = draft->waiting->when;
    showLaterPopover(LaterType::followUp(reminder), anchor);
}

} // namespace orvanta
