/*
 * Drives image views against a local service and checks what they show, how many requests that
 * took and what the disk cache did. An address set on a view goes to the one shared loader, which
 * answers from memory, from disk or from the service, and the view keeps its placeholder or old
 * picture until a usable one arrives. Since the loader outlives each test, its memory is cleared
 * wherever a request or a disk read has to be seen. Tests that expect no change first wait until
 * no load is in flight. Others check painting and the decoder's size limits directly.
 */
#include "controls/ImageView.h"
#include "controls/ImageLoader.h"
#include "support/LogCapture.h"
#include "support/ServiceDouble.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QNetworkDiskCache>
#include <QStandardPaths>
#include <QtEndian>

#include <atomic>

namespace orvanta::test {
namespace {

// Encodes a picture of one colour in memory, so a single pixel is enough to recognise it later.
QByteArray png(QColor colour, QSize size = QSize(8, 8))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The checksum that PNG chunks carry, worked out bit by bit. The register starts with all bits set
// and is inverted at the end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        // Each byte goes into the low end and is shifted out to the right. The mask in the loop is
        // all ones when the lowest bit is set and zero otherwise, so the polynomial is mixed in
        // only then.
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A small PNG whose header claims a picture of side × side pixels.
QByteArray claimedPng(quint32 side)
{
    QByteArray bytes = png(Qt::red);
    // Signature (8), length (4), "IHDR" (4), then width and height.
    qToBigEndian(side, bytes.data() + 16);
    qToBigEndian(side, bytes.data() + 20);
    // The checksum covers the chunk's type and its 13 bytes of data, 17 bytes from offset 12, and
    // sits right behind them at 29. It has to be computed after both sizes are written; with a
    // wrong one the picture could be refused as damaged instead of as too large.
    qToBigEndian(crc32(bytes.mid(12, 17)), bytes.data() + 29);
    return bytes;
}

// A view without a picture gives an invalid colour, which equals none of the expected ones, so a
// wait on this simply goes on.
QColor shown(const ImageView &view)
{
    return view.image().isNull() ? QColor() : view.image().toImage().pixelColor(0, 0);
}

class ImageViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loader is shared by the whole process, so a picture from an earlier test could
        // otherwise be served from memory.
        ImageLoader::shared().clearMemoryCache();
        view.resize(40, 40);
        placeholder.fill(Qt::gray);
    }
    QString address(const char *path) const { return service.url(QLatin1String(path)).toString(); }
    // Waits for the loader to have nothing in flight. Without this, a check that the picture
    // stayed the same could pass just before a late answer changes it.
    bool settled() const
    {
        return waitFor([] { return ImageLoader::shared().loadsInFlight() == 0; });
    }

    // Members are destroyed in reverse order, so the view goes before the service it loads from.
    ServiceDouble service;
    ImageView view;
    QPixmap placeholder { 4, 4 };
};

TEST_F(ImageViewTest, TheSameAddressTwiceLoadsOnce)
{
    service.expect("GET", "/img/ada.png").reply(HttpReply::raw(200, png(Qt::blue), "image/png"));
    view.setImageUrl(address("/img/ada.png"));
    // Set again before any waiting, so the second call meets a load that has not shown its picture
    // yet.
    view.setImageUrl(address("/img/ada.png"));
    ASSERT_TRUE(waitFor([&] { return shown(view) == QColor(Qt::blue); }));
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests.front().header("Accept"), QByteArrayLiteral("image/*"));

    // Forgetting the address keeps the picture.
    view.setImageUrl(std::nullopt);
    EXPECT_EQ(shown(view), QColor(Qt::blue));
}

TEST_F(ImageViewTest, OfTwoQuickAddressesOnlyTheSecondShows)
{
    auto first = service.expect("GET", "/img/first.png");
    // The answer is held back until release(), which makes the first address reliably the slower
    // one.
    first.reply(HttpReply::raw(200, png(Qt::red), "image/png")).held();
    service.expect("GET", "/img/second.png").reply(HttpReply::raw(200, png(Qt::green), "image/png"));
    view.setImageUrl(address("/img/first.png"));
    // The first request has to reach the service before the address changes, or there would be no
    // load to give up.
    ASSERT_TRUE(service.waitForRequests(1));
    view.setImageUrl(address("/img/second.png"));
    ASSERT_TRUE(waitFor([&] { return shown(view) == QColor(Qt::green); }));
    first.release();
    ASSERT_TRUE(waitFor([&] { return service.abandonedCount() == 1; }));
    // Only when everything has ended can a late red picture be ruled out.
    ASSERT_TRUE(settled());
    EXPECT_EQ(shown(view), QColor(Qt::green));
}

