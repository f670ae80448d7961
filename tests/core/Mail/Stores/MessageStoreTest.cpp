// Where attachment files live and how they are written: folders named by
// outside ids, files named by outside names, nothing overwritten, nothing
// written through a link, and every file inside the folder meant for it.
#include "Mail/Stores/MessageStore.h"

#include "Mail/Records/Attachment.h"
#include "SupportingFiles/StringEncodingHelpers.h"

#include "support/LogCapture.h"
#include "support/TestCoreConfiguration.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// An unreadable or missing file gives the same empty array as an empty file, so comparisons
// through this helper only mean something with non-empty data, which is what the tests save.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below the folder, as paths relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    // Hidden and System widen the listing to dot files and, on Unix, dangling links, so leftovers
    // of that kind change the counts too. Linked folders are not entered, because FollowSymlinks
    // is not set.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator promises no order; sorting lets the result be compared with a literal list.
    files.sort();
    return files;
}

// Compares path text only and does not resolve links. The added slash keeps a sibling such as
// "/a/saved2" from passing as inside "/a/saved", and the folder itself does not count as inside.
// Cleaning first resolves "..", so "/a/saved/../x" becomes "/a/x" and fails.
bool isInside(const QString &path, const QString &folder)
{
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(folder) + "/");
}

// Saves below a folder two levels under home that the fixture does not create. The expected names
// and file counts hold only if that folder is missing or empty when a test starts.
class SaveAttachment : public ::testing::Test {
protected:
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + "/saved/deep";
    MessageStore &store = MessageStore::instance();

    // The file part of the location and the attachment's name are passed separately, because the
    // store tries the location first and turns to the name when that is taken. Returns just the
    // file name written, or a marker no case expects, so a failed save shows up in the comparison.
    QString save(const QByteArray &data, const QString &file, const QString &name)
    {
        const std::optional<QUrl> written = store.saveAttachment(data, QUrl::fromLocalFile(folder + "/" + file), name);
        return written ? QFileInfo(written->toLocalFile()).fileName() : QStringLiteral("(not written)");
    }
};

TEST_F(SaveAttachment, CreatesTheFolderAndNumbersWhatWouldOverwrite)
{
    struct Case {
        const char *file;
        const char *name;
        const char *written;
    };
    // Rows build on each other and must keep their order: the second "report.pdf" gets "(1)" only
    // because the first row took the plain name. With the archive saved ahead of the loop, eight
    // rows leave the nine files counted at the end.
    const Case cases[] = {
        { "report.pdf", "report.pdf", "report.pdf" },
        { "report.pdf", "report.pdf", "report (1).pdf" },
        { "report.pdf", "report.pdf", "report (2).pdf" },
        { "notes", "notes", "notes" },
        { "notes", "notes", "notes (1)" },
        { "archive.tar.gz", "archive.tar.gz", "archive.tar (1).gz" },
        // the target's own name differs from the attachment's: numbered beside it by the name
        { "download", "photo.png", "download" },
        { "download", "photo.png", "photo (1).png" },
    };
    // Takes the name before the loop, so the archive row has to be numbered at once. The number
    // goes before the last suffix only, giving "archive.tar (1).gz".
    ASSERT_EQ(save("first archive", "archive.tar.gz", "archive.tar.gz"), "archive.tar.gz");
    int number = 0;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.written);
        // Different bytes for each row reveal an overwrite: "report (2).pdf" must hold "3" while
        // "report.pdf" still holds "1".
        const QByteArray data = QByteArray::number(++number);
        ASSERT_EQ(save(data, test.file, test.name), test.written);
        EXPECT_EQ(contents(folder + "/" + test.written), data);
    }
    EXPECT_EQ(contents(folder + "/report.pdf"), "1");
    EXPECT_EQ(contents(folder + "/archive.tar.gz"), "first archive");
    // No temporary file is left behind.
    EXPECT_EQ(filesBelow(folder).size(), 9);
}

TEST_F(SaveAttachment, NeverWritesThroughALink)
{
    // The links are planted before the first save, so the folder has to be made here.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString outside = QDir::homePath() + "/outside.txt";
    // QFile::exists follows links and reports false for a dangling one, so a plain existence check
    // would take this name for free and the write would create the outside file.
    ASSERT_TRUE(QFile::link(outside, folder + "/img.png")); // dangling
    // The target resolves to the home folder, so this name is taken by a link that does lead
    // somewhere.
    ASSERT_TRUE(QFile::link(folder + "/../..", folder + "/img (1).png")); // a folder

    EXPECT_EQ(save("data", "img.png", "img.png"), "img (2).png");
    EXPECT_FALSE(QFile::exists(outside));
    // A taken name is stepped over and the link stays, unlike in saveAttachmentFile, which
    // replaces a link at the attachment's own path.
    EXPECT_TRUE(QFileInfo(folder + "/img.png").isSymLink());
    // This file now occupies "(2)", which is why the path asked for next is "(3)".
    EXPECT_EQ(contents(folder + "/img (2).png"), "data");

    // The same for a download that writes its file itself.
    EXPECT_EQ(store.attachmentPath(QUrl::fromLocalFile(folder + "/img.png"), "img.png"), folder + "/img (3).png");
}

