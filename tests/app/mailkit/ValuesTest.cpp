// The message and attachment values the IMAP sessions hand to the core: what
// each field takes from the kit's header, renderings and parts, and from the
// thread's metadata.
#include "mailkit/KitValues.h"

#include "support/Json.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::mailkit;
using namespace orvanta::test;

namespace {

// The argument is raw JSON spliced in unquoted, so it must be a complete array by itself. The
// default gives {"id":"m1","attachments":[]}, a message without files.
ThreadMessage valuesMessageMeta(const char *attachments = "[]")
{
    return ThreadMessage(
        jsonObject(QByteArray(R"({"id":"m1","attachments":)") + attachments + "}"), "a1", "t1", std::nullopt);
}

// Whatever the filename says, a part built here is an image/png of 120 bytes, so "file.bin" below
// is one too. A case that needs another size or an encoding name sets it on the returned value.
imapkit::Part part(std::string id, std::optional<std::string> filename, std::optional<std::string> contentID,
    imapkit::Encoding encoding = imapkit::Encoding::Base64)
{
    imapkit::Part part;
    part.partID = std::move(id);
    part.mimeType = "image/png";
    part.filename = std::move(filename);
    part.contentID = std::move(contentID);
    part.encoding = encoding;
    part.size = 120;
    return part;
}

// Each field exercises one formatting rule. The message id has no brackets, the first recipient
// has no name and so comes out as a bare address, and the second has a comma in the name, which
// must be quoted or it would read as two addresses. Two reply addresses are given though one is
// kept, and cc and bcc stay unset.
imapkit::MessageHeader header()
{
    imapkit::MessageHeader header;
    header.messageID = "id@example.org";
    header.from = imapkit::Address { "Ann Example", "ann@example.org" };
    header.to = { { "", "bob@example.org" }, { "Carol, C.", "carol@example.org" } };
    header.replyTo = { { "First", "first@example.org" }, { "Second", "second@example.org" } };
    header.subject = "Grüße";
    return header;
}

} // namespace

TEST(IMAPMessageValue, TakesTheHeaderTheRenderingsAndTheParts)
{
    const IMAPMessage message = messageValue("<p>Hi</p>", "Hi", header(), valuesMessageMeta(), {});
    EXPECT_EQ(message.rfcId, "<id@example.org>");
    EXPECT_EQ(message.from, "Ann Example <ann@example.org>");
    EXPECT_EQ(message.to, QStringList({ "bob@example.org", "\"Carol, C.\" <carol@example.org>" }));
    EXPECT_TRUE(message.cc.isEmpty());
    EXPECT_TRUE(message.bcc.isEmpty());
    EXPECT_EQ(message.replyTo, "First <first@example.org>"); // only the first
    EXPECT_EQ(message.subject, "Grüße");
    EXPECT_EQ(message.body, "<p>Hi</p>");
    EXPECT_EQ(message.preview, "Hi");
    EXPECT_FALSE(message.isTracked);
    // A body and a plain text were passed, yet the size stays 0: it is not worked out from the
    // renderings.
    EXPECT_EQ(message.size, 0);
}

TEST(IMAPMessageValue, WithoutAHeaderKeepsItsDefaults)
{
    const IMAPMessage message = messageValue("<p>Body</p>", "Body", std::nullopt,
        valuesMessageMeta(R"([{"id":"9","filename":"a.pdf","mime":"application/pdf","length":5,"encoding":"base64"}])"),
        {});
    EXPECT_EQ(message.rfcId, "");
    EXPECT_EQ(message.from, "");
    EXPECT_TRUE(message.to.isEmpty());
    EXPECT_FALSE(message.replyTo.has_value());
    EXPECT_EQ(message.subject, "");
    EXPECT_EQ(message.body, "<p>Body</p>");
    EXPECT_EQ(message.preview, "Body");
    // The parts list is empty, so this one attachment can only come from the metadata; a missing
    // header does not drop it.
    ASSERT_EQ(message.attachments.size(), 1);
}

TEST(IMAPMessageValue, MessageIdsKeepOrGainTheirBrackets)
{
    // Only an id with neither bracket is wrapped. One that has a bracket at just one end is passed
    // on as it stands, so "<left@x" does not become "<left@x>".
    const std::pair<std::string, QString> cases[] = {
        { "bare@x", "<bare@x>" },
        { "<both@x>", "<both@x>" },
        { "<left@x", "<left@x" },
        { "right@x>", "right@x>" },
    };
    for (const auto &[id, expected] : cases) {
        imapkit::MessageHeader h;
        h.messageID = id;
        EXPECT_EQ(messageValue("", "", h, valuesMessageMeta(), {}).rfcId, expected) << id;
    }
}

