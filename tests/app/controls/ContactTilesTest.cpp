// The contact tile and the grid base that makes and reuses it: the name a
// tile shows, when its photo is fetched, and its colours under the pointer.
#include "controls/CollectionViewController.h"
#include "controls/CollectionViewFlowLayout.h"
#include "controls/ColorPalette.h"
#include "controls/ContactCollectionViewItem.h"
#include "controls/DesignableView.h"
#include "controls/ImageLoader.h"
#include "controls/ImageView.h"

#include "Contacts/SuggestedContact.h"

#include "support/ServiceDouble.h"
#include "support/Wait.h"
#include "support/widgets/Screenshot.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>

namespace orvanta::test {
namespace {

// Leaving out the photo gives a contact with no photo address, so configuring a tile with it needs
// no image service.
SuggestedContact suggested(
    const QString &given, const QString &family, const QString &email, std::optional<QString> photo = std::nullopt)
{
    SuggestedContact contact;
    contact.givenName = given;
    contact.familyName = family;
    contact.email = email;
    contact.photoUrl = std::move(photo);
    return contact;
}

// Encodes an 8 by 8 image of one colour in memory. PNG is lossless, so a pixel of the loaded
// picture can be compared exactly with the colour passed in.
QByteArray png(QColor colour)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A grid of tiles over a list of contacts, the first one selected.
class TileGrid : public CollectionViewController {
public:
    TileGrid()
    {
        // makeItem() in itemAt() asks for this identifier, so the factory is registered in the
        // constructor, before any reload can need a tile.
        registerItem(
            ContactCollectionViewItem::identifier, [] { return std::make_unique<ContactCollectionViewItem>(); });
    }
    int numberOfItems() const override { return int(contacts.size()); }
    CollectionViewItem *itemAt(int index) override
    {
        // The unchecked cast relies on the identifier being registered for
        // ContactCollectionViewItem and nothing else.
        auto *tile = static_cast<ContactCollectionViewItem *>(makeItem(ContactCollectionViewItem::identifier));
        tile->configure(contacts[size_t(index)], index == 0);
        return tile;
    }
    ContactCollectionViewItem *tile(int index) const
    {
        return static_cast<ContactCollectionViewItem *>(visibleItem(index));
    }
    // Changing the list does not touch the grid by itself; the tests call reloadData() after each
    // change.
    std::vector<SuggestedContact> contacts;
};

} // namespace

TEST(ContactTilesTest, TheNameIsBothNamesOrElseTheAddress)
{
    struct Case {
        const char *given;
        const char *family;
        const char *shown;
    };
    const Case cases[] = {
        { "Ann", "Lee", "Ann Lee" },
        { "Ann", "", "ann@lee.example" },
        { "", "Lee", "ann@lee.example" },
        { "", "", "ann@lee.example" },
    };
    // One tile goes through all the cases, so a name left from the case before would show. Both
    // names are needed: Ann without a family name falls back to the address.
    ContactCollectionViewItem tile;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        tile.configure(suggested(c.given, c.family, "ann@lee.example"), false);
        EXPECT_EQ(tile.nameLabel()->text(), QString::fromUtf8(c.shown));
    }
}

TEST(ContactTilesTest, APhotoLoadsOnceForTheSameAddressAndAgainAfterReuse)
{
    // The loader is shared by the whole process. A picture left in its cache would keep the first
    // request from reaching the service.
    ImageLoader::shared().clearMemoryCache();
    ServiceDouble service;
    // Two requests are expected in all: one for the first load and one after reuse. verify() at
    // the end checks the count.
    service.expect("GET", "/img/ann.png").times(2).reply(HttpReply::raw(200, png(Qt::blue), "image/png"));
    const QString photo = service.url("/img/ann.png").toString();
    const auto shown = [](ContactCollectionViewItem &tile) {
        const QPixmap &image = tile.avatarImageView()->image();
        // With no picture yet this gives an invalid colour, which never equals blue, so the waits
        // below cannot pass too early.
        return image.isNull() ? QColor() : image.toImage().pixelColor(0, 0);
    };

    ContactCollectionViewItem tile;
    tile.configure(suggested("Ann", "Lee", "ann@lee.example", photo), false);
    ASSERT_TRUE(waitFor([&] { return shown(tile) == QColor(Qt::blue); }));
    tile.configure(suggested("Ann", "Lee", "ann@lee.example", photo), true);
    EXPECT_EQ(shown(tile), QColor(Qt::blue)) << "the same address keeps the picture";
    // Waits until nothing is loading, so that a needless second request would already be in the
    // count.
    ASSERT_TRUE(waitFor([] { return ImageLoader::shared().loadsInFlight() == 0; }));
    EXPECT_EQ(service.requestCount(), 1);

    // Reuse makes the tile load the same address again, and the emptied cache makes that load
    // reach the service, where it can be counted.
    ImageLoader::shared().clearMemoryCache();
    tile.prepareForReuse();
    tile.configure(suggested("Ann", "Lee", "ann@lee.example", photo), false);
    // No events have run since configure(), so the new picture cannot have been put in place yet
    // and the view shows the cleared state.
    EXPECT_TRUE(tile.avatarImageView()->image().isNull()) << "the old picture is cleared for the load";
    ASSERT_TRUE(service.waitForRequests(2));
    ASSERT_TRUE(waitFor([&] { return shown(tile) == QColor(Qt::blue); }));
    EXPECT_TRUE(service.verify());
}

