// The kit's pieces for files from mail: type icons, the opener that never
// starts a program, the modifiers of a click and the shared preview panel.
#include "kit/ClickModifiers.h"
#include "kit/FileTypeIcon.h"
#include "kit/OpenLocalFile.h"
#include "kit/PreviewPanel.h"

#include "support/LogCapture.h"
#include "support/TestCoreConfiguration.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

namespace orvanta::test {
namespace {

// Returns the path once the bytes are on disk, as the QFile closes when it goes out of scope.
// Opening for writing empties a file that is there already, so a name can be used again. The
// folder must exist: filePath() joins the two names and creates nothing.
QString writeFile(const QDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG whose header claims a canvas of that size, with no pixels after it.
QByteArray pngHeaderOnly(quint32 width, quint32 height)
{
    // 33 bytes are the 8-byte PNG signature and the whole IHDR chunk: 4 for its length, 4 for its
    // name, 13 of data and 4 of checksum.
    QByteArray bytes = pngBytes(1, 1).left(33);
    // Width sits at offset 16 and height at offset 20, both with the high byte first. A width of
    // 9000 is 0x2328, so bytes 16 to 19 become 00 00 23 28.
    for (int i = 0; i < 4; ++i) {
        bytes[16 + i] = char(width >> (24 - 8 * i));
        bytes[20 + i] = char(height >> (24 - 8 * i));
    }
    return bytes;
}

QByteArray pdfBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The writer begins the document with one page and nothing here asks for another, which is the
    // page count of 1 that the preview test expects. The end() call below writes out the rest of
    // the document, so it must come before the bytes are returned.
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(QPointF(100, 100), QStringLiteral("One page"));
    painter.end();
    return bytes;
}

// The 64-bit ELF header of a program, for a file that is one whatever its name.
QByteArray elfBytes()
{
    // The literal is split after \x7f because E is a hex digit and would be read as part of the
    // escape. 64-bit, low byte first and format version 1 follow the four magic bytes.
    QByteArray bytes("\x7f"
                     "ELF\x02\x01\x01",
        7);
    // Pads the identification to 16 bytes, where the file type field begins.
    bytes.append(QByteArray(9, '\0'));
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end. The fields are low byte first: type 2, machine 0x3e, version 1.
    bytes.append(QByteArray("\x02\x00\x3e\x00\x01\x00\x00\x00", 8)); // an executable for x86-64
    // Fills the 64-byte header and goes on past it, for 224 bytes in all.
    bytes.append(QByteArray(200, '\0'));
    return bytes;
}

// A name without a dot counts whole, so README gives readme, while a dot at the end leaves an
// empty type. Folders before the name play no part.
TEST(FileTypeIconTest, TheTypeIsTheLastPieceLowerCasedAndEachIsLookedUpOnce)
{
    const struct {
        const char *name;
        const char *type;
    } cases[] = {
        { "Report.PDF", "pdf" },
        { "archive.tar.gz", "gz" },
        { "README", "readme" },
        { "trailing.", "" },
        { "../up/notes.Txt", "txt" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(kit::fileTypeOfName(QString::fromUtf8(c.name)), QString::fromLatin1(c.type)) << c.name;

    // The counter belongs to the whole process and other tests may have moved it, so the
    // difference is checked. The made-up type keeps an earlier lookup of a real one from hiding
    // the first one here.
    const int before = kit::fileTypeIconLookups();
    const QIcon first = kit::fileTypeIcon(QStringLiteral("zqxpdf"));
    EXPECT_FALSE(first.isNull()); // at worst the program's own file image
    const QIcon again = kit::fileTypeIcon(QStringLiteral("zqxpdf"));
    // Equal cache keys show that the second call gave back the same icon and not a new one that
    // looks alike.
    EXPECT_EQ(first.cacheKey(), again.cacheKey());
    EXPECT_EQ(kit::fileTypeIconLookups(), before + 1);
}

// Puts a recorder in place of the desktop's opener, so that no program starts during the tests and
// each URL handed over can be compared.
class OpenLocalFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        kit::setLocalFileOpener([this](const QUrl &url) {
            opened.push_back(url);
            return true;
        });
    }
    // The recorder holds a pointer to this fixture, so it has to go before the fixture does.
    void TearDown() override { kit::setLocalFileOpener({}); }

    QTemporaryDir folder;
    // Built from folder, so it must stay declared after it.
    QDir dir { folder.path() };
    std::vector<QUrl> opened;
};

TEST_F(OpenLocalFileTest, ShowsTheFolderOfAFileThatCouldRunByItsNameOrItsContents)
{
    // Either sign is enough. launcher.txt and report (1).pdf have harmless names but contents that
    // run; setup.exe and tool.jar have contents that are no program but names that say so.
    const struct {
        const char *name;
        QByteArray bytes;
        bool opensItself;
    } cases[] = {
        { "report.pdf", pdfBytes(), true },
        { "notes.txt", "plain words\n", true },
        { "photo.png", pngBytes(4, 4), true },
        { "launcher.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'rm -rf ~'\n", false },
        { "launcher.txt", "[Desktop Entry]\nType=Application\nExec=true\n", false },
        { "program", elfBytes(), false },
        { "report (1).pdf", elfBytes(), false },
        { "install.sh", "#!/bin/sh\necho hi\n", false },
        { "notes.md", "#!/bin/sh\necho hi\n", false },
        { "setup.exe", "MZ not really", false },
        { "setup.msi", "not really", false },
        { "tool.jar", "PK not really", false },
        { "start.jnlp", "<jnlp/>", false },
        { "app.AppImage", "not really", false },
        { "app.flatpakref", "[Flatpak Ref]\nName=x\n", false },
        { "libx.so", elfBytes(), false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The size check below counts the URLs of one case, so those of the case before must go.
        opened.clear();
        const QString path = writeFile(dir, QString::fromUtf8(c.name), c.bytes);
        EXPECT_EQ(kit::isLaunchableFile(path), !c.opensItself);
        EXPECT_TRUE(kit::openLocalFile(path));
        ASSERT_EQ(opened.size(), 1u);
        // Both outcomes return true and hand over exactly one URL. For report.pdf it is the file,
        // for install.sh the folder that holds it.
        EXPECT_EQ(opened[0], QUrl::fromLocalFile(c.opensItself ? path : folder.path()));
    }
}

TEST_F(OpenLocalFileTest, OpensOnlyARegularFileNeverALinkOrAFolder)
{
    // The target is plain text that would open by itself, so a refusal of link.txt can come from
    // the link alone.
    const QString target = writeFile(dir, "notes.txt", "words");
    ASSERT_TRUE(QFile::link(target, dir.filePath("link.txt")));
    ASSERT_TRUE(dir.mkdir("folder.pdf"));
    // Stands before the loop so that it sees the lines logged there. Each of the four paths, the
    // empty one included, has to log one.
    const ExpectLog refused("orvanta.system", "as it is no regular file");
    for (const QString &path :
        { dir.filePath("link.txt"), dir.filePath("folder.pdf"), dir.filePath("missing.pdf"), QString() }) {
        EXPECT_FALSE(kit::openLocalFile(path)) << path.toStdString();
    }
    // Unlike a file that could run, a refused path doesn't get its folder shown either.
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(refused.matched(), 4);
}

TEST(ClickModifiersTest, AModifiedClickIsReadFromTheKeyboardAndAMenuEntryCanStandInForIt)
{
    QPushButton button;
    button.resize(40, 20);
    showActive(&button);
    std::vector<KeyModifiers> seen;
    // The modifiers are read inside the clicked handler, while the click is still being delivered.
    QObject::connect(&button, &QPushButton::clicked, [&] { seen.push_back(kit::clickModifiers()); });
    click(&button, QPoint(-1, -1), Qt::LeftButton, Qt::AltModifier);
    click(&button, QPoint(-1, -1), Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
    // The plain click comes last to show that the modifiers of the click before don't linger.
    click(&button);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], KeyModifiers({ KeyModifier::alt }));
    // Qt's Control modifier is read as command.
    EXPECT_EQ(seen[1], KeyModifiers({ KeyModifier::alt, KeyModifier::command }));
    EXPECT_TRUE(seen[2].isEmpty());

    // Nested stand-ins put back the outer set, and the keyboard after them.
    kit::withClickModifiers({ KeyModifier::alt }, [&] {
        EXPECT_EQ(kit::clickModifiers(), KeyModifiers({ KeyModifier::alt }));
        // The inner set replaces the outer one and isn't added to it: command alone, without alt.
        kit::withClickModifiers({ KeyModifier::command },
            [&] { EXPECT_EQ(kit::clickModifiers(), KeyModifiers({ KeyModifier::command })); });
        EXPECT_EQ(kit::clickModifiers(), KeyModifiers({ KeyModifier::alt }));
    });
    EXPECT_TRUE(kit::clickModifiers().isEmpty());
}

// One file at a time, as a tile hands its file over.
class OneFile final : public kit::PreviewPanelDataSource, public kit::PreviewPanelController {
public:
    // An empty URL stands for having nothing to show, and the item count then drops to 0. Tests
    // change it between loads, and the panel learns of it when it loads again.
    QUrl item;
    std::vector<std::string> calls;
    int numberOfPreviewItems(kit::PreviewPanel *) override { return item.isEmpty() ? 0 : 1; }
    QUrl previewItemAt(kit::PreviewPanel *, int) override { return item; }
    bool acceptsPreviewPanelControl(kit::PreviewPanel *) override { return true; }
    // Begin and end must pair up: the panel keeps a plain pointer to this object as its data
    // source, and end takes it back before the object can go away.
    void beginPreviewPanelControl(kit::PreviewPanel *panel) override
    {
        calls.push_back("begin");
        panel->setDataSource(this);
    }
    void endPreviewPanelControl(kit::PreviewPanel *panel) override
    {
        calls.push_back("end");
        panel->setDataSource(nullptr);
    }
};

TEST(PreviewPanelTest, ShowsImagesPdfsAndTextAndAPlaceholderForEverythingElse)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    using Content = kit::PreviewPanel::Content;
    // One byte over the limit, the smallest text that is no longer shown as text.
    QByteArray bigText(kit::PreviewPanel::maximumTextBytes + 1, 'a');
    const QString target = writeFile(dir, "target.txt", "secret");
    QFile::link(target, dir.filePath("link.txt"));
    dir.mkdir("folder");
    // Content::file is for a regular file that is there but can't be drawn: a canvas too large, an
    // image cut off after 60 bytes, a document that doesn't parse, too much text or a type without
    // a view. Content::noPreview, further down, is for paths with no regular file.
    const struct {
        const char *name;
        QByteArray bytes;
        Content content;
    } cases[] = {
        { "photo.png", pngBytes(40, 30), Content::image },
        { "huge.png", pngHeaderOnly(9000, 10), Content::file },
        { "broken.png", pngBytes(40, 30).left(60), Content::file },
        { "report.pdf", pdfBytes(), Content::pdf },
        { "broken.pdf", "%PDF-1.4\nnot a document", Content::file },
        { "notes.txt", "first line\n<b>not bold</b>", Content::text },
        { "page.html", "<html><body><script>x()</script></body></html>", Content::text },
        { "big.txt", bigText, Content::file },
        { "archive.zip", "PK\x03\x04", Content::file },
    };
    OneFile source;
    // The panel is one object for the whole process and outlives each test, so a test has to close
    // it before its own controller goes out of scope.
    kit::PreviewPanel *panel = kit::PreviewPanel::shared();
    EXPECT_EQ(kit::PreviewPanel::shared(), panel);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        source.item = QUrl::fromLocalFile(writeFile(dir, QString::fromUtf8(c.name), c.bytes));
        // The same controller comes back for each case. That loads the new item without another
        // begin, as the check of the calls below shows.
        panel->makeKeyAndOrderFront(&source);
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->content(), c.content);
        EXPECT_EQ(panel->currentItem(), source.item);
    }
    // What shows for each kind.
    source.item = QUrl::fromLocalFile(dir.filePath("photo.png"));
    // The files written by the loop are still in the folder; only the item changes, and
    // reloadData() asks the source for it again.
    panel->reloadData();
    ASSERT_TRUE(panel->imageLabel());
    // The label holds the picture at its own size, not scaled to the panel.
    EXPECT_EQ(panel->imageLabel()->pixmap().size(), QSize(40, 30));
    source.item = QUrl::fromLocalFile(dir.filePath("report.pdf"));
    panel->reloadData();
    ASSERT_TRUE(panel->pdfDocument());
    EXPECT_EQ(panel->pdfDocument()->pageCount(), 1);
    source.item = QUrl::fromLocalFile(dir.filePath("page.html"));
    panel->reloadData();
    ASSERT_TRUE(panel->textView());
    // Rendered HTML would have lost its tags in the plain text, so finding one shows that the
    // source is displayed and not run.
    EXPECT_TRUE(panel->textView()->toPlainText().contains("<script>"));
    source.item = QUrl::fromLocalFile(dir.filePath("archive.zip"));
    panel->reloadData();
    ASSERT_TRUE(panel->placeholderTitle());
    EXPECT_EQ(panel->placeholderTitle()->text(), "archive.zip");
    // The detail is the file's size: P, K and two more bytes make 4.
    EXPECT_EQ(panel->placeholderDetail()->text(), "4.0 B");

    // No regular file there: the placeholder, whatever the name says.
    for (const QString &path : { dir.filePath("missing.pdf"), dir.filePath("link.txt"), dir.filePath("folder") }) {
        source.item = QUrl::fromLocalFile(path);
        panel->reloadData();
        EXPECT_EQ(panel->content(), Content::noPreview) << path.toStdString();
        EXPECT_EQ(panel->placeholderTitle()->text(), "No Preview");
    }
    EXPECT_EQ(source.calls, std::vector<std::string> { "begin" });

    // Another controller takes over; closing the panel ends its control.
    OneFile other;
    other.item = QUrl::fromLocalFile(target);
    panel->makeKeyAndOrderFront(&other);
    EXPECT_EQ(source.calls, (std::vector<std::string> { "begin", "end" }));
    // The old controller's end clears the data source, so it has to run before the new one's
    // begin. In the other order this would be null.
    EXPECT_EQ(panel->dataSource(), &other);
    EXPECT_EQ(panel->content(), Content::text);
    panel->close();
    EXPECT_EQ(other.calls, (std::vector<std::string> { "begin", "end" }));
    EXPECT_EQ(panel->dataSource(), nullptr);
    // A closed panel has no content at all, which is a different state from the placeholder of
    // noPreview.
    EXPECT_EQ(panel->content(), Content::none);
}

