#pragma once

namespace orvanta {

class AttachmentCollectionViewItem;
class Button;

// The owner of an attachment strip (the message cell, the composer, the
// template editor): what a tile's action button means is its decision.
class AttachmentCollectionViewItemDelegate {
public:
    virtual ~AttachmentCollectionViewItemDelegate() = default;
    // The tile's action button was pressed: open or download a read-only
    // tile's file, remove an editable tile's.
    virtual void attachmentCollectionViewItemButtonPressed(AttachmentCollectionViewItem *item, Button *button) = 0;
    // Read once, when a tile is configured.
    virtual bool attachmentCollectionViewItemIsEditable() const = 0;
};

} // namespace orvanta
