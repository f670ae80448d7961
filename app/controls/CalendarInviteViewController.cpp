/*
 * Shows a mail invitation as a small card and sends the user's answer to it. load() fetches the
 * file, has the calendar store parse it and ends in show() or showAccessMessage(); a reply button
 * leads to respond(), whose result moves the mark or shows a failure. m_event and m_attachment
 * link the two halves: respond() needs both. The fetch, the parse and the reply share one
 * cancelable, so starting a load or a reply ends whatever was still running. The labels and
 * buttons exist only after loadView(), which is why load() and hide() ask for view() before they
 * touch them.
 */
#include "controls/CalendarInviteViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"

#include "Base/Network/APIError.h"
#include "Calendar/CalendarStore.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Stores/MessageStore.h"
#include "Observables/Scheduler.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

Q_LOGGING_CATEGORY(calendarInviteLog, "orvanta.calendarinvite")

namespace orvanta {

namespace {

// One reply button. The place of an entry in the table is also its place in m_buttons, so the
// table and that array must keep the same length; title also forms the button's object name.
struct InviteReply {
    CalendarEventStatus status;
    const char *title;
    const char *marked;
};

// The buttons in their order, with the title each takes once chosen.
constexpr std::array<InviteReply, 3> inviteReplies { {
    { CalendarEventStatus::accepted, "Accept", "Accepted" },
    { CalendarEventStatus::tentative, "Maybe", "Maybe" },
    { CalendarEventStatus::declined, "Decline", "Declined" },
} };

constexpr double answerBorderWidth = 1.5;
constexpr double answerCornerRadius = 3;
// Has to hold the longer marked titles too, since a button keeps this size when its text changes
// from "Accept" to "Accepted".
constexpr QSize answerButtonSize(68, 26);

// The label belongs to the parent widget; callers keep a plain pointer that lives as long as the
// card.
ElidedLabel *inviteLabel(QWidget *parent, int size, bool bold, const QColor &color)
{
    // The event's texts come from received mail: never markup, one line.
    auto *label = new ElidedLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(size);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

CalendarInviteViewController::CalendarInviteViewController(MessageStore &messageStore, CalendarStore &calendarStore)
    : m_messageStore(messageStore)
    , m_calendarStore(calendarStore)
{
}

CalendarInviteViewController::~CalendarInviteViewController()
{
    // Only a panel the card took control of can still refer to it.
    if (m_panel) {
        m_panel->controllerGone(this);
        // m_panel stays set after control ends, so the panel may serve another data source by now;
        // only this one is taken away.
        if (m_panel->dataSource() == this)
            m_panel->setDataSource(nullptr);
    }
    // Ends the streams while the members their callbacks use still exist.
    cancelable.dispose();
}

QWidget *CalendarInviteViewController::loadView()
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("calendarInviteCard"));
    card->setAutoFillBackground(true);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, ColorPalette::whiteSmoke());
    card->setPalette(palette);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = inviteLabel(card, 14, true, ColorPalette::navy());
    m_name->setObjectName(QStringLiteral("calendarInviteName"));
    m_time = inviteLabel(card, 12, false, ColorPalette::steelBlue());
    m_time->setObjectName(QStringLiteral("calendarInviteTime"));
    // A failed reply shows where the time does: the strip has two lines.
    m_message = inviteLabel(card, 12, false, ColorPalette::red());
    m_message->setObjectName(QStringLiteral("calendarInviteMessage"));
    m_message->hide();
    texts->addStretch(1);
    texts->addWidget(m_name);
    texts->addWidget(m_time);
    texts->addWidget(m_message);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    m_preview = new Button(QStringLiteral("Preview"), card);
    m_preview->setObjectName(QStringLiteral("calendarInvitePreview"));
    m_preview->setTitleTextColor(ColorPalette::blue());
    // As wide as its text plus 16 pixels; the text never changes, so measuring once is enough.
    m_preview->setFixedSize(
        m_preview->fontMetrics().horizontalAdvance(m_preview->text()) + 16, answerButtonSize.height());
    // With the controller as context the connection ends when the controller goes, even if the
    // card's widgets outlive it.
    QObject::connect(m_preview, &QPushButton::clicked, this, [this] { previewButtonPressed(); });
    row->addWidget(m_preview, 0, Qt::AlignVCenter);
    for (size_t i = 0; i < inviteReplies.size(); ++i) {
        auto *button = new Button(QString::fromLatin1(inviteReplies[i].title), card);
        button->setObjectName(QStringLiteral("calendarInvite") + QString::fromLatin1(inviteReplies[i].title));
        // Fixed: the style's least push-button width would leave the name
        // no room in a narrow pane.
        button->setFixedSize(answerButtonSize);
        const CalendarEventStatus status = inviteReplies[i].status;
        QObject::connect(button, &QPushButton::clicked, this, [this, status] { respond(status); });
        m_buttons[i] = button;
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    // Has to follow the loop, as it writes to every entry of m_buttons.
    markReply(std::nullopt);
    card->setFixedHeight(0);
    return card;
}

// Null for a status without a button, such as needsResponse, and for every status until the view
// is loaded.
Button *CalendarInviteViewController::replyButton(CalendarEventStatus status) const
{
    for (size_t i = 0; i < inviteReplies.size(); ++i) {
        if (inviteReplies[i].status == status)
            return m_buttons[i];
    }
    return nullptr;
}

void CalendarInviteViewController::configure(const std::shared_ptr<Attachment> &attachment)
{
    // Empties the card first, so the previous invitation is not on show while the new file is
    // fetched and parsed; load() alone would leave it there until a new result arrives.
    hide();
    load(attachment);
}

void CalendarInviteViewController::load(const std::shared_ptr<Attachment> &attachment)
{
    view();
    // Ends the streams of the previous file, whose event could otherwise arrive later and be shown
    // for this one. The same object then takes the new streams.
    cancelable.dispose();
    m_attachment = attachment;
    // With null the old streams have ended and the attachment is cleared, so respond() does
    // nothing and the preview has no item, though the card's look is unchanged.
    if (!attachment)
        return;
    QPointer<CalendarInviteViewController> self(this);
    cancelable.add(m_messageStore.fetch(attachment)
                       .observeOn(Scheduler::main())
                       .subscribe(
                           [self](const std::shared_ptr<Attachment> &onDisk) {
                               if (!self || !onDisk)
                                   return;
                               CalendarStore &store = self->m_calendarStore;
                               // Returning here leaves the card as it stands, which after
                               // configure() is collapsed. A parse that yields no event ends the
                               // same way.
                               if (store.isOrganizer(*onDisk))
                                   return;
                               // The parse joins the fetch in cancelable, so one dispose() ends
                               // the chain at whichever stage it has reached.
                               self->cancelable.add(store.parseAttachment(*onDisk)
                                                        .observeOn(Scheduler::main())
                                                        .subscribe(
                                                            [self](const std::optional<CalendarEvent> &event) {
                                                                if (self && event)
                                                                    self->show(*event);
                                                            },
                                                            [self](const Error &error) {
                                                                qCInfo(calendarInviteLog).noquote()
                                                                    << "invitation: not read:" << error.description();
                                                                // Any parse error opens the strip with the access
                                                                // message, whatever its cause; the cause itself goes
                                                                // only to the log.
                                                                if (self)
                                                                    self->showAccessMessage();
                                                            }));
                           },
                           [](const Error &error) {
                               // Unlike a failed parse, a failed fetch is only logged and the card
                               // does not open.
                               qCInfo(calendarInviteLog).noquote()
                                   << "invitation: the file could not be had:" << error.description();
                           }));
}

void CalendarInviteViewController::hide()
{
    // Comes first, so that no running load or reply can fill the card again once it is emptied.
    cancelable.dispose();
    m_event.reset();
    view();
    m_name->setFullText(QString());
    m_time->setFullText(QString());
    m_message->setFullText(QString());
    m_message->hide();
    setBusy(false);
    // show() adds a mark but never removes one, so the last answer has to be cleared here before
    // another event comes in.
    markReply(std::nullopt);
    view()->setFixedHeight(0);
}

void CalendarInviteViewController::show(const CalendarEvent &event)
{
    // Kept as a copy, because respond() later hands it back to the calendar store.
    m_event = event;
    m_name->setFullText(event.name);
    m_time->setFullText(event.timestamp());
    m_message->hide();
    setBusy(false);
    // An unanswered event leaves the buttons as they are, unmarked after hide().
    if (event.status != CalendarEventStatus::needsResponse)
        markReply(event.status);
    // Brings back what showAccessMessage() hid, and the time if a failed reply had taken its
    // place.
    setDetailsVisible(true);
    view()->setFixedHeight(cardHeight);
}

void CalendarInviteViewController::showAccessMessage()
{
    // Without an event respond() returns at once, so no reply can be sent from a card that shows
    // only the message.
    m_event.reset();
    m_name->setFullText(accessMessage);
    m_message->hide();
    setDetailsVisible(false);
    view()->setFixedHeight(cardHeight);
}

void CalendarInviteViewController::setDetailsVisible(bool visible)
{
    m_time->setVisible(visible);
    m_preview->setVisible(visible);
    for (Button *button : m_buttons)
        button->setVisible(visible);
}

void CalendarInviteViewController::respond(CalendarEventStatus status)
{
    // Both optionals are dereferenced below, so this check must stay ahead of the call.
    if (!m_event || !m_attachment || !m_attachment->accountId)
        return;
    // Ends an earlier reply and also a load still under way, so neither can change the card while
    // this reply is pending.
    cancelable.dispose();
    // The reply buttons stay disabled until the result is in; both callbacks enable them again
    // before anything else, on success and failure alike.
    setBusy(true);
    m_message->hide();
    // Takes down the failure text of an earlier try and gives the line back to the time.
    m_time->show();
    QPointer<CalendarInviteViewController> self(this);
    cancelable.add(
        m_calendarStore.respond(*m_attachment->accountId, *m_event, status)
            .observeOn(Scheduler::main())
            .subscribe(
                [self, status](bool sent) {
                    if (!self)
                        return;
                    self->setBusy(false);
                    // The store can also fail without an error, by delivering false. The mark and
                    // the stored status then stay as they were.
                    if (!sent) {
                        self->showReplyFailure(QStringLiteral("\u26A0\uFE0F Your reply could not be recorded."));
                        return;
                    }
                    // Keeps the stored event in step with the mark, so a later change of answer is
                    // sent with the status confirmed last.
                    if (self->m_event)
                        self->m_event->status = status;
                    self->markReply(status);
                },
                [self](const Error &error) {
                    if (!self)
                        return;
                    self->setBusy(false);
                    // Null when the error is of another kind; its general description is shown
                    // instead of the display message.
                    const APIError *failure = error.as<APIError>();
                    qCInfo(calendarInviteLog).noquote() << "invitation: the reply failed:" << error.description();
                    self->showReplyFailure(
                        QStringLiteral("\u26A0\uFE0F ") + (failure ? failure->displayMessage() : error.description()));
                }));
}

void CalendarInviteViewController::showReplyFailure(const QString &text)
{
    m_message->setFullText(text);
    // The time and the message share the second line, so one is hidden whenever the other is
    // shown.
    m_time->hide();
    m_message->show();
}

void CalendarInviteViewController::markReply(std::optional<CalendarEventStatus> status)
{
    for (size_t i = 0; i < inviteReplies.size(); ++i) {
        // An empty optional equals no status, so nullopt unmarks every button. With accepted, the
        // first reads "Accepted" in white on blue and the other two go back to their titles in
        // blue on white. "Maybe" has the same text either way, so only its colours tell.
        const bool chosen = status == inviteReplies[i].status;
        Button *button = m_buttons[i];
        button->setText(QString::fromLatin1(chosen ? inviteReplies[i].marked : inviteReplies[i].title));
        button->setTitleTextColor(chosen ? ColorPalette::white() : ColorPalette::blue());
        button->setBackgroundColor(chosen ? ColorPalette::blue() : ColorPalette::white());
        button->setBorderWidth(answerBorderWidth);
        button->setBorderColor(ColorPalette::blue());
        button->setCornerRadius(answerCornerRadius);
    }
}

void CalendarInviteViewController::setBusy(bool busy)
{
    // Preview is left out on purpose of the loop's array: it stays usable while a reply is on its
    // way.
    for (Button *button : m_buttons)
        button->setEnabled(!busy);
}

void CalendarInviteViewController::previewButtonPressed()
{
    // Passes only the controller; the file itself is supplied through the data source methods once
    // beginPreviewPanelControl() has registered this object.
    kit::PreviewPanel::shared()->makeKeyAndOrderFront(this);
}

int CalendarInviteViewController::numberOfPreviewItems(kit::PreviewPanel *)
{
    return m_attachment ? 1 : 0;
}

QUrl CalendarInviteViewController::previewItemAt(kit::PreviewPanel *, int)
{
    // The index can be ignored, since there is never more than one item.
    return m_attachment ? QUrl::fromLocalFile(m_attachment->expectedFilePath()) : QUrl();
}

bool CalendarInviteViewController::acceptsPreviewPanelControl(kit::PreviewPanel *)
{
    return true;
}

void CalendarInviteViewController::beginPreviewPanelControl(kit::PreviewPanel *panel)
{
    // Remembered so that the destructor can tell the panel that this controller is gone.
    m_panel = panel;
    panel->setDataSource(this);
}

void CalendarInviteViewController::endPreviewPanelControl(kit::PreviewPanel *panel)
{
    // Another controller may have put its own data source in place already, and that one must
    // stay.
    if (panel->dataSource() == this)
        panel->setDataSource(nullptr);
}

} // namespace orvanta
