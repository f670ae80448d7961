#include "controls/CalendarInviteViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"

#include "Base/Network/APIError.h"
#include "Calendar/CalendarStore.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Stores/MessageStore.h"
#include "Observables/Scheduler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

Q_LOGGING_CATEGORY(calendarInviteLog, "orvanta.calendarinvite")

namespace orvanta {

namespace {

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

QLabel *inviteLabel(QWidget *parent, int size, bool bold, const QColor &color)
{
    auto *label = new QLabel(parent);
    // The event's texts come from received mail: never markup.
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

QWidget *CalendarInviteViewController::loadView()
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("calendarInviteCard"));
    card->setAutoFillBackground(true);
    QPalette palette = card->palette();
    palette.setColor(QPalette::Window, ColorPalette::whiteSmoke());
    card->setPalette(palette);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 10, 20, 10);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = inviteLabel(card, 14, true, ColorPalette::navy());
    m_name->setObjectName(QStringLiteral("calendarInviteName"));
    m_time = inviteLabel(card, 12, false, ColorPalette::steelBlue());
    m_time->setObjectName(QStringLiteral("calendarInviteTime"));
    texts->addWidget(m_name);
    texts->addWidget(m_time);
    row->addLayout(texts, 1);
    for (size_t i = 0; i < inviteReplies.size(); ++i) {
        auto *button = new Button(QString::fromLatin1(inviteReplies[i].title), card);
        button->setObjectName(QStringLiteral("calendarInvite") + QString::fromLatin1(inviteReplies[i].title));
        button->setCornerRadius(4);
        button->setBorderWidth(1);
        button->setBorderColor(ColorPalette::lightGray());
        button->setBackgroundColor(ColorPalette::white());
        button->setMinimumWidth(84);
        const CalendarEventStatus status = inviteReplies[i].status;
        QObject::connect(button, &QPushButton::clicked, this, [this, status] { respond(status); });
        m_buttons[i] = button;
        row->addWidget(button);
    }
    column->addLayout(row);
    m_message = inviteLabel(card, 12, false, ColorPalette::red());
    m_message->setObjectName(QStringLiteral("calendarInviteMessage"));
    m_message->hide();
    column->addWidget(m_message);
    card->setFixedHeight(0);
    return card;
}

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
    hide();
    m_attachment = attachment;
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
                               if (store.isOrganizer(*onDisk))
                                   return;
                               self->cancelable.add(store.parseAttachment(*onDisk)
                                                        .observeOn(Scheduler::main())
                                                        .subscribe(
                                                            [self](const std::optional<CalendarEvent> &event) {
                                                                if (self && event)
                                                                    self->show(*event);
                                                            },
                                                            [](const Error &error) {
                                                                qCInfo(calendarInviteLog).noquote()
                                                                    << "invitation: no event:" << error.description();
                                                            }));
                           },
                           [](const Error &error) {
                               qCInfo(calendarInviteLog).noquote()
                                   << "invitation: the file could not be had:" << error.description();
                           }));
}

void CalendarInviteViewController::hide()
{
    cancelable.dispose();
    m_event.reset();
    view()->setFixedHeight(0);
}

void CalendarInviteViewController::show(const CalendarEvent &event)
{
    view();
    m_event = event;
    m_name->setText(event.name);
    m_time->setText(event.timestamp());
    m_message->hide();
    setBusy(false);
    markReply(event.status == CalendarEventStatus::needsResponse ? std::nullopt
                                                                 : std::optional<CalendarEventStatus>(event.status));
    view()->setFixedHeight(cardHeight);
}

void CalendarInviteViewController::respond(CalendarEventStatus status)
{
    if (!m_event || !m_attachment || !m_attachment->accountId)
        return;
    setBusy(true);
    m_message->hide();
    QPointer<CalendarInviteViewController> self(this);
    cancelable.add(
        m_calendarStore.respond(*m_attachment->accountId, *m_event, status)
            .observeOn(Scheduler::main())
            .subscribe(
                [self, status](bool sent) {
                    if (!self)
                        return;
                    self->setBusy(false);
                    if (!sent) {
                        self->m_message->setText(QStringLiteral("\u26A0\uFE0F Your reply could not be recorded."));
                        self->m_message->show();
                        return;
                    }
                    if (self->m_event)
                        self->m_event->status = status;
                    self->markReply(status);
                },
                [self](const Error &error) {
                    if (!self)
                        return;
                    self->setBusy(false);
                    const APIError *failure = error.as<APIError>();
                    self->m_message->setText(
                        QStringLiteral("\u26A0\uFE0F ") + (failure ? failure->displayMessage() : error.description()));
                    self->m_message->show();
                }));
}

void CalendarInviteViewController::markReply(std::optional<CalendarEventStatus> status)
{
    for (size_t i = 0; i < inviteReplies.size(); ++i) {
        const bool chosen = status == inviteReplies[i].status;
        Button *button = m_buttons[i];
        button->setText(QString::fromLatin1(chosen ? inviteReplies[i].marked : inviteReplies[i].title));
        button->setBackgroundColor(chosen ? ColorPalette::blue() : ColorPalette::white());
        button->setTitleTextColor(chosen ? ColorPalette::white() : ColorPalette::darkGray());
    }
}

void CalendarInviteViewController::setBusy(bool busy)
{
    for (Button *button : m_buttons)
        button->setEnabled(!busy);
}

} // namespace orvanta