TEST(IMAPMessageValue, PreviewIsTheFirstHundredCharactersAsAReaderCountsThem)
{
    // One character to a reader, but several UTF-16 units in a QString. It uses up one of the
    // hundred places, leaving 99 for the letters after it; a cut by QString length would keep
    // fewer of them and could split a character in the middle.
    const QString family
        = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // Text shorter than the limit comes back whole, empty text gives an empty preview, and leading
    // line breaks and spaces are neither trimmed nor collapsed.
    const struct {
        QString plain;
        QString preview;
    } cases[] = {
        { QString(250, u'x'), QString(100, u'x') },
        { QString(40, u'y'), QString(40, u'y') },
        { QString(), QString() },
        { family + QString(120, u'z'), family + QString(99, u'z') },
        { "\n  leading space stays", "\n  leading space stays" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(messageValue("", c.plain, std::nullopt, valuesMessageMeta(), {}).preview, c.preview);
}

TEST(IMAPMessageValue, AttachmentsFromMetadataThenPartsEachFileOnce)
{
    const ThreadMessage withFiles = valuesMessageMeta(R"([
        {"id":"7","filename":"one.pdf","mime":"application/pdf","length":10,"encoding":"base64","contentId":"c1"},
        {"id":"8","filename":"two.pdf","mime":"application/pdf","length":20,"encoding":"7bit"},
        {"id":"2","filename":"logo.png","mime":"image/png","length":120,"encoding":"base64"}])");
    // Metadata entries with no part of the same id go first, here 7 and 8, then the parts in the
    // order passed, 3 before 2. Nothing is sorted by id, and the metadata's own entry for 2 gives
    // way to the part.
    const IMAPMessage message = messageValue(
        "", "", std::nullopt, withFiles, { part("3", "file.bin", std::nullopt), part("2", "logo.png", "logo@x") });
    QStringList ids;
    for (const IMAPAttachment &attachment : message.attachments)
        ids.append(attachment.uniqueId);
    // "2" is both in the metadata and in the structure: listed once, as the
    // part, which knows its content id.
    EXPECT_EQ(ids, QStringList({ "7", "8", "3", "2" }));
    // Index 3 is id "2". Its metadata entry has no content id, so this value shows that the part's
    // version was the one kept.
    EXPECT_EQ(message.attachments[3].contentId, "logo@x");
    EXPECT_FALSE(message.attachments[0].contentId.has_value()); // the metadata's is not carried over
    EXPECT_EQ(message.attachments[1].encoding, "7bit");
    EXPECT_EQ(message.attachments[1].size, 20);
}

TEST(IMAPAttachmentValue, FromAKitPart)
{
    imapkit::Part plain = part("1.2", std::nullopt, std::nullopt, imapkit::Encoding::QuotedPrintable);
    // The largest unsigned 32-bit value. A signed 32-bit size on the way would turn it into -1, so
    // the attachment's size has to be held in a wider type.
    plain.size = 4294967295u;
    const IMAPAttachment attachment = attachmentValue(plain);
    EXPECT_EQ(attachment.uniqueId, "1.2");
    EXPECT_FALSE(attachment.filename.has_value());
    EXPECT_FALSE(attachment.contentId.has_value());
    EXPECT_EQ(attachment.mimeType, "image/png");
    EXPECT_FALSE(attachment.data.has_value());
    EXPECT_EQ(attachment.size, 4294967295LL);
    EXPECT_EQ(attachment.encoding, "quoted-printable");

    const std::pair<imapkit::Encoding, QString> names[] = { { imapkit::Encoding::SevenBit, "7bit" },
        { imapkit::Encoding::EightBit, "8bit" }, { imapkit::Encoding::Binary, "binary" },
        { imapkit::Encoding::Base64, "base64" }, { imapkit::Encoding::QuotedPrintable, "quoted-printable" } };
    // No encodingName is set on these parts, so the text must come from the enum value itself.
    for (const auto &[encoding, name] : names)
        EXPECT_EQ(attachmentValue(part("1", std::nullopt, std::nullopt, encoding)).encoding, name);
    // An encoding the kit does not know keeps its name, so its download fails
    // instead of handing over the encoded bytes as the file.
    imapkit::Part uuencoded = part("1", "a.bin", std::nullopt, imapkit::Encoding::Other);
    uuencoded.encodingName = "x-uuencode";
    EXPECT_EQ(attachmentValue(uuencoded).encoding, "x-uuencode");
}