TEST_F(SaveAttachment, NamesFromOutsideStayInTheFolder)
{
    struct Case {
        // A QString, since one name contains a null character at which a C string would end; that
        // row passes its length of 8 explicitly.
        QString name;
        const char *written;
    };
    const Case cases[] = {
        { "../escape", "_escape (1)" },
        { "a/b", "a_b (1)" },
        { "/etc/passwd", "_etc_passwd (1)" },
        { "..", "attachment (1)" },
        { ".", "attachment (2)" },
        { "", "attachment (3)" },
        { "..\\..\\x.exe", "_.._x (1).exe" },
        { ".hidden", "hidden (1)" },
        { QString::fromUtf8("nul\0byte", 8), "nul_byte (1)" },
        { "line\nbreak\t.txt", "line_break_ (1).txt" },
    };
    // With the target taken, every row is forced onto the attachment's name. Separators and
    // control characters become "_" and leading dots are dropped: "../escape" turns into
    // ".._escape", then "_escape", then "_escape (1)". Names with nothing left become
    // "attachment", so "..", "." and the empty name share one run of numbers.
    ASSERT_EQ(save("taken", "taken", "taken"), "taken");
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name.toStdString());
        const std::optional<QUrl> written
            = store.saveAttachment("x", QUrl::fromLocalFile(folder + "/taken"), test.name);
        ASSERT_TRUE(written);
        EXPECT_TRUE(isInside(written->toLocalFile(), folder));
        EXPECT_EQ(QFileInfo(written->toLocalFile()).fileName(), test.written);
    }
    // The ten rows plus "taken".
    EXPECT_EQ(filesBelow(folder).size(), 11);
    // Where "../escape" would land if it were joined to the folder unchanged.
    EXPECT_FALSE(QFile::exists(QDir::homePath() + "/saved/escape"));
}

