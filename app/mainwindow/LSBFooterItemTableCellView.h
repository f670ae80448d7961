#pragma once

#include "kit/KitTableView.h"
#include "state/LSBFooterItem.h"

namespace orvanta {

class Button;
class DesignableView;
class ImageView;
class UserStore;

// What the footer's item cells are configured with. A press does not go
// through it but through the state bus (see LSBFooterItemTableCellView).
class LSBFooterItemTableCellViewDelegate {
public:
    virtual ~LSBFooterItemTableCellViewDelegate() = default;
    virtual void footerItemSelected(LSBFooterItem item) = 0;
};

// One item of the left sidebar's footer: the item's icon (or, for Options,
// the signed-in user's picture in a circle) over a full-cell button. Mail,
// apps and Contacts announce themselves on the state bus when pressed
// (lsbFooterItemSelected), Options opens the footer menu through the opener
// the shell installed (LSBFooterViewController::openMenu). The background
// turns translucent slate while the pointer is over the cell; every
// configuration sets it clear again and resets the picture, which drops a
// picture still loading. Main thread only.
class LSBFooterItemTableCellView : public KitCellView {
public:
    explicit LSBFooterItemTableCellView(UserStore &userStore, QWidget *parent = nullptr);
    ~LSBFooterItemTableCellView() override;

    static constexpr int imageSide = 20;

    LSBFooterItem item() const { return m_item; }
    LSBFooterItemTableCellViewDelegate *delegate() const { return m_delegate; }
    DesignableView *view() const { return m_view; }
    Button *button() const { return m_button; }
    ImageView *imageView() const { return m_imageView; }

    // Shows the item; selected: it is the highlighted one (unused for Options).
    void configure(LSBFooterItem item, LSBFooterItemTableCellViewDelegate *delegate, bool selected);
    // The button's action.
    void buttonPressed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    UserStore &m_userStore;
    LSBFooterItem m_item = LSBFooterItem::mail;
    LSBFooterItemTableCellViewDelegate *m_delegate = nullptr;
    DesignableView *m_view = nullptr;
    Button *m_button = nullptr;
    ImageView *m_imageView = nullptr;
};

} // namespace orvanta
