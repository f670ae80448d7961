#pragma once

#include "kit/KitTableView.h"

class QLabel;

namespace orvanta {

class Button;
class StateStore;

// The activity feed's empty row: what the feed will show, and a button that
// opens a new message for writing. Main thread only.
class NoActivityTableCellView : public KitCellView {
public:
    explicit NoActivityTableCellView(StateStore &states, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *messageLabel() const { return m_messageLabel; }
    Button *sendMessageButton() const { return m_sendMessageButton; }
    // Styles the button whenever one is set.
    void setSendMessageButton(Button *button);

private:
    void sendMessageButtonPressed();

    StateStore &m_states;
    QLabel *m_titleLabel;
    QLabel *m_messageLabel;
    Button *m_sendMessageButton = nullptr;
};

} // namespace orvanta
