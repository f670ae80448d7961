#include "calendar/CreateEventRecipientsTableCellView.h"

#include "calendar/CreateEventTableCellViewDelegate.h"
#include "controls/ColorPalette.h"
#include "controls/TokenField.h"
#include "state/AppGlobals.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

namespace {

constexpr int recipientsRowTopMargin = 6;
constexpr int recipientsRowBottomMargin = 7;

} // namespace

CreateEventRecipientsTableCellView::CreateEventRecipientsTableCellView(QWidget *parent)
    : KitCellView(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, recipientsRowTopMargin, 0, recipientsRowBottomMargin);
    layout->setSpacing(0);
    m_tokenField = new TokenField;
    m_tokenField->setEditable(true);
    m_tokenField->setFocusPolicy(Qt::StrongFocus);
    m_tokenField->setPlaceholderText(QStringLiteral("Invite people"));
    QPalette colours = m_tokenField->palette();
    colours.setColor(QPalette::PlaceholderText, ColorPalette::gray());
    m_tokenField->setPalette(colours);
    m_tokenField->setDelegate(this);
    m_tokenField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_tokenField);
    m_padding = recipientsRowTopMargin + recipientsRowBottomMargin;
}

void CreateEventRecipientsTableCellView::configure(
    const QStringList &recipients, CreateEventTableCellViewDelegate *delegate)
{
    m_delegate = delegate;
    const quint64 configured = ++m_configured;
    QPointer<CreateEventRecipientsTableCellView> self(this);
    app::delay(0.1, [self, configured, recipients] {
        if (self && self->m_configured == configured)
            self->setRecipients(recipients);
    });
    m_tokenField->setTokens(recipients);
}

void CreateEventRecipientsTableCellView::textDidChange(KitTokenField &field)
{
    // Typing alone changes no token.
    if (field.tokens() != m_recipients)
        setRecipients(field.tokens());
}

void CreateEventRecipientsTableCellView::setRecipients(QStringList recipients)
{
    m_recipients = std::move(recipients);
    if (!m_delegate)
        return;
    m_delegate->createEventTableCellViewUpdatedHeight(this, m_tokenField->intrinsicHeight() + m_padding);
    m_delegate->createEventTableCellViewUpdatedProperty(this, CreateEventProperty::recipients(m_recipients));
}

void CreateEventRecipientsTableCellView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(ColorPalette::paleGray());
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace orvanta