TEST_F(ImageViewTest, ClearingShowsThePlaceholderAndForgetsTheAddress)
{
    // Two requests are expected: the first load, and the one after the view and the memory cache
    // have both forgotten the picture.
    service.expect("GET", "/img/ada.png").times(2).reply(HttpReply::raw(200, png(Qt::blue), "image/png"));
    view.setImageUrl(address("/img/ada.png"));
    ASSERT_TRUE(waitFor([&] { return shown(view) == QColor(Qt::blue); }));
    view.setPlaceholderImage(placeholder);
    // A null picture clears the view: the placeholder takes its place and the address is dropped.
    // If the address stayed, setting the same one again below would load nothing.
    view.setImage(QPixmap());
    EXPECT_EQ(shown(view), QColor(Qt::gray));
    EXPECT_EQ(view.imageUrl(), std::nullopt);
    ImageLoader::shared().clearMemoryCache();
    view.setImageUrl(address("/img/ada.png"));
    ASSERT_TRUE(waitFor([&] { return shown(view) == QColor(Qt::blue); }));

    // Without a placeholder there is nothing to fall back on and the picture stays null.
    ImageView plain;
    plain.setImage(QPixmap());
    EXPECT_TRUE(plain.image().isNull());
    EXPECT_EQ(plain.imageUrl(), std::nullopt);
}

TEST_F(ImageViewTest, BadAnswersLeaveThePlaceholderOrThePicture)
{
    const QByteArray good = png(Qt::blue);
    // In order: an error status, a text that is no picture, a PNG cut in half, an answer
    // announcing 50 MB that breaks off early, and a small file claiming 20000 × 20000 pixels,
    // which is 400 million.
    service.allow("GET", "/img/missing.png").reply(HttpReply::raw(404, "no", "text/plain"));
    service.allow("GET", "/img/text.png").reply(HttpReply::raw(200, "<html>hello</html>", "text/html"));
    service.allow("GET", "/img/truncated.png").reply(HttpReply::raw(200, good.left(good.size() / 2), "image/png"));
    service.allow("GET", "/img/huge.png").reply(HttpReply::headersThenDrop(200, 50 * 1024 * 1024, good));
    service.allow("GET", "/img/vast.png").reply(HttpReply::raw(200, claimedPng(20000), "image/png"));
    // None of the answers may replace the placeholder, so each round of the loop starts from the
    // same state.
    view.setPlaceholderImage(placeholder);
    for (const char *path :
        { "/img/missing.png", "/img/text.png", "/img/truncated.png", "/img/huge.png", "/img/vast.png" }) {
        SCOPED_TRACE(path);
        view.setImageUrl(address(path));
        ASSERT_TRUE(settled());
        EXPECT_EQ(shown(view), QColor(Qt::gray));
    }
    // Other schemes and texts that are no address load nothing.
    const int before = service.requestCount();
    // These texts go to the view as they stand, not through the fixture's address(), and the
    // service must not see a single request for them.
    for (const char *address :
        { "file:///etc/hostname", "data:image/png;base64,AAAA", "ftp://127.0.0.1/a.png", "", "http://" })
        view.setImageUrl(QString::fromLatin1(address));
    ASSERT_TRUE(settled());
    EXPECT_EQ(service.requestCount(), before);
    EXPECT_EQ(shown(view), QColor(Qt::gray));
}