TEST(ContactTilesTest, HoverTintsTheTileAndLeavingRestoresItsColour)
{
    QWidget window;
    window.resize(300, 100);
    // Declared after the window and therefore destroyed before it, while the parent of its view
    // still exists.
    ContactCollectionViewItem tile;
    tile.view()->setParent(&window);
    window.show();
    DesignableView *card = tile.tileView();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->cornerRadius(), 3);
    EXPECT_EQ(card->size(), QSize(200, 44));
    EXPECT_EQ(card->backgroundColor(), ColorPalette::white()) << "a tile rests white";

    // A selected tile rests on mist, so leaving has to bring back mist and not the white it
    // started with.
    tile.configure(suggested("Ann", "Lee", "ann@lee.example"), true);
    EXPECT_EQ(card->backgroundColor(), ColorPalette::mist());
    enter(card);
    EXPECT_EQ(card->backgroundColor(), ColorPalette::translucentMist());
    leave(card);
    EXPECT_EQ(card->backgroundColor(), ColorPalette::mist());

    enter(card);
    // The pointer entered while the tile rested on mist. Configuring it as not selected replaces
    // the colour that leaving restores, so the old mist must not return.
    tile.configure(suggested("Ann", "Lee", "ann@lee.example"), false);
    EXPECT_EQ(card->backgroundColor(), ColorPalette::white()) << "configuring under the pointer shows white at once";
    leave(card);
    EXPECT_EQ(card->backgroundColor(), ColorPalette::white());
    enter(card);
    EXPECT_EQ(card->backgroundColor(), ColorPalette::translucentMist()) << "the tint comes back on the next entry";
    leave(card);
}

TEST(ContactTilesTest, TheGridPacksTilesFromTheLeftAndReusesThem)
{
    TileGrid grid;
    grid.contacts = { suggested("Ann", "Lee", "ann@lee.example"), suggested("", "", "bo@porthaven.example"),
        suggested("Kira", "Novak", "kira@novak.example") };
    QWidget *root = grid.view();
    // Two tiles with their gap take 200 + 5 + 200 = 405 of the 420. A third would need 610, so it
    // wraps to y 44 + 2 = 46.
    root->resize(420, 120);
    root->show();
    grid.reloadData();
    ASSERT_EQ(grid.visibleItemCount(), 3);
    CollectionViewFlowLayout *layout = grid.flowLayout();
    EXPECT_EQ(layout->minimumInteritemSpacing(), 5);
    EXPECT_EQ(layout->minimumLineSpacing(), 2);
    EXPECT_EQ(layout->sectionInset(), QMargins());
    // Waits for layout, since the third tile is below the first row only when the tiles have been
    // placed.
    ASSERT_TRUE(waitFor([&] { return grid.tile(2)->view()->y() > 0; }));
    EXPECT_EQ(grid.tile(0)->view()->geometry(), QRect(0, 0, 200, 44));
    EXPECT_EQ(grid.tile(1)->view()->geometry(), QRect(205, 0, 200, 44));
    EXPECT_EQ(grid.tile(2)->view()->geometry(), QRect(0, 46, 200, 44)) << "the third wraps 2 below";
    EXPECT_EQ(grid.tile(0)->tileView()->backgroundColor(), ColorPalette::mist());
    EXPECT_EQ(grid.tile(1)->nameLabel()->text(), "bo@porthaven.example");
    saveScreenshot(root, "contact-tiles");

    // Kept only to compare addresses after the reload, which shows whether the same object serves
    // the new content.
    const ContactCollectionViewItem *first = grid.tile(0);
    grid.contacts = { suggested("Dana", "Reyes", "dana@reyes.example") };
    grid.reloadData();
    ASSERT_EQ(grid.visibleItemCount(), 1);
    EXPECT_EQ(grid.tile(0), first) << "a tile is reused, not made again";
    EXPECT_EQ(grid.tile(0)->nameLabel()->text(), "Dana Reyes");
    int shownTiles = 0;
    // Tiles that are no longer needed may remain as children of the collection view, so only the
    // visible ones are counted. Direct children are enough, as each tile's view sits right under
    // it.
    for (QWidget *child : grid.collectionView()->findChildren<DesignableView *>(Qt::FindDirectChildrenOnly))
        shownTiles += child->isVisible() ? 1 : 0;
    EXPECT_EQ(shownTiles, 1) << "tiles not reused for this content are hidden";
}

} // namespace orvanta::test
