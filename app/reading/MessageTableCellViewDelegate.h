#pragma once

namespace orvanta {

class Button;
class MessageTableCellView;

// What the expanded message row reports to its owner, the reading pane.
class MessageTableCellViewDelegate {
public:
    virtual ~MessageTableCellViewDelegate() = default;
    // The header was clicked: collapse the message into its one-line row.
    virtual void messageTableCellViewCollapseCellClicked(MessageTableCellView *cell) = 0;
    // The participants or the history were asked for: keep both flags for
    // the row and configure it again.
    virtual void messageTableCellViewDidUpdateHeight(
        MessageTableCellView *cell, bool showAllParticipants, bool showMessageHistory)
        = 0;
    // The body measured a new content height (points): keep it on the
    // message (fullContentHeight when forFullContent, else
    // bodyContentHeight), lay the row out again, and configure the cell again
    // when the message had no body height before.
    virtual void messageTableCellViewDidGetMessageContentHeight(
        MessageTableCellView *cell, double height, bool forFullContent)
        = 0;
    virtual void messageTableCellViewReplyButtonPressed(MessageTableCellView *cell, Button *button) = 0;
    virtual void messageTableCellViewReplyAllButtonPressed(MessageTableCellView *cell, Button *button) = 0;
    virtual void messageTableCellViewForwardButtonPressed(MessageTableCellView *cell, Button *button) = 0;
};

} // namespace orvanta
