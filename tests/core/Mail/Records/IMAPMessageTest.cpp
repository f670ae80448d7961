// A message from the application's IMAP message and the service's summary of
// it: what comes from which, the reply-to fallback, the body chain, and the
// attachments that are kept, located by folder and UID, with the bytes they
// carry written once inside the message's folder.
#include "Mail/Records/Message.h"
#include "Mail/Records/ThreadMessage.h"

#include "IMAP/IMAPMessage.h"
#include "support/Fixtures.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Combines a fetched IMAP message with the service's summary through Message::fromIMAPMessage and
// checks the result, down to the attachment files on disk. fetched() and imapSummary() give
// matching inputs whose values differ, and a test changes the one field it is about before
// building. Folder and UID are passed in separately and end up on each kept attachment. The clock
// stands at this time, so creation dates can be compared exactly, and the test configuration
// supplies the directory the files are written to.
const QDateTime buildTime = utc(2024, 3, 1, 12, 0, 0);

class IMAPMessageTest : public ::testing::Test {
protected:
    void SetUp() override { VirtualClock::install(buildTime); }
    // Initialised with the fixture object, before SetUp runs, and held until the test is over; the
    // attachment tests look for their files under its messages directory.
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
};

// The service's summary: unread, starred, sent, tracked, with addresses,
// a mailbox thread id and a Message-ID of its own.
ThreadMessage imapSummary(const char *replyTo = R"("meta-reply@example.com")")
{
    // The reply-to is pasted in as raw JSON, so a caller passes either a string with its quotes or
    // the bare word null. The tracked flag is false here and true in fetched(), which shows whose
    // flag is used.
    return ThreadMessage(jsonObject(QByteArray(R"({"id": "m-service", "internal": "2024-02-28T09:30:00.000Z",
        "read": false, "starred": true, "sent": true, "tracked": false, "tracks": 3, "snippet": "service snippet",
        "from": "meta@example.com", "to": ["meta-to@example.com"], "cc": ["meta-cc@example.com"],
        "bcc": ["meta-bcc@example.com"], "rfcId": "<meta@example.com>", "subject": "Service subject",
        "imap": [{"folder": "INBOX", "uid": 7}], "replyTo": )")
                             + replyTo + "}"),
        "box1", "t1", QString("api-meta"));
}

// For data, no value means that no bytes were fetched, while an empty array means a file of zero
// bytes did arrive. The two lead to different results. The stated size is 120 in both cases.
IMAPAttachment attachment(const QString &id, std::optional<QString> filename, std::optional<QString> contentId,
    std::optional<QByteArray> data = std::nullopt)
{
    IMAPAttachment attachment;
    attachment.uniqueId = id;
    attachment.filename = std::move(filename);
    attachment.contentId = std::move(contentId);
    attachment.mimeType = QStringLiteral("image/png");
    attachment.size = 120;
    attachment.encoding = QStringLiteral("base64");
    attachment.data = std::move(data);
    return attachment;
}

// The values invite clean-up: a quoted name with a comma, a tab, and "&amp;" in the subject and
// preview. A step that tidied or decoded them would change the text and fail the comparison.
IMAPMessage fetched()
{
    IMAPMessage message;
    message.rfcId = "<abc@mail.example.org>";
    message.from = "\"Smith, Ann\" <ann@example.org>";
    message.to = { "bob@example.org", "Carol <carol@example.org>" };
    message.cc = {};
    message.bcc = { "dave@example.org" };
    message.subject = "Plans\tfor &amp; Monday";
    message.preview = "Hello &amp; welcome";
    message.body = "<html><body><p>Hello</p><script>steal()</script><img src=\"cid:logo@x\"></body></html>";
    message.isTracked = true;
    return message;
}

