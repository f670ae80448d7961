// A message from an Outlook message resource and the service's summary of
// it: address records, the Reply-To repair, text content, and attachment
// bytes written once to the expected file.
#include "Mail/Records/Message.h"
#include "Mail/Records/Office365Email.h"
#include "Mail/Records/Office365Header.h"
#include "Mail/Records/ThreadMessage.h"

#include "support/Fixtures.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Feeds Outlook message JSON and the service's summary through Message::fromOffice365Response and
// checks which of the two each field is taken from. Building a message also stores the attachment
// bytes it carries, so two tests go on to read files below the configuration's messages directory.
// The fixture pins the clock and configures the core anew for each test. The last two tests use
// neither and check the address record and the member names directly.
class Office365MessageTest : public ::testing::Test {
protected:
    void SetUp() override { VirtualClock::install(utc(2024, 3, 1, 12, 0, 0)); }
    // Initialised with the fixture object, so it is in place before SetUp and before a test builds
    // a message. The file listing further down needs its messages directory to start without
    // files.
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
};

// The values differ from the resource below where it matters, so an assertion shows which source
// won: the id lacks the -other ending, read is false against true, and the addresses start with
// meta. The last argument comes out as threadApiId.
ThreadMessage office365Summary()
{
    return ThreadMessage(jsonObject(R"({"id": "AAMkAGI2=", "internal": "2024-02-28T09:30:00.000Z", "read": false,
        "starred": true, "snippet": "service snippet", "from": "meta@example.com", "to": ["meta-to@example.com"],
        "cc": ["meta-cc@example.com"], "rfcId": "<meta@example.com>"})"),
        "box1", "t1", QString("conv-1"));
}

// As the Outlook interface sends it, read state and ids included.
const char *const office365Resource = R"({
    "Id": "AAMkAGI2-other", "ConversationId": "conv-9", "IsRead": true, "Flag": {"FlagStatus": "Flagged"},
    "Subject": "Plans\r\nfor\tMonday",
    "Body": {"ContentType": "HTML", "Content": "<html><body><p>Hello</p><img src=\"cid:image001\"><script>x()</script></body></html>"},
    "BodyPreview": "Hello\r\nthere",
    "From": {"EmailAddress": {"Name": "Ann Smith", "Address": ""}},
    "ToRecipients": [{"EmailAddress": {"Name": "Bob", "Address": "bob@example.com"}}, {"EmailAddress": {"Address": "c@example.com"}}],
    "CcRecipients": [],
    "ReplyTo": [{"EmailAddress": {"Name": "Ann", "Address": "ann@example.com"}}],
    "InternetMessageId": "<abc@outlook.com>",
    "Attachments": [
        {"Id": "att-1", "Name": "../notes.txt", "ContentType": "text/plain", "Size": 5, "IsInline": false,
         "ContentBytes": "aGVsbG8="},
        {"Id": "att-2", "Name": "image001.png", "ContentType": "image/png", "Size": 3, "IsInline": true,
         "ContentId": null}
    ]
})";

TEST_F(Office365MessageTest, ResourceAndSummaryMakeOneMessage)
{
    // The summary decides id, thread id, date and read state, while the resource supplies subject,
    // preview, addresses, body and attachments.
    const Message message = Message::fromOffice365Response(jsonObject(office365Resource), office365Summary());
    EXPECT_EQ(message.id, "AAMkAGI2=");
    EXPECT_EQ(message.threadApiId, "conv-1");
    EXPECT_EQ(message.date, utc(2024, 2, 28, 9, 30, 0));
    EXPECT_FALSE(message.read);
    EXPECT_TRUE(message.starred);
    // Carriage return, line feed and tab each turn into one blank, hence two blanks after Plans
    // and one after for.
    EXPECT_EQ(message.subject, "Plans  for Monday");
    EXPECT_EQ(message.preview, "Hello  there");
    // The From record has a name but an empty address, so the address is borrowed from the
    // Reply-To entry while the name Ann Smith stays.
    EXPECT_EQ(message.from, "Ann Smith <ann@example.com>");
    EXPECT_EQ(message.replyTo, "Ann <ann@example.com>");
    // A recipient without a name keeps the blank that would follow the name, so the second entry
    // starts with one.
    EXPECT_EQ(message.to, QStringList({ "Bob <bob@example.com>", " <c@example.com>" }));
    EXPECT_TRUE(message.cc.isEmpty()); // an empty array empties the list
    EXPECT_EQ(message.bcc, QStringList());
    EXPECT_EQ(message.smtpId, "<abc@outlook.com>");
    ASSERT_TRUE(message.body);
    EXPECT_TRUE(message.body->contains("<p>Hello</p>"));
    EXPECT_FALSE(message.body->contains("script"));
    ASSERT_EQ(message.attachments.size(), 2);
    // ContentId is null in the resource. The value found here is the attachment's name without
    // .png, which is also what the cid link in the body refers to.
    EXPECT_EQ(message.attachments[1]->contentId, "image001");
    EXPECT_EQ(message.attachments[0]->messageId, "AAMkAGI2=");
}

