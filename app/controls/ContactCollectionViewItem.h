#pragma once

#include "controls/CollectionViewController.h"

#include <QColor>
#include <QPointer>

class QLabel;

namespace orvanta {

class DesignableView;
class ImageView;
struct SuggestedContact;

// A tile of one suggested contact: the photo and the name (or, without both
// names, the address) on a card with corners of 3 that rests white, or mist
// when selected, and shows translucent mist under the pointer.
class ContactCollectionViewItem : public CollectionViewItem {
public:
    static inline const QString identifier = QStringLiteral("ContactCollectionViewItem");
    static constexpr int tileWidth = 200;
    static constexpr int tileHeight = 44;
    static constexpr int photoSide = 32;

    ContactCollectionViewItem();
    ~ContactCollectionViewItem() override;

    QColor backgroundColor() const { return m_backgroundColor; }
    // Also paints the tile.
    void setBackgroundColor(const QColor &color);

    ImageView *avatarImageView();
    QLabel *nameLabel();
    DesignableView *tileView();

    void configure(const SuggestedContact &contact, bool selected);
    void prepareForReuse() override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    QColor m_backgroundColor;
    QPointer<ImageView> m_avatar;
    QPointer<QLabel> m_name;
};

} // namespace orvanta