TEST_F(IMAPMessageTest, SummaryGivesIdentityDateAndFlagsTheMessageEverythingElse)
{
    const Message message = Message::fromIMAPMessage(fetched(), imapSummary(), "INBOX", 42);
    // Unlike a Gmail message, this one keeps the id of the summary; the fetched message
    // contributes its Message-ID as smtpId only.
    EXPECT_EQ(message.id, "m-service");
    EXPECT_EQ(message.accountId, "box1");
    EXPECT_EQ(message.threadId, "t1");
    EXPECT_EQ(message.threadApiId, std::nullopt); // the summary's mailbox thread id means nothing here
    EXPECT_EQ(message.date, utc(2024, 2, 28, 9, 30, 0));
    EXPECT_FALSE(message.read);
    EXPECT_TRUE(message.starred);
    EXPECT_TRUE(message.sent);
    EXPECT_EQ(message.tracks, 3);
    EXPECT_FALSE(message.isTracked); // the summary's, not the application's

    // Taken as they arrive: no address clean-up, entity decoding or line
    // stripping.
    EXPECT_EQ(message.from, "\"Smith, Ann\" <ann@example.org>");
    EXPECT_EQ(message.to, QStringList({ "bob@example.org", "Carol <carol@example.org>" }));
    EXPECT_TRUE(message.cc.isEmpty()); // an empty list replaces the summary's
    EXPECT_EQ(message.bcc, QStringList { "dave@example.org" });
    EXPECT_EQ(message.subject, "Plans\tfor &amp; Monday");
    EXPECT_EQ(message.preview, "Hello &amp; welcome");
    EXPECT_EQ(message.smtpId, "<abc@mail.example.org>");

    // Received mail: the body goes through the whole chain.
    ASSERT_TRUE(message.body);
    EXPECT_TRUE(message.body->contains("<p>Hello</p>"));
    // The script element is removed together with its content, so neither the tag name nor the
    // call inside it may be found.
    EXPECT_FALSE(message.body->contains("script"));
    EXPECT_FALSE(message.body->contains("steal"));

    // An empty subject is kept as it is; neither "(No Subject)" nor the summary's subject takes
    // its place.
    IMAPMessage untitled = fetched();
    untitled.subject.clear();
    EXPECT_EQ(Message::fromIMAPMessage(untitled, imapSummary(), "INBOX", 42).subject, "");
}

TEST_F(IMAPMessageTest, ReplyToFallsBackToTheSummarys)
{
    // The fetched reply-to wins when there is one, then the summary's is used, and with neither
    // the field stays unset.
    const struct {
        std::optional<QString> fetched;
        const char *summaryReplyTo;
        std::optional<QString> expected;
    } cases[] = {
        { "Ann <reply@example.org>", R"("meta-reply@example.com")", "Ann <reply@example.org>" },
        { std::nullopt, R"("meta-reply@example.com")", "meta-reply@example.com" },
        { std::nullopt, "null", std::nullopt },
    };
    for (const auto &c : cases) {
        IMAPMessage message = fetched();
        message.replyTo = c.fetched;
        EXPECT_EQ(Message::fromIMAPMessage(message, imapSummary(c.summaryReplyTo), "INBOX", 1).replyTo, c.expected)
            << c.summaryReplyTo;
    }
}

TEST_F(IMAPMessageTest, QuotedHistoryIsSplitOff)
{
    IMAPMessage message = fetched();
    // The "wrote:" line followed by a blockquote is what marks the start of the quoted history in
    // this body.
    message.body = "<p>Sounds good</p><div>On Mon, Feb 26, 2024, Bob wrote:</div><blockquote>earlier</blockquote>";
    const Message built = Message::fromIMAPMessage(message, imapSummary(), "INBOX", 1);
    // Both values are dereferenced below, so the test has to end here if either is missing.
    ASSERT_TRUE(built.body && built.history);
    EXPECT_TRUE(built.body->contains("Sounds good"));
    EXPECT_FALSE(built.body->contains("earlier"));
    // The history begins with the marker, and the quoted text is moved there, not copied: the body
    // no longer contains it.
    EXPECT_TRUE(built.history->startsWith(Message::historyMarker()));
    EXPECT_TRUE(built.history->contains("earlier"));
}

