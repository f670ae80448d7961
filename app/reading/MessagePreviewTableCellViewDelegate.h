#pragma once

namespace orvanta {

class MessagePreviewTableCellView;

// What the collapsed message row reports to the reading pane.
class MessagePreviewTableCellViewDelegate {
public:
    virtual ~MessagePreviewTableCellViewDelegate() = default;
    // The row was clicked: show the message as a full cell.
    virtual void messagePreviewCellClicked(MessagePreviewTableCellView *cell) = 0;
};

} // namespace orvanta
