// Writing a downloaded file: folders made on demand, nothing overwritten, and
// names that would lead elsewhere refused.
#include "Mail/MessageStore.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Gives empty bytes when the file cannot be opened, so a missing file and an empty one look alike;
// the comparisons below therefore use texts that are not empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SaveAttachment : public ::testing::Test {
protected:
    // Two levels that do not exist yet, so a save has to make the whole path. The refusal test
    // ends by checking that this folder is absent, so it relies on starting without one.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/saved/deep";
    MessageStore &store = MessageStore::instance();
};

TEST_F(SaveAttachment, CreatesTheFolderAndNeverOverwrites)
{
    const std::optional<QUrl> first
        = store.saveAttachment("one", QUrl::fromLocalFile(folder + "/photo.png"), "photo.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->toLocalFile(), folder + "/photo.png");

    const std::optional<QUrl> second
        = store.saveAttachment("two", QUrl::fromLocalFile(folder + "/photo.png"), "photo.png");
    const std::optional<QUrl> third
        = store.saveAttachment("three", QUrl::fromLocalFile(folder + "/photo.png"), "photo.png");
    ASSERT_TRUE(second && third);
    // The number goes before the extension and counts up past the names already taken: photo.png,
    // then photo-1.png, then photo-2.png.
    EXPECT_EQ(second->toLocalFile(), folder + "/photo-1.png");
    EXPECT_EQ(third->toLocalFile(), folder + "/photo-2.png");
    EXPECT_EQ(contents(folder + "/photo.png"), "one");
    EXPECT_EQ(contents(folder + "/photo-1.png"), "two");

    // A link in the way is not written through.
    ASSERT_TRUE(QFile::link(folder + "/../target", folder + "/img"));
    // The link's target does not exist, and QFile::exists() follows links, so it would report this
    // name as free. Writing to it would then create the target outside the folder. The save has to
    // see the link itself and move on to img-1.
    const std::optional<QUrl> beside = store.saveAttachment("four", QUrl::fromLocalFile(folder + "/img"), "img");
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->toLocalFile(), folder + "/img-1");
    EXPECT_FALSE(QFile::exists(folder + "/../target"));
}

TEST_F(SaveAttachment, RefusesNamesThatLeadElsewhere)
{
    // The URL is the same harmless one for each of these names, so the refusal comes from the name
    // argument alone.
    for (const char *name : { "", ".", "..", "../escape", "a/b" }) {
        SCOPED_TRACE(name);
        ExpectLog refused("orvanta.system", "refused the file name");
        EXPECT_FALSE(store.saveAttachment("x", QUrl::fromLocalFile(folder + "/taken"), name));
    }
    ExpectLog refused("orvanta.system", "refused the file name");
    // Here the name is fine and the URL is not a local file, which is refused with the same log
    // message.
    EXPECT_FALSE(store.saveAttachment("x", QUrl("https://example.com/file"), "file"));
    // No refused save may get as far as making the folder, so the names and the URL have to be
    // checked before anything touches the disk.
    EXPECT_FALSE(QDir(folder).exists());
}

} // namespace
