#include "mainwindow/LSBFooterItemTableCellView.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ImageLoader.h"
#include "controls/ImageView.h"
#include "kit/NamedImage.h"
#include "mainwindow/LSBFooterViewController.h"
#include "state/StateStore.h"

#include "User/Session/UserStore.h"
#include "User/User.h"

namespace orvanta {

LSBFooterItemTableCellView::LSBFooterItemTableCellView(UserStore &userStore, QWidget *parent)
    : KitCellView(parent)
    , m_userStore(userStore)
{
    m_view = new DesignableView(this);
    m_view->setBackgroundColor(ColorPalette::clear());
    m_button = new Button(m_view);
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    QObject::connect(m_button, &QPushButton::clicked, this, [this] { buttonPressed(); });
    // Over the button, but a press on the picture still reaches the button.
    m_imageView = new ImageView(m_view);
    m_imageView->setFixedSize(imageSide, imageSide);
    m_imageView->setAttribute(Qt::WA_TransparentForMouseEvents);

    // What the interface file's waking did: the hover look.
    QPointer<DesignableView> view(m_view);
    m_view->onHover([view](bool inside) {
        if (view)
            view->setBackgroundColor(inside ? ColorPalette::translucentSlate() : ColorPalette::clear());
    });
}

LSBFooterItemTableCellView::~LSBFooterItemTableCellView() = default;

void LSBFooterItemTableCellView::resizeEvent(QResizeEvent *event)
{
    KitCellView::resizeEvent(event);
    m_view->setGeometry(rect());
    m_button->setGeometry(m_view->rect());
    m_imageView->move((width() - imageSide) / 2, (height() - imageSide) / 2);
}

void LSBFooterItemTableCellView::configure(
    LSBFooterItem item, LSBFooterItemTableCellViewDelegate *delegate, bool selected)
{
    m_item = item;
    m_delegate = delegate;
    m_view->setBackgroundColor(ColorPalette::clear());

    // The picture from scratch: an answer still coming for an earlier
    // address is no longer wanted by this view and is dropped.
    m_imageView->setImage(QPixmap());
    m_imageView->setCornerRadius(0);
    m_imageView->setImageUrl(std::nullopt);
    m_imageView->setPlaceholderImage(QPixmap());
    ImageLoader::shared().cancel(m_imageView);

    switch (item) {
    case LSBFooterItem::mail:
        m_imageView->setImage(
            kit::namedImage(selected ? QStringLiteral("InboxIcon") : QStringLiteral("InboxIcon-Unselected")));
        m_button->setHoverTip(QStringLiteral("Mail"));
        break;
    case LSBFooterItem::apps:
        m_imageView->setImage(
            kit::namedImage(selected ? QStringLiteral("Vuradadu-Icon-Selected") : QStringLiteral("Vuradadu-Icon")));
        m_button->setHoverTip(QStringLiteral("Vuradadu"));
        break;
    case LSBFooterItem::contacts:
        m_imageView->setImage(
            kit::namedImage(selected ? QStringLiteral("contactsWhite16") : QStringLiteral("contacts16Silver")));
        // Set here too: a reused cell would otherwise keep another item's tip.
        m_button->setHoverTip(QStringLiteral("Contacts"));
        break;
    case LSBFooterItem::options: {
        const std::shared_ptr<User> user = m_userStore.currentUser();
        m_imageView->setImageUrl(user ? user->photoUrl() : std::nullopt);
        m_imageView->setIsCircle(true);
        m_button->setHoverTip(QStringLiteral("Options"));
        break;
    }
    }
}

void LSBFooterItemTableCellView::buttonPressed()
{
    if (m_item == LSBFooterItem::options) {
        LSBFooterViewController::openMenu(m_imageView, m_view->window());
        return;
    }
    // The highlight moves when the footer hears this on the bus.
    StateStore::sharedInstance().emit(StateStoreAction::LsbFooterItemSelected { m_item });
}

} // namespace orvanta
