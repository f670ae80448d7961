#include "calendar/grid/SCKEventView.h"

#include "calendar/grid/SCKEventHolder.h"

#include <QLabel>
#include <QResizeEvent>

namespace orvanta {

SCKEventView::SCKEventView(QWidget *parent)
    : QWidget(parent)
    , m_innerLabel(new QLabel(this))
{
    // Titles come from calendars and invitations: never rich text.
    m_innerLabel->setTextFormat(Qt::PlainText);
    m_innerLabel->setGeometry(0, 0, width(), height());
}

SCKEventView::~SCKEventView() = default;

void SCKEventView::setEventHolder(std::shared_ptr<SCKEventHolder> holder)
{
    m_eventHolder = std::move(holder);
    m_innerLabel->setText(m_eventHolder ? m_eventHolder->cachedTitle() : QString());
}

void SCKEventView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_innerLabel->setGeometry(0, 0, event->size().width(), event->size().height());
}

} // namespace orvanta