TEST_F(Office365MessageTest, AttachmentBytesAreWrittenOnceInsideTheMessagesFolder)
{
    const Message first = Message::fromOffice365Response(jsonObject(office365Resource), office365Summary());
    // No download is started in between: building the message has already written the bytes by the
    // time the path is asked for.
    const QString path = first.attachments[0]->expectedFilePath();
    EXPECT_TRUE(path.startsWith(configuration->messagesDirectory() + "/"));
    // The parent folder step in ../notes.txt does not survive as a path; the file is named
    // _notes.txt.
    EXPECT_TRUE(path.endsWith("/_notes.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "hello");

    // Built again (a refetch): no numbered copy.
    const Message again = Message::fromOffice365Response(jsonObject(office365Resource), office365Summary());
    QStringList files;
    // The walk covers subfolders, so a second copy under another name would show up wherever it
    // was put. The inline image carries no ContentBytes and adds no file.
    QDirIterator it(configuration->messagesDirectory(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    EXPECT_EQ(files, QStringList { path });
}

TEST_F(Office365MessageTest, SameNamedAttachmentsCarryTheirBytesEachToAFileOfItsOwn)
{
    // Both attachments share a name and differ in id and bytes, so the name alone can't decide the
    // path.
    const QJsonObject twins = jsonObject(R"({"Attachments": [
        {"Id": "att-1", "Name": "report.pdf", "ContentType": "application/pdf", "ContentBytes": "Zmlyc3Q="},
        {"Id": "att-2", "Name": "report.pdf", "ContentType": "application/pdf", "ContentBytes": "c2Vjb25k"}]})");
    // The second round must find the same pairing of attachment and file as the first, not swapped
    // bytes or new names.
    for (const char *build : { "first", "a refetch" }) {
        SCOPED_TRACE(build);
        const Message message = Message::fromOffice365Response(twins, office365Summary());
        ASSERT_EQ(message.attachments.size(), 2);
        QFile first(message.attachments[0]->expectedFilePath());
        QFile second(message.attachments[1]->expectedFilePath());
        ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
        EXPECT_EQ(first.readAll(), "first");
        EXPECT_EQ(second.readAll(), "second");
        // Exactly two entries means that both files share one folder and that the refetch added no
        // third. Hidden files are counted so that a leftover would be noticed too.
        EXPECT_EQ(QDir(QFileInfo(first.fileName()).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

TEST_F(Office365MessageTest, TextContentAndMissingPieces)
{
    const Message text = Message::fromOffice365Response(
        jsonObject(R"({"Body": {"ContentType": "text", "Content": "a <script>x</script>\nb"}})"), office365Summary());
    ASSERT_TRUE(text.body);
    // Plain text is escaped rather than stripped of its script tag, its line feed becomes a br,
    // and the whole is wrapped in a paragraph.
    EXPECT_TRUE(text.body->contains("<p>a &lt;script&gt;x&lt;/script&gt;<br>b</p>"));

    // Content without a ContentType gives no body at all, and a subject that is a number counts as
    // missing.
    const Message untyped = Message::fromOffice365Response(
        jsonObject(R"({"Body": {"Content": "<p>x</p>"}, "Subject": 5})"), office365Summary());
    EXPECT_FALSE(untyped.body);
    EXPECT_EQ(untyped.subject, "(No Subject)");
    EXPECT_EQ(untyped.to, QStringList { "meta-to@example.com" }); // a missing key keeps the summary's
    EXPECT_EQ(untyped.from, "meta@example.com");

    // Each key is present but malformed, which differs from a missing key: the summary's addresses
    // are not used, and an entry with no name and no address takes their place.
    const Message odd = Message::fromOffice365Response(
        jsonObject(R"({"From": {"EmailAddress": "x"}, "ToRecipients": [{"Name": "no address record"}],
                       "ReplyTo": [], "Attachments": [{"Id": "a", "ContentBytes": "%%%"}]})"),
        office365Summary());
    // Empty brackets are no address, as on every route.
    EXPECT_EQ(odd.from, " \u2039\u203A");
    EXPECT_EQ(odd.to, QStringList { " \u2039\u203A" });
    EXPECT_FALSE(odd.replyTo);
    ASSERT_EQ(odd.attachments.size(), 1);
    // The bytes are not base64, so the attachment is still listed but nothing is stored for it.
    EXPECT_FALSE(odd.attachments[0]->saved());
}

TEST(Office365Email, ReadsOutlooksShapeAndWritesItsOwn)
{
    const Office365Email full(jsonObject(R"({"EmailAddress": {"Name": "Bob", "Address": "bob@example.com"}})"));
    EXPECT_EQ(full.addressText(), "Bob <bob@example.com>");
    // Reading expects the nested EmailAddress record with capitalised keys, while writing gives a
    // flat record with lower-case keys.
    EXPECT_EQ(full.json(), jsonObject(R"({"name": "Bob", "address": "bob@example.com"})"));
    const Office365Email numbered(jsonObject(R"({"EmailAddress": {"Name": 5, "Address": "a@x.com"}})"));
    EXPECT_EQ(numbered.name, "");
    EXPECT_EQ(numbered.address, "a@x.com");
    // The written form is therefore not readable by the same class: both fields come back empty.
    EXPECT_EQ(Office365Email(full.json()).addressText(), " <>");
}

} // namespace

TEST(Office365Header, NamesTheMembersReadFromAMessageResource)
{
    // Every case, in order, round-trips through its member name.
    for (int i = 0; i <= int(Office365Header::RFCId); ++i) {
        const auto header = Office365Header(i);
        EXPECT_EQ(office365HeaderFromRawValue(rawValue(header)), header) << i;
    }
    EXPECT_EQ(rawValue(Office365Header::Snippet), "BodyPreview");
    EXPECT_EQ(rawValue(Office365Header::Email), "EmailAddress");
    EXPECT_EQ(rawValue(Office365Header::RFCId), "InternetMessageId");
    EXPECT_EQ(office365HeaderFromRawValue(u"BodyPreview"), Office365Header::Snippet);
    // The lookup is case-sensitive and takes the resource's member name, not the name of the
    // enumerator.
    for (const char16_t *unknown : { u"bodypreview", u"Snippet", u"RFCId", u"" })
        EXPECT_EQ(office365HeaderFromRawValue(unknown), std::nullopt);
}
