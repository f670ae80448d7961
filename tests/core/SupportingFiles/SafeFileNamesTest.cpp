// Outside names made into one harmless path component each: folders of ids,
// files of mail's names, the numbered names beside a taken one, and the join
// that refuses to leave its folder.
#include "SupportingFiles/SafeFileNames.h"
#include "SupportingFiles/StringEncodingHelpers.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace orvanta;

namespace {

// Compares the helpers that turn outside names into path components with literal results.
// safeFolderName keeps a plain id and replaces any other with a hash, while safeFileName repairs a
// name in place and cuts it to 200 UTF-8 bytes. pathInside repairs nothing: it joins a name or
// refuses it. The expected hashes come from fnv1aHex, so a change to that function changes these
// names too.
TEST(SafeFileNames, FolderNamesOfIds)
{
    EXPECT_EQ(safeFolderName("64a1f0c2e4b0a1b2c3d4e5f6"), "64a1f0c2e4b0a1b2c3d4e5f6");
    EXPECT_EQ(safeFolderName("msg_1-2"), "msg_1-2");
    EXPECT_EQ(safeFolderName(QString(200, 'a')), QString(200, 'a'));
    // 201 letters are one more than the longest id kept above. The last id already looks like a
    // hashed name and is hashed again, so it cannot share a folder with the id that yields that
    // name.
    for (const QString &id : { QString(201, 'a'), QString("<x@y>"), QString("a/b"), QString(".."), QString(""),
             QString("AAMkAGI2=="), QString("id~0123456789abcdef") }) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(safeFolderName(id), "id~" + fnv1aHex(id));
    }
}

TEST(SafeFileNames, FileNamesFromMail)
{
    struct Case {
        QString name;
        QString safe;
    };
    // Leading dots go first, then separators and control characters become "_" one for one:
    // "../../etc/passwd" loses two dots and turns into "_.._etc_passwd". A name with nothing left
    // becomes "attachment".
    const Case cases[] = {
        { "report.pdf", "report.pdf" },
        { "Résumé 2024 (final).docx", "Résumé 2024 (final).docx" },
        { "a/b\\c", "a_b_c" },
        { "../../etc/passwd", "_.._etc_passwd" },
        { "...hidden", "hidden" },
        { ".", "attachment" },
        { "..", "attachment" },
        { "", "attachment" },
        { QString::fromUtf8("a\0b", 3), "a_b" },
        { "tab\there\r\n\x7f", "tab_here___" },
        { QString("\u0085x"), "_x" },
        { QString(QChar(0xD800)) + "x", QString(QChar(QChar::ReplacementCharacter)) + "x" },
        { "😀.png", "😀.png" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name.toStdString());
        EXPECT_EQ(safeFileName(test.name), test.safe);
    }
}

TEST(SafeFileNames, LongNamesAreCutKeepingTheExtension)
{
    const QString long1 = QString(300, 'a') + ".pdf";
    const QString long2 = QString(300, 'a') + "b.pdf";
    const QString safe1 = safeFileName(long1);
    const QString safe2 = safeFileName(long2);
    // 187 letters, "~", 8 hash digits and ".pdf" make exactly 200 bytes. The hash is taken from
    // the full name, so two names that agree in their first 187 letters still differ.
    EXPECT_EQ(safe1, QString(187, 'a') + "~" + fnv1aHex(long1).left(8) + ".pdf");
    EXPECT_NE(safe1, safe2);
    EXPECT_EQ(safe1.toUtf8().size(), 200);

    // Cut at whole code points, never inside a UTF-8 sequence or a surrogate pair.
    const QString emoji = QString("😀").repeated(100) + ".png";
    const QString safeEmoji = safeFileName(emoji);
    // The tail "~", hash and ".png" takes 13 bytes and leaves 187. An emoji needs 4, so 46 fit in
    // 184 and the result has 197 bytes, not 200.
    EXPECT_LE(safeEmoji.toUtf8().size(), 200);
    EXPECT_TRUE(safeEmoji.startsWith(QString("😀").repeated(46) + "~"));
    EXPECT_TRUE(safeEmoji.endsWith(".png"));

    // An "extension" too long to be one is cut with the rest.
    const QString dotted = "a." + QString(300, 'x');
    // With no extension to keep, only the 9 bytes of "~" and hash are set aside: 2 for "a." and
    // 189 for the "x" make up the other 191.
    EXPECT_EQ(safeFileName(dotted), "a." + QString(189, 'x') + "~" + fnv1aHex(dotted).left(8));
    EXPECT_EQ(safeFileName(QString(200, 'n')), QString(200, 'n'));
}

TEST(SafeFileNames, NumberedNames)
{
    EXPECT_EQ(numberedFileName("report.pdf", 1), "report (1).pdf");
    EXPECT_EQ(numberedFileName("report.pdf", 12), "report (12).pdf");
    // Only the last dot starts the extension, so the number lands between "tar" and "gz".
    EXPECT_EQ(numberedFileName("archive.tar.gz", 1), "archive.tar (1).gz");
    EXPECT_EQ(numberedFileName("notes", 2), "notes (2)");
}

TEST(SafeFileNames, JoinsOnlyInsideTheFolder)
{
    EXPECT_EQ(pathInside("/m/f", "a.pdf"), "/m/f/a.pdf");
    EXPECT_EQ(pathInside("/m/f/", "a.pdf"), "/m/f/a.pdf");
    EXPECT_EQ(pathInside("/", "a.pdf"), "/a.pdf");
    // Only "." and ".." are special to the file system; three dots are an ordinary name, and the
    // join leaves it as it is.
    EXPECT_EQ(pathInside("/m/f/", "..."), "/m/f/...");
    // The explicit length 3 keeps the null character in the name; without it the literal would end
    // after "a".
    for (const QString &name : { QString(""), QString("."), QString(".."), QString("a/b"), QString("/a"),
             QString("../a"), QString::fromUtf8("a\0b", 3) }) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(pathInside("/m/f", name));
    }
}

} // namespace