// A cached attachment reached through a folder link planted in the
// messages folder could be any file the user may read.
TEST(PreviewPanelLinksTest, AFileInTheMessagesFolderIsNotShownThroughALinkedFolder)
{
    const std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    const QDir messages(configuration->messagesDirectory());
    ASSERT_TRUE(messages.mkpath("account/message"));
    // The same file name exists inside and outside the messages folder, so the two loads below
    // differ in the folder alone.
    writeFile(QDir(messages.filePath("account/message")), "notes.txt", "cached words");
    QTemporaryDir outside;
    writeFile(QDir(outside.path()), "notes.txt", "secret");
    // The link is the folder, while notes.txt in it is a regular file. Looking at the last piece
    // of the path wouldn't notice it; the folders above have to be checked too.
    ASSERT_TRUE(QFile::link(outside.path(), messages.filePath("account/planted")));

    OneFile source;
    kit::PreviewPanel *panel = kit::PreviewPanel::shared();
    source.item = QUrl::fromLocalFile(messages.filePath("account/message/notes.txt"));
    panel->makeKeyAndOrderFront(&source);
    EXPECT_EQ(panel->content(), kit::PreviewPanel::Content::text);

    const ExpectLog refused("orvanta.system", "Refused a symbolic link");
    source.item = QUrl::fromLocalFile(messages.filePath("account/planted/notes.txt"));
    panel->reloadData();
    EXPECT_EQ(panel->content(), kit::PreviewPanel::Content::noPreview);
    // The text of the first load must be gone as well, not just covered by the placeholder.
    EXPECT_EQ(panel->textView(), nullptr);
    EXPECT_GE(refused.matched(), 1);
    // Ends the control of source, which the shared panel would otherwise still point to after the
    // test.
    panel->close();
}

} // namespace
} // namespace orvanta::test
