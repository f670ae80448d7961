/*
 * Builds a contact's tile and fills it from a SuggestedContact. The accessors call view() first,
 * because loadView() is what creates the widgets they return. configure() sets the photo, the text
 * and the resting colour, and prepareForReuse() drops the photo's URL before the tile serves
 * another index.
 */
#include "controls/ContactCollectionViewItem.h"

#include "controls/ColorPalette.h"
#include "controls/DesignableView.h"
#include "controls/ImageView.h"

#include "Contacts/SuggestedContact.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvanta {

ContactCollectionViewItem::ContactCollectionViewItem()
    : m_backgroundColor(ColorPalette::white())
{
}

ContactCollectionViewItem::~ContactCollectionViewItem() = default;

QWidget *ContactCollectionViewItem::loadView()
{
    auto *tile = new DesignableView;
    tile->setFixedSize(tileWidth, tileHeight);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(8);
    m_avatar = new ImageView(tile);
    // The photo's 32 is the tile height of 44 less the margins of 6 above and below; a radius of
    // 16 makes it a circle.
    m_avatar->setFixedSize(photoSide, photoSide);
    m_avatar->setCornerRadius(photoSide / 2.0);
    row->addWidget(m_avatar);
    m_name = new QLabel(tile);
    // Otherwise QLabel would detect rich text by itself and render markup found in a contact's
    // name.
    m_name->setTextFormat(Qt::PlainText);
    row->addWidget(m_name, 1);
    return tile;
}

void ContactCollectionViewItem::viewDidLoad()
{
    DesignableView *tile = tileView();
    if (!tile)
        return;
    tile->setCornerRadius(3);
    tile->setBackgroundColor(m_backgroundColor);
    tile->onHover([this, tile](bool entered) {
        // The resting colour is read when the pointer leaves, so a selection changed during the
        // hover shows correctly then.
        tile->setBackgroundColor(entered ? ColorPalette::translucentMist() : m_backgroundColor);
    });
}

DesignableView *ContactCollectionViewItem::tileView()
{
    return qobject_cast<DesignableView *>(view());
}

ImageView *ContactCollectionViewItem::avatarImageView()
{
    view();
    return m_avatar;
}

QLabel *ContactCollectionViewItem::nameLabel()
{
    view();
    return m_name;
}

void ContactCollectionViewItem::setBackgroundColor(const QColor &color)
{
    // Stored first: tileView() may load the view, and viewDidLoad() paints from this field.
    m_backgroundColor = color;
    if (DesignableView *tile = tileView())
        tile->setBackgroundColor(color);
}

void ContactCollectionViewItem::configure(const SuggestedContact &contact, bool selected)
{
    ImageView *avatar = avatarImageView();
    if (avatar->imageUrl() != contact.photoUrl) {
        // Clears the previous contact's photo, so it does not stay beside the new name.
        avatar->setImage(QPixmap());
        avatar->setImageUrl(contact.photoUrl);
    }
    // With only one of the names set, such as a given name and no family name, the address stays.
    QString name = contact.email;
    if (!contact.givenName.isEmpty() && !contact.familyName.isEmpty())
        name = contact.givenName + QLatin1Char(' ') + contact.familyName;
    m_name->setText(name);
    setBackgroundColor(selected ? ColorPalette::mist() : ColorPalette::white());
}

void ContactCollectionViewItem::prepareForReuse()
{
    avatarImageView()->setImageUrl(std::nullopt);
}

} // namespace orvanta
