#include "controls/CalendarInviteViewController.h"

#include "Mail/Records/Attachment.h"

#include <QWidget>

namespace orvanta {

QWidget *CalendarInviteViewController::loadView()
{
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("calendarInviteCard"));
    card->setFixedHeight(0);
    return card;
}

void CalendarInviteViewController::configure(const std::shared_ptr<Attachment> &attachment)
{
    m_attachment = attachment;
}

void CalendarInviteViewController::hide()
{
    view()->setFixedHeight(0);
}

} // namespace orvanta
