/*
 * Lays out the row shown while the feed has no activity: a title, a wrapped message and a button,
 * centred between two stretches. The constructor makes the button and passes it to the setter,
 * which styles and connects it. A press sends a compose action with a fresh draft to the state
 * store, so the cell opens no window itself.
 */
#include "activity/NoActivityTableCellView.h"

#include "Drafts/Draft.h"
#include "Drafts/MessageNewDraftOptions.h"
#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "state/StateStore.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvanta {

NoActivityTableCellView::NoActivityTableCellView(StateStore &states, QWidget *parent)
    : KitCellView(parent)
    , m_states(states)
    , m_titleLabel(new QLabel(QStringLiteral("No activity yet"), this))
    , m_messageLabel(
          new QLabel(QStringLiteral("Send a tracked message to see when it's read, clicked or downloaded."), this))
{
    QFont title = m_titleLabel->font();
    title.setBold(true);
    // Scales from the label's own font, so a 10 pt default becomes 13 pt.
    title.setPointSizeF(title.pointSizeF() * 1.3);
    m_titleLabel->setFont(title);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    QPalette gray = m_messageLabel->palette();
    // Changes a copy of the label's palette, leaving its other colours as they were.
    gray.setColor(QPalette::WindowText, ColorPalette::gray());
    m_messageLabel->setPalette(gray);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    layout->addStretch();
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_messageLabel);
    auto *button = new Button(QStringLiteral("Send a Message"), this);
    button->setFixedHeight(30);
    button->setMinimumWidth(140);
    // The alignment keeps the button at its own width, at least 140, where it would otherwise fill
    // the row.
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();
    setSendMessageButton(button);
}

void NoActivityTableCellView::setSendMessageButton(Button *button)
{
    // A replaced button must no longer open drafts. Disconnecting first also means that setting
    // the same button twice still gives one draft per click.
    if (m_sendMessageButton)
        QObject::disconnect(m_sendMessageButton, nullptr, this, nullptr);
    m_sendMessageButton = button;
    // Null is allowed and leaves the cell with no button to style or connect.
    if (!button)
        return;
    button->setCornerRadius(3.0);
    button->setTitleTextColor(Qt::white);
    button->setBackgroundColor(ColorPalette::blue());
    QObject::connect(button, &QAbstractButton::clicked, this, [this] { sendMessageButtonPressed(); });
}

void NoActivityTableCellView::sendMessageButtonPressed()
{
    // Each press makes a new Draft, so two presses never share one.
    m_states.emit(StateStoreAction::ComposeNewDraft {
        std::make_shared<Draft>(MessageNewDraftOptions::newThread(), std::nullopt, nullptr) });
}

} // namespace orvanta