// A fresh answer in the disk cache is shown again without a request, as the
// picture it was (opaque or not); a stale one is asked for again.
TEST_F(ImageViewTest, FreshCachedAnswersShowWithoutARequest)
{
    service.expect("GET", "/img/fresh.png")
        .reply(HttpReply::raw(200, png(Qt::blue), "image/png").withHeader("Cache-Control", "max-age=3600"));
    service.expect("GET", "/img/clear.png")
        .reply(
            HttpReply::raw(200, png(QColor(255, 0, 0, 128)), "image/png").withHeader("Cache-Control", "max-age=3600"));
    service.expect("GET", "/img/stale.png")
        .times(2)
        .reply(HttpReply::raw(200, png(Qt::green), "image/png").withHeader("Expires", "Thu, 01 Jan 1970 00:00:00 GMT"));
    // The number of requests is the total after two rounds: one where the stored answer is still
    // fresh, two where it had expired on arrival.
    const struct {
        const char *path;
        QColor colour;
        int requests;
    } cases[] = {
        { "/img/fresh.png", QColor(Qt::blue), 1 },
        { "/img/clear.png", QColor(255, 0, 0, 128), 1 },
        { "/img/stale.png", QColor(Qt::green), 2 },
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.path);
        for (int round = 0; round < 2; ++round) {
            // With the memory cleared and a new view in each round, the second round can avoid a
            // request only through the disk cache.
            ImageLoader::shared().clearMemoryCache();
            ImageView fresh;
            fresh.setImageUrl(address(each.path));
            ASSERT_TRUE(waitFor([&] { return !fresh.image().isNull(); }));
            EXPECT_EQ(shown(fresh), each.colour);
            // The half-transparent red must come back from disk with its alpha channel, and the
            // opaque pictures without one.
            EXPECT_EQ(fresh.image().hasAlphaChannel(), each.colour.alpha() != 255);
            ASSERT_TRUE(settled());
        }
        int asked = 0;
        // The service lists the requests of all cases together, so only those for this path are
        // counted.
        for (const auto &request : service.requests())
            asked += request.path.endsWith(QLatin1String(each.path)) ? 1 : 0;
        EXPECT_EQ(asked, each.requests);
    }
}

// The disk cache's file of an address, found as the cache itself names it.
QString cachedEntryOf(const QUrl &url)
{
    // Has to be the folder the loader stores its pictures in, or no entry is found.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/images";
    QNetworkDiskCache reader;
    reader.setCacheDirectory(folder);
    QDirIterator entries(folder, { "*.d" }, QDir::Files, QDirIterator::Subdirectories);
    // File names do not show the address, so the stored header of each entry is read until one
    // matches. The result is empty when none does.
    while (entries.hasNext()) {
        const QString path = entries.next();
        if (reader.fileMetaData(path).url() == url)
            return path;
    }
    return {};
}

// A file that cannot be opened gives empty bytes, so a link target that vanished would differ from
// the bytes noted before.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A link planted at a cached entry, or at the cache's folder holding it, is
// never read: the picture is loaded again and the link's target left alone.
TEST_F(ImageViewTest, ACachedPictureIsNeverReadThroughALink)
{
    const QString outside = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/outside-cache";
    for (const bool atFolder : { false, true }) {
        SCOPED_TRACE(atFolder ? "a link at the entry's folder" : "a link at the entry");
        const QString path = atFolder ? "/img/linked-folder.png" : "/img/linked-file.png";
        // Blue at first, red once asked again.
        auto asked = std::make_shared<std::atomic<int>>(0);
        // The handler belongs to the fixture's service and can outlive this pass of the loop, so
        // it shares ownership of the counter. fetch_add returns the old value: 0 for the first
        // request, which gets blue, and 1 for the second, which gets red.
        service.allow("GET", path).handle([asked](const HttpRequest &) {
            const QColor colour = asked->fetch_add(1) == 0 ? QColor(Qt::blue) : QColor(Qt::red);
            return HttpReply::raw(200, png(colour), "image/png").withHeader("Cache-Control", "max-age=3600");
        });
        const QUrl url(address(path.toLatin1().constData()));
        {
            // This load fills the disk cache, and the view is gone before the entry is replaced.
            ImageView first;
            first.setImageUrl(url.toString());
            ASSERT_TRUE(waitFor([&] { return !first.image().isNull(); }));
            ASSERT_TRUE(settled());
        }
        const QString entry = cachedEntryOf(url);
        ASSERT_FALSE(entry.isEmpty());
        // The link leads to a whole, fresh entry of that address: followed, it
        // would show blue without a request.
        const QString planted = outside + (atFolder ? "/folder" : "/file");
        ASSERT_TRUE(QDir().mkpath(planted));
        const QString target = planted + "/" + QFileInfo(entry).fileName();
        // The copy has to be taken while the entry still exists, as the entry or its folder is
        // removed below.
        ASSERT_TRUE(QFile::copy(entry, target));
        const QByteArray targetBytes = bytesOf(target);
        // The path that turns into a link: the folder holding the entry, or the entry itself.
        const QString linked = atFolder ? QFileInfo(entry).absolutePath() : entry;
        if (atFolder) {
            ASSERT_TRUE(QDir(linked).removeRecursively());
            ASSERT_TRUE(QFile::link(planted, linked));
        } else {
            ASSERT_TRUE(QFile::remove(entry));
            ASSERT_TRUE(QFile::link(target, entry));
        }
        // Set up before the load, so that the line naming the linked path is caught when it is
        // logged.
        ExpectLog refused(QStringLiteral("orvanta.system"), linked);

        // With the picture still in memory the disk would not be consulted at all.
        ImageLoader::shared().clearMemoryCache();
        ImageView again;
        again.setImageUrl(url.toString());
        ASSERT_TRUE(waitFor([&] { return !again.image().isNull(); }));
        ASSERT_TRUE(settled());

        // Red and a count of two show that the service was asked again. The target's bytes and the
        // listing of its folder show that nothing was written through the link, and the last check
        // that the link itself is gone.
        EXPECT_EQ(shown(again), QColor(Qt::red));
        EXPECT_EQ(asked->load(), 2);
        EXPECT_EQ(bytesOf(target), targetBytes);
        EXPECT_EQ(QDir(planted).entryList(QDir::Files), QStringList { QFileInfo(target).fileName() });
        EXPECT_FALSE(QFileInfo(linked).isSymLink());
    }
}

