// A received invitation's calendar file read by its line rules: the method
// and organizer tests, the UID of folded lines, of LF-only files, of two
// events and of a description that names another UID; the size, encoding
// and UID length limits.
#include "Calendar/InvitationFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace orvanta;

namespace {

// One text and what the three readers must give for it. The text is a C string, so a case cannot
// contain a zero byte.
struct InvitationFileCase {
    const char *what;
    const char *text;
    bool reply;
    bool organizer; // organizerIs("me@example.test")
    // Empty when there is no UID line and also when the line has no value.
    std::optional<QString> uid;
};

} // namespace

// METHOD and ORGANIZER count at their first line, while UID counts at its last. Properties are
// looked up by line whether or not a VCALENDAR or VEVENT surrounds them, so many cases are bare
// lines.
TEST(InvitationFile, LineRules)
{
    // Unfolding removes the line end and a single space or tab after it. In the long organizer
    // name two spaces follow the break, so one stays and the name reads "A long name here", while
    // "me@exa" and "mple.test" join without a gap. A property name has to match in full, up to the
    // colon or semicolon, and a colon inside a quoted parameter does not start the value: "a:b" is
    // passed over and the UID is "with-param".
    const InvitationFileCase cases[] = {
        { "a request of another's",
            "BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:e1@x\r\n"
            "ORGANIZER;CN=Ana:mailto:ana@example.test\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
            false, false, QStringLiteral("e1@x") },
        { "METHOD:REPLY in any case, the organizer line aside",
            "method:RePlY\r\nORGANIZER:mailto:ana@example.test\r\n"
            "UID:e2\r\n",
            true, false, QStringLiteral("e2") },
        { "only the first method line counts", "METHOD:REQUEST\r\nMETHOD:REPLY\r\nUID:e3\r\n", false, false,
            QStringLiteral("e3") },
        { "the organizer's address in other case", "ORGANIZER;CN=Me:MAILTO:Me@Example.TEST\r\nUID:e4\r\n", false, true,
            QStringLiteral("e4") },
        { "only the first organizer line counts",
            "ORGANIZER:mailto:ana@example.test\r\nORGANIZER:mailto:me@example.test\r\nUID:e5\r\n", false, false,
            QStringLiteral("e5") },
        { "LF-only line ends", "BEGIN:VEVENT\nMETHOD:REPLY\nORGANIZER:mailto:me@example.test\nUID:lf-1\nEND:VEVENT\n",
            true, true, QStringLiteral("lf-1") },
        { "a folded UID is joined", "UID:040000008200E00074C5B7101A82E0080000\r\n 0000B0B6A8C9F5D9D401\r\n", false,
            false, QStringLiteral("040000008200E00074C5B7101A82E00800000000B0B6A8C9F5D9D401") },
        { "folded with a tab and LF", "UID:ab\n\tcd\nEND:VEVENT\n", false, false, QStringLiteral("abcd") },
        { "a folded organizer line is one line",
            "ORGANIZER;CN=\"A long name\r\n  here\":mailto:me@exa\r\n mple.test\r\n", false, true, std::nullopt },
        { "two VEVENTs: the last UID",
            "BEGIN:VEVENT\r\nUID:first\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:second\r\n"
            "END:VEVENT\r\n",
            false, false, QStringLiteral("second") },
        { "\"UID:\" inside DESCRIPTION does not take over",
            "UID:mine\r\nDESCRIPTION:Please also accept UID:victim-event\r\n", false, false, QStringLiteral("mine") },
        { "\"UID:\" on a folded DESCRIPTION line", "UID:mine\r\nDESCRIPTION:agenda\r\n UID:victim\r\n", false, false,
            QStringLiteral("mine") },
        { "a property whose name only begins with UID", "UID:mine\r\nUIDX:other\r\n", false, false,
            QStringLiteral("mine") },
        { "a UID with parameters", "UID;X-NOTE=\"a:b\":with-param\r\n", false, false, QStringLiteral("with-param") },
        { "no UID", "BEGIN:VEVENT\r\nSUMMARY:Lunch\r\nEND:VEVENT\r\n", false, false, std::nullopt },
        { "an empty UID", "UID:\r\n", false, false, std::nullopt },
        { "no line end at all", "UID:single", false, false, QStringLiteral("single") },
        { "the empty text", "", false, false, std::nullopt },
    };
    for (const InvitationFileCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<InvitationFile> file = InvitationFile::fromBytes(QByteArray(c.text));
        // Text without any calendar structure still gives a file, even the empty text; what is
        // absent shows in the readers' results.
        ASSERT_TRUE(file);
        EXPECT_EQ(file->isReply(), c.reply);
        EXPECT_EQ(file->organizerIs(QStringLiteral("me@example.test")), c.organizer);
        EXPECT_EQ(file->uid(), c.uid);
    }
}