TEST_F(IMAPMessageTest, KeepsNamedAndInlineAttachmentsEachLocatedByFolderAndUid)
{
    IMAPMessage message = fetched();
    // The second entry has neither a file name nor a content id and is left out. The first is kept
    // for its name and the third for its content id, which an image shown inside the body refers
    // to.
    message.attachments = { attachment("2", "report.pdf", std::nullopt), attachment("3", std::nullopt, std::nullopt),
        attachment("1.2", std::nullopt, "logo@x") };
    message.attachments[0].mimeType = std::nullopt;
    // This is 2^32 - 1, the largest UID that IMAP's unsigned 32-bit number can hold. It has to be
    // carried in a 64-bit integer, since a signed 32-bit one ends at 2147483647.
    const Message built = Message::fromIMAPMessage(message, imapSummary(), "Archive/2024", 4294967295LL);

    ASSERT_EQ(built.attachments.size(), 2);
    const Attachment &file = *built.attachments[0];
    EXPECT_EQ(file.id, "2");
    EXPECT_EQ(file.name, "report.pdf");
    EXPECT_EQ(file.fileType, ""); // no type given keeps the default
    EXPECT_EQ(file.contentId, std::nullopt);
    EXPECT_EQ(file.fileSize, 120);
    EXPECT_EQ(file.encoding, "base64");
    EXPECT_EQ(file.messageId, "m-service");
    EXPECT_EQ(file.threadId, "t1");
    EXPECT_EQ(file.accountId, "box1");
    EXPECT_EQ(file.createdDate, buildTime); // built now, not at the message's date
    EXPECT_EQ(file.updatedDate, buildTime);

    // Index 1 is the third part fetched: the dropped one leaves no gap, and the order of the
    // others is unchanged.
    const Attachment &image = *built.attachments[1];
    EXPECT_EQ(image.id, "1.2");
    // A missing file name becomes empty text here, while a missing content id above stays unset.
    EXPECT_EQ(image.name, "");
    EXPECT_EQ(image.contentId, "logo@x");
    EXPECT_EQ(image.fileType, "image/png");

    for (const auto &kept : built.attachments) {
        EXPECT_EQ(kept->folder, "Archive/2024");
        EXPECT_EQ(kept->uid, 4294967295LL);
        EXPECT_FALSE(kept->saved()); // no bytes came with them
    }
}

TEST_F(IMAPMessageTest, CarriedBytesAreWrittenOnceInsideTheMessagesFolder)
{
    IMAPMessage message = fetched();
    // The first name tries to climb two directories up. The second file carries zero bytes, which
    // is not the same as carrying none.
    message.attachments = { attachment("2", "../../escape.txt", std::nullopt, QByteArray("hello")),
        attachment("4", "empty.txt", std::nullopt, QByteArray()) };
    const Message first = Message::fromIMAPMessage(message, imapSummary(), "INBOX", 42);
    ASSERT_EQ(first.attachments.size(), 2);
    const Attachment &file = *first.attachments[0];
    EXPECT_EQ(file.fileSize, 5); // the bytes' size, over the stated one
    EXPECT_EQ(first.attachments[1]->fileSize, 0);
    // The path is asked of the attachment, not put together here, because the stored name need not
    // be the one the sender gave.
    const QString path = file.expectedFilePath();
    EXPECT_TRUE(path.startsWith(configuration->messagesDirectory() + "/"));
    // The prefix check alone is not enough: a path can begin with the messages directory and still
    // leave it through a ".." further on.
    EXPECT_FALSE(path.contains("/../"));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "hello");
    // An empty file counts as saved, so it was really created and not skipped for having no
    // content.
    EXPECT_TRUE(first.attachments[1]->saved());

    // Built again (a refetch): the files are there, no numbered copies.
    const Message again = Message::fromIMAPMessage(message, imapSummary(), "INBOX", 42);
    QStringList files;
    // The walk takes in all subdirectories, so a numbered copy made by the second build would show
    // up wherever it was put. The iterator promises no order, hence the sorting of both lists.
    QDirIterator it(configuration->messagesDirectory(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    QStringList expected { path, first.attachments[1]->expectedFilePath() };
    expected.sort();
    EXPECT_EQ(files, expected);
}

TEST_F(IMAPMessageTest, SameNamedPartsCarryTheirBytesEachToAFileOfItsOwn)
{
    IMAPMessage message = fetched();
    message.attachments = { attachment("2", "report.pdf", std::nullopt, QByteArray("first")),
        attachment("3", "report.pdf", std::nullopt, QByteArray("second")) };
    // The first round creates the files and the second finds them already there. Both must end
    // with the same names and contents, so the way a part gets its name has to be repeatable.
    for (const char *build : { "first", "a refetch" }) {
        SCOPED_TRACE(build);
        const Message built = Message::fromIMAPMessage(message, imapSummary(), "INBOX", 42);
        ASSERT_EQ(built.attachments.size(), 2);
        QFile first(built.attachments[0]->expectedFilePath());
        QFile second(built.attachments[1]->expectedFilePath());
        ASSERT_TRUE(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
        EXPECT_EQ(first.readAll(), "first");
        EXPECT_EQ(second.readAll(), "second");
        // The number goes before the extension. The first part keeps the plain name, and the
        // second may not take over or overwrite its file.
        EXPECT_EQ(QFileInfo(second.fileName()).fileName(), "report (1).pdf");
        // Still two files after the second round, so no "report (2).pdf" was added. Hidden files
        // are counted as well, which would reveal a leftover whose name begins with a dot.
        EXPECT_EQ(QDir(QFileInfo(first.fileName()).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

} // namespace