TEST_F(SaveAttachment, RefusesLocationsThatClimbOrAreNotFiles)
{
    struct Case {
        QUrl url;
        const char *what;
    };
    // The second location would still end up inside the folder once cleaned, yet it is refused as
    // well: any ".." in the path is enough. The last one has no file name after the slash.
    const Case cases[] = {
        { QUrl::fromLocalFile(folder + "/../../escape.txt"), "parent folders" },
        { QUrl::fromLocalFile(folder + "/sub/../x.txt"), "a parent folder inside" },
        { QUrl("https://example.com/file"), "not a local file" },
        { QUrl::fromLocalFile(folder + "/"), "a folder" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        ExpectLog refused("orvanta.system", "refused the location");
        EXPECT_FALSE(store.saveAttachment("x", test.url, "x.txt"));
    }
    // The refusal comes before any folder is created, so even the rows that point into the folder
    // leave nothing behind.
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_FALSE(QFile::exists(QDir::homePath() + "/escape.txt"));
}

class AttachmentFiles : public ::testing::Test {
protected:
    // The configuration member is initialised during construction, so it is ready by the time this
    // runs. The path carries no trailing slash, and the tests add their own.
    void SetUp() override { messages = configuration->messagesDirectory(); }

    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    QString messages;
};

TEST_F(AttachmentFiles, FoldersOfMessagesAndDrafts)
{
    MessageStore &store = MessageStore::instance();
    // The message id wins when both ids are given; the draft id counts only without one.
    EXPECT_EQ(store.attachmentsDirectory(QString("m1"), QString("d1")), messages + "/m1/");
    EXPECT_EQ(store.attachmentsDirectory(std::nullopt, QString("d1")), messages + "/d1/");
    // With neither id the result is the messages folder itself, without the trailing slash the
    // other results have.
    EXPECT_EQ(store.attachmentsDirectory(std::nullopt, std::nullopt), messages);
    // The static form takes the root as an argument, and a root that already ends in a slash does
    // not get a second one.
    EXPECT_EQ(MessageStore::attachmentsDirectory("/data/messages/", QString("m1"), std::nullopt), "/data/messages/m1/");

    // Ids that are not plain identifiers get a folder name of their own.
    const QString outlook = "AAMkAGI2TG93AAA=/x+y";
    const QString sent = "<64a1f0c2@orvanta.invalid>";
    // The slash in this id would otherwise add a folder level. Hashing the whole id gives a single
    // name of fixed length.
    EXPECT_EQ(store.attachmentsDirectory(outlook, std::nullopt), messages + "/id~" + fnv1aHex(outlook) + "/");
    EXPECT_EQ(store.attachmentsDirectory(sent, std::nullopt), messages + "/id~" + fnv1aHex(sent) + "/");
    // Two ids made only of dots must not end up sharing a folder.
    EXPECT_NE(store.attachmentsDirectory(QString(".."), std::nullopt),
        store.attachmentsDirectory(QString("..."), std::nullopt));
    // Plain letters, but too many to be kept as they are. The 19 characters are "id~" plus 16 hex
    // digits, with a slash on either side.
    EXPECT_EQ(store.attachmentsDirectory(QString(201, 'a'), std::nullopt).size(), messages.size() + 1 + 19 + 1);

    Attachment attachment;
    attachment.messageId = outlook;
    store.createDirectoryForAttachment(attachment);
    EXPECT_TRUE(QDir(store.attachmentsDirectory(outlook, std::nullopt)).exists());
}

TEST_F(AttachmentFiles, TheExpectedFileIsNamedByIdContentIdOrName)
{
    struct Case {
        const char *what;
        const char *type;
        std::optional<QString> contentId;
        bool inline_;
        const char *file;
    };
    // The rows show the precedence: an inline file uses its id even when it has a content id, an
    // image that is not inline uses its content id, and the rest use the name. The image type is
    // matched without regard to case.
    const Case cases[] = {
        { "a file by its name", "application/pdf", std::nullopt, false, "a.pdf" },
        { "an image with a content id", "IMAGE/PNG", QString("part1"), false, "part1" },
        { "a non-image keeps its name", "application/pdf", QString("part1"), false, "a.pdf" },
        { "an inline file by its id", "image/png", QString("part1"), true, "att-7" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        Attachment attachment;
        attachment.id = "att-7";
        attachment.name = "a.pdf";
        attachment.fileType = test.type;
        attachment.contentId = test.contentId;
        attachment.inline_ = test.inline_;
        attachment.messageId = "m1";
        EXPECT_EQ(attachment.expectedFilePath(), messages + "/m1/" + test.file);
        // Clearing the ids one after the other moves the same file name from the message's folder
        // to the draft's and then to the messages folder itself.
        attachment.messageId.reset();
        attachment.draftId = "d1";
        EXPECT_EQ(attachment.expectedFilePath(), messages + "/d1/" + test.file);
        attachment.draftId.reset();
        EXPECT_EQ(attachment.expectedFilePath(), messages + "/" + test.file);
    }
}

// The one file of one attachment: written once with its folder, kept when it
// is there (by an earlier download of the same part), nothing beside it,
// nothing through a link planted there (which goes), and a folder that cannot be made
// fails it.
TEST_F(AttachmentFiles, AnAttachmentsOwnFileIsWrittenOnceAndKept)
{
    MessageStore &store = MessageStore::instance();
    Attachment report;
    report.messageId = "m1";
    report.name = "report.pdf";
    // A set localFile overrides the name, so the expected path ends in "report (1).pdf".
    report.localFile = "report (1).pdf";
    const std::optional<QUrl> written = store.saveAttachmentFile("first", report);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->toLocalFile(), report.expectedFilePath());
    // The second call returns the same location and drops its bytes; saveAttachment would have
    // written a numbered file instead.
    EXPECT_EQ(store.saveAttachmentFile("again", report), written);
    EXPECT_EQ(contents(report.expectedFilePath()), "first");
    EXPECT_EQ(filesBelow(messages), QStringList({ "m1/report (1).pdf" }));

    // Keeps message "m1", whose folder the first save created, so there is a place to plant the
    // link.
    Attachment linked = report;
    linked.localFile = "linked.pdf";
    const QString outside = QDir::homePath() + "/outside.txt";
    ASSERT_TRUE(QFile::link(outside, linked.expectedFilePath())); // dangling
    {
        // Not this attachment's file: the link goes, the file takes its place.
        const ExpectLog refused("orvanta.system", linked.expectedFilePath());
        EXPECT_TRUE(store.saveAttachmentFile("data", linked));
    }
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_FALSE(QFileInfo(linked.expectedFilePath()).isSymLink());
    EXPECT_EQ(contents(linked.expectedFilePath()), "data");

    Attachment blocked = report;
    blocked.messageId = "m2";
    // A plain file takes the path where the folder for "m2" belongs, so creating that folder must
    // fail.
    QFile plain(QFileInfo(blocked.expectedFilePath()).absolutePath());
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const ExpectLog noFolder("orvanta.system", "Failed to create directory");
    const ExpectLog noFile("orvanta.system", "Failed to save attachment");
    EXPECT_FALSE(store.saveAttachmentFile("data", blocked));
    // The "m2" entry is the blocking file itself; the failed save adds nothing.
    EXPECT_EQ(filesBelow(messages), QStringList({ "m1/linked.pdf", "m1/report (1).pdf", "m2" }));
}

// Ids and names as mail providers and the service may send them: the file is
// written where it is expected, inside the message's folder, and found again.
TEST_F(AttachmentFiles, HostileIdsAndNamesAreWrittenWhereTheyAreFound)
{
    struct Case {
        QString messageId;
        QString name;
    };
    // Several ids aim at the folders of other rows: "../m2" and "m4/.." must not reach the files
    // of "m2" or "m4". The long name has 300 two-byte letters, so it is over 600 bytes in UTF-8.
    const Case cases[] = {
        { "m1", "../x" },
        { "m2", "/etc/passwd" },
        { "m3", "a/b" },
        { "m4", "" },
        { "m5", "." },
        { "m6", ".." },
        { "m7", QString(300, QChar(0x00E9)) + ".pdf" },
        { "m8", QString::fromUtf8("nul\0.txt", 8) },
        { "m9", "<x@y>" },
        { "../m2", "report.pdf" },
        { "/abs/m3", "report.pdf" },
        { "<x@y>", "report.pdf" },
        { "", "report.pdf" },
        { "..", "report.pdf" },
        { QString(300, 'a'), "report.pdf" },
        { "m4/..", "..." },
    };
    MessageStore &store = MessageStore::instance();
    int number = 0;
    for (const Case &test : cases) {
        SCOPED_TRACE((test.messageId + " | " + test.name).toStdString());
        Attachment attachment;
        attachment.messageId = test.messageId;
        attachment.name = test.name;
        attachment.fileType = "application/pdf";
        const QString expected = attachment.expectedFilePath();
        const QString folder = store.attachmentsDirectory(test.messageId, std::nullopt);
        EXPECT_TRUE(isInside(folder, messages)) << folder.toStdString();
        // Proves that the name adds no folder level of its own; absolutePath drops the trailing
        // slash, so it is put back for the comparison.
        EXPECT_EQ(QFileInfo(expected).absolutePath() + "/", folder);
        // Measured in UTF-8 bytes rather than characters, since common file systems limit names by
        // bytes.
        EXPECT_LE(QFileInfo(expected).fileName().toUtf8().size(), 200);
        // Also catches two rows sharing a path, because the earlier row's file would already be
        // there.
        EXPECT_FALSE(attachment.saved());

        const QByteArray data = QByteArray::number(++number);
        store.createDirectoryForAttachment(attachment);
        const std::optional<QUrl> written = store.saveAttachment(data, QUrl::fromLocalFile(expected), attachment.name);
        ASSERT_TRUE(written);
        // A taken or refused location would give another name or none, so equality shows that
        // expectedFilePath and saveAttachment agree on the same path.
        EXPECT_EQ(written->toLocalFile(), expected);
        EXPECT_TRUE(attachment.saved());
        EXPECT_EQ(contents(expected), data);
    }
    // One file for each, all in the messages folder.
    EXPECT_EQ(filesBelow(messages).size(), qsizetype(std::size(cases)));
}

TEST(AttachmentFormat, ComesFromTheMimeTypeAlone)
{
    struct Case {
        const char *type;
        FileFormat format;
    };
    // Case is ignored for some types only: "IMAGE/PNG" and "application/PDF" are recognised,
    // "Audio/MPEG" is not. A parameter after the type, as in "image/png; name=a.png", makes it
    // unknown.
    const Case cases[] = {
        { "IMAGE/PNG", FileFormat::image },
        { "image/jpeg", FileFormat::image },
        { "application/vnd.ms-word.document.macroEnabled.12", FileFormat::document },
        { "application/PDF", FileFormat::pdf },
        { "application/x-dos_ms_excel", FileFormat::excel },
        { "application/vnd.ms-powerpoint", FileFormat::powerPoint },
        { "application/postscript", FileFormat::illustrator },
        { "zz-application/zz-winassoc-psd", FileFormat::photoshop },
        { "multipart/x-zip", FileFormat::zip },
        { "audio/mpeg", FileFormat::audio },
        { "video/mp4", FileFormat::video },
        { "Audio/MPEG", FileFormat::unknown },
        { "image/svg+xml", FileFormat::unknown },
        { "image/png; name=a.png", FileFormat::unknown },
        { "application/octet-stream", FileFormat::unknown },
        { "", FileFormat::unknown },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.type);
        Attachment attachment;
        attachment.fileType = test.type;
        // The same image name for all rows, so a format guessed from the suffix would break the
        // rows that expect unknown.
        attachment.name = "photo.png";
        EXPECT_EQ(attachment.fileFormat(), test.format);
    }
}

} // namespace