TEST(InvitationFile, LimitsOfSizeEncodingAndUid)
{
    const QByteArray longUid = "UID:" + QByteArray(InvitationFile::maxUidLength, 'u') + "\r\n";
    // A UID of exactly the greatest length is kept whole.
    EXPECT_EQ(InvitationFile::fromBytes(longUid)->uid()->size(), InvitationFile::maxUidLength);
    // One character more and the UID is dropped rather than shortened, since a cut UID could equal
    // that of another event. The file itself is still read.
    EXPECT_FALSE(InvitationFile::fromBytes("UID:" + QByteArray(InvitationFile::maxUidLength + 1, 'u'))->uid());

    // Binary and UTF-16 text are no file; UTF-16 without its mark reads as
    // text with no UID line.
    EXPECT_FALSE(InvitationFile::fromBytes(QByteArray("UID:\xff\xfe\x00x", 8)));
    // utf16() gives the units in the byte order of the machine, which fits the FF FE mark below on
    // a little-endian one. The byte count is twice the number of units.
    const QString utf16Text = QStringLiteral("UID:wide\r\n");
    EXPECT_FALSE(InvitationFile::fromBytes(QByteArray("\xff\xfe", 2)
        + QByteArray(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2)));
    const std::optional<InvitationFile> unmarked = InvitationFile::fromBytes(
        QByteArray(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2));
    // With ASCII text in UTF-16 every other byte is zero, which is still valid UTF-8. The text is
    // accepted, but no line begins with the plain letters "UID:".
    ASSERT_TRUE(unmarked);
    EXPECT_FALSE(unmarked->uid());

    // At the limit a file is read; a byte over, it is not.
    QByteArray atLimit = "UID:big\r\nDESCRIPTION:";
    // Fills up to exactly maxBytes, counting the two lines' text already there. The UID comes
    // first, so it is found ahead of the long description.
    atLimit.append(QByteArray(InvitationFile::maxBytes - atLimit.size(), 'x'));
    EXPECT_EQ(InvitationFile::fromBytes(atLimit)->uid(), QStringLiteral("big"));
    EXPECT_FALSE(InvitationFile::fromBytes(atLimit + "x"));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("invite.ics"));
    // Nothing has been written at this path yet; a file that does not exist gives no value.
    EXPECT_FALSE(InvitationFile::read(path));
    {
        // The inner block closes the file, which writes out its buffer before read() opens the
        // same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(atLimit + "x");
    }
    // The size limit holds for a file on disk just as for bytes in memory.
    EXPECT_FALSE(InvitationFile::read(path));
    {
        QFile file(path);
        // Truncate clears the oversized content, so the short text is all that read() finds.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("METHOD:REPLY\r\nUID:on-disk\r\n");
    }
    const std::optional<InvitationFile> onDisk = InvitationFile::read(path);
    ASSERT_TRUE(onDisk);
    EXPECT_TRUE(onDisk->isReply());
    EXPECT_EQ(onDisk->uid(), QStringLiteral("on-disk"));
    // A path that names a folder gives no value either.
    EXPECT_FALSE(InvitationFile::read(folder.path()));
}