// The picture is scaled and rounded once for painting: a new picture, size or
// radius must show at once.
TEST_F(ImageViewTest, PaintsTheCurrentPictureAtTheCurrentSizeAndCorners)
{
    const auto solid = [](QColor colour) {
        QPixmap picture(8, 8);
        picture.fill(colour);
        return picture;
    };
    // Each call paints the view anew, so a scaled copy kept from an earlier picture, size or
    // radius would show here.
    const auto at = [&](QPoint point) { return view.grab().toImage().pixelColor(point); };
    view.setImage(solid(Qt::red));
    EXPECT_EQ(at(QPoint(20, 20)), QColor(Qt::red));
    EXPECT_EQ(at(QPoint(0, 0)), QColor(Qt::red));
    view.setImage(solid(Qt::blue));
    EXPECT_EQ(at(QPoint(20, 20)), QColor(Qt::blue));
    view.resize(60, 30);
    // This point lies outside the former 40 × 40, so only a picture scaled to the new size reaches
    // it.
    EXPECT_EQ(at(QPoint(58, 28)), QColor(Qt::blue));
    view.setCornerRadius(15);
    // A radius of 15 on a height of 30 rounds the ends fully: the corner pixel falls outside the
    // shape and the centre stays inside.
    EXPECT_NE(at(QPoint(0, 0)), QColor(Qt::blue));
    EXPECT_EQ(at(QPoint(30, 15)), QColor(Qt::blue));
    view.setCornerRadius(0);
    EXPECT_EQ(at(QPoint(0, 0)), QColor(Qt::blue));

    // Views of one picture share its scaled copies, each still at its own
    // size and corners.
    const QPixmap shared = solid(Qt::green);
    ImageView square;
    ImageView round;
    ImageView small;
    for (ImageView *other : { &square, &round, &small }) {
        other->resize(60, 30);
        other->setImage(shared);
    }
    round.setCornerRadius(15);
    // The picture was set at 60 × 30, so the view must move on to a copy of its new size without
    // being given the picture again.
    small.resize(10, 10);
    EXPECT_EQ(square.grab().toImage().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_NE(round.grab().toImage().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(round.grab().toImage().pixelColor(30, 15), QColor(Qt::green));
    const QImage smallShown = small.grab().toImage();
    EXPECT_EQ(smallShown.size(), QSize(10, 10) * small.devicePixelRatioF());
    EXPECT_EQ(smallShown.pixelColor(9, 9), QColor(Qt::green));
}

TEST(ImageLoaderTest, LargePicturesAreScaledAndHugeOnesRefused)
{
    // The longer side is brought down to 1024 and the shape is kept: 3000 × 1500 becomes 1024 ×
    // 512.
    const QImage scaled = ImageLoader::decode(png(Qt::red, QSize(3000, 1500)));
    EXPECT_EQ(scaled.size(), QSize(1024, 512));
    EXPECT_TRUE(ImageLoader::decode(claimedPng(20000)).isNull());
    EXPECT_TRUE(ImageLoader::decode(QByteArray()).isNull());
}

} // namespace
} // namespace orvanta::test
