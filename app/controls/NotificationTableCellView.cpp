#include "controls/NotificationTableCellView.h"

#include "controls/ElidedLabel.h"

#include <QHBoxLayout>

namespace orvanta {

NotificationTableCellView::NotificationTableCellView(QWidget *parent)
    : KitCellView(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 12, 8);
    m_textLabel = new ElidedLabel;
    layout->addWidget(m_textLabel);
}

void NotificationTableCellView::configure(const Activity &activity, bool option)
{
    m_activity = activity;
    m_option = option;
    QString text = rawValue(activity.type);
    if (activity.recipient && !activity.recipient->isEmpty())
        text += QStringLiteral(" · ") + *activity.recipient;
    m_textLabel->setFullText(text);
}

void NotificationTableCellView::prepareForReuse()
{
    m_activity.reset();
    m_option = false;
    m_textLabel->setFullText(QString());
}

} // namespace orvanta
