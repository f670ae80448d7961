// The attachment record in the service's JSON: defaults for whatever is
// missing or of another kind, the round trip, which fields make two records
// the same file, and the file names the attachments of one message get.
#include "Mail/Records/Attachment.h"

#include "support/Fixtures.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonArray>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The 250 milliseconds make a default date that loses its fraction visible.
const QDateTime attachmentStartTime = utc(2024, 3, 1, 12, 0, 0, 250);

// Missing dates default to the current time, so the clock is fixed before each test. Records built
// at different moments of a test then get the same defaults and can be compared.
class AttachmentTest : public ::testing::Test {
protected:
    void SetUp() override { VirtualClock::install(attachmentStartTime); }
};

// Every key has a value unlike its default, so a key that is skipped on reading shows up. The uid
// is the largest unsigned 32-bit number, which a signed 32-bit field could not hold, and
// "localFile" differs from "filename" so that the two cannot be swapped unnoticed.
const char *const fullAttachment = R"({
    "id": "a1", "filename": "plan.pdf", "type": "Application/PDF", "length": 2048,
    "cloudFile": "cf-1", "inline": true, "cloud": true, "cloudUrl": "https://files.example.com/cf-1",
    "created": "2017-06-01T12:00:00.123Z", "updated": "2017-06-02T14:00:00+02:00",
    "contentId": "part1", "messageId": "m1", "threadId": "t1", "draftId": "d1", "accountId": "acc1",
    "folder": "INBOX", "uid": 4294967295, "encoding": "base64", "template": "tpl1", "localFile": "plan (1).pdf"
})";

TEST_F(AttachmentTest, AnEmptyObjectGivesTheDefaults)
{
    const Attachment attachment { QJsonObject {} };
    EXPECT_EQ(attachment.id, "");
    EXPECT_EQ(attachment.name, "");
    EXPECT_EQ(attachment.fileType, "");
    EXPECT_EQ(attachment.cloudFile, "");
    EXPECT_EQ(attachment.cloudUrl, "");
    EXPECT_EQ(attachment.fileSize, 0);
    EXPECT_EQ(attachment.createdDate, attachmentStartTime);
    EXPECT_EQ(attachment.updatedDate, attachmentStartTime);
    // The test is for presence, not for content: an optional holding an empty text or a zero uid
    // would fail here.
    EXPECT_FALSE(attachment.contentId || attachment.messageId || attachment.threadId || attachment.draftId
        || attachment.accountId || attachment.template_ || attachment.folder || attachment.uid || attachment.encoding
        || attachment.localFile);
    EXPECT_FALSE(attachment.inline_);
    EXPECT_FALSE(attachment.cloud);
}

TEST_F(AttachmentTest, ReadsEveryKeyAndWritesItBack)
{
    const Attachment attachment(jsonObject(fullAttachment));
    EXPECT_EQ(attachment.id, "a1");
    EXPECT_EQ(attachment.name, "plan.pdf");
    // The type keeps the letter case it was received in.
    EXPECT_EQ(attachment.fileType, "Application/PDF");
    EXPECT_EQ(attachment.fileSize, 2048);
    EXPECT_EQ(attachment.cloudFile, "cf-1");
    EXPECT_TRUE(attachment.inline_);
    EXPECT_TRUE(attachment.cloud);
    EXPECT_EQ(attachment.cloudUrl, "https://files.example.com/cf-1");
    EXPECT_EQ(attachment.createdDate, utc(2017, 6, 1, 12, 0, 0, 123));
    // The offset is applied on reading: 14:00 at +02:00 is 12:00 UTC.
    EXPECT_EQ(attachment.updatedDate, utc(2017, 6, 2, 12, 0, 0));
    EXPECT_EQ(attachment.contentId, "part1");
    EXPECT_EQ(attachment.messageId, "m1");
    EXPECT_EQ(attachment.threadId, "t1");
    EXPECT_EQ(attachment.draftId, "d1");
    EXPECT_EQ(attachment.accountId, "acc1");
    EXPECT_EQ(attachment.folder, "INBOX");
    EXPECT_EQ(attachment.uid, 4294967295);
    EXPECT_EQ(attachment.encoding, "base64");
    EXPECT_EQ(attachment.template_, "tpl1");
    EXPECT_EQ(attachment.localFile, "plan (1).pdf");

    // Only the dates may differ from the input, because they are written in UTC with three digits
    // of milliseconds. "2017-06-02T14:00:00+02:00" thus becomes "2017-06-02T12:00:00.000Z", while
    // "created" already has that form.
    QJsonObject expected = jsonObject(fullAttachment);
    expected.insert("created", "2017-06-01T12:00:00.123Z");
    expected.insert("updated", "2017-06-02T12:00:00.000Z");
    EXPECT_EQ(attachment.json(), expected);

    // Equality passes over fields such as the content id and the uid, so the JSON of both records
    // is compared as well.
    const Attachment again(attachment.json());
    EXPECT_EQ(again, attachment);
    EXPECT_EQ(again.json(), attachment.json());
}

TEST_F(AttachmentTest, WritesOptionalKeysOnlyWhenSet)
{
    Attachment attachment;
    attachment.id = "a2";
    const QJsonObject json = attachment.json();
    // Sorting keeps the comparison independent of the order in which the keys are returned.
    QStringList keys = json.keys();
    keys.sort();
    EXPECT_EQ(keys,
        QStringList(
            { "cloud", "cloudFile", "cloudUrl", "created", "filename", "id", "inline", "length", "type", "updated" }));
    EXPECT_EQ(json.value("created").toString(), "2024-03-01T12:00:00.250Z");
    // A key that was left out reads back as an unset optional, not as an empty text.
    EXPECT_FALSE(Attachment(json).messageId);
    EXPECT_EQ(Attachment(json), attachment);
}

TEST_F(AttachmentTest, MistypedValuesKeepTheirDefaults)
{
    struct Case {
        const char *json;
        const char *what;
    };
    // Nothing is converted or rounded: "2048" does not become a length, 20.5 is not cut to 20, and
    // 1 does not count as true.
    const Case cases[] = {
        { R"({"id": 7, "filename": ["a"], "type": null, "cloudFile": {}, "cloudUrl": false})", "texts" },
        { R"({"length": "2048"})", "a length as text" },
        { R"({"length": 20.5})", "a fractional length" },
        { R"({"inline": 1, "cloud": "true"})", "flags that are not Booleans" },
        { R"({"created": "yesterday", "updated": 1496318400})", "dates that do not parse" },
        { R"({"created": "2017-06-01 12:00:00Z"})", "a date without its T" },
        { R"({"contentId": 3, "messageId": null, "threadId": [], "draftId": {}, "accountId": true,
              "folder": 1, "uid": "7", "encoding": 0, "template": false, "localFile": ["a"]})",
            "optionals" },
        { R"({"uid": 1.5})", "a fractional uid" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        const Attachment attachment(jsonObject(test.json));
        // The JSON is compared because == would miss a wrongly read folder, uid or flag. The
        // default record gets the same dates only because the clock stands still.
        EXPECT_EQ(attachment.json(), Attachment().json());
    }
}

// Milliseconds are optional and a negative offset is added back: 12:00:00.500 at -01:30 is
// 13:30:00.500 UTC.
TEST_F(AttachmentTest, ReadsDatesWithoutMillisecondsOrWithAnOffset)
{
    const Attachment attachment(
        jsonObject(R"({"created": "2017-06-01T12:00:00Z", "updated": "2017-06-01T12:00:00.500-01:30"})"));
    EXPECT_EQ(attachment.createdDate, utc(2017, 6, 1, 12, 0, 0));
    EXPECT_EQ(attachment.updatedDate, utc(2017, 6, 1, 13, 30, 0, 500));
}

// Each row changes a copy of the full record in one respect and says whether it still counts as
// the same file. A new field in the record needs a row here that settles on which side it falls.
TEST_F(AttachmentTest, EqualityLooksAtTheFileNotAtHowItIsShown)
{
    const Attachment base(jsonObject(fullAttachment));
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas in the rows cannot capture anything.
        void (*change)(Attachment &);
        bool equal;
    };
    // Dates are compared as moments, so another offset changes nothing but one millisecond does.
    // The type is compared with its letter case: "application/pdf" is not equal to
    // "Application/PDF".
    const Case cases[] = {
        { "content id", [](Attachment &a) { a.contentId.reset(); }, true },
        { "inline", [](Attachment &a) { a.inline_ = false; }, true },
        { "cloud flag and url", [](Attachment &a) { a.cloud = false, a.cloudUrl = "x"; }, true },
        { "draft, template, folder, uid, encoding, local file name",
            [](Attachment &a) {
                a.draftId = "d2", a.template_.reset(), a.folder = "Sent", a.uid = 1, a.encoding.reset(),
                a.localFile.reset();
            },
            true },
        { "the same moment in another zone", [](Attachment &a) { a.createdDate = a.createdDate.toOffsetFromUtc(3600); },
            true },
        { "id", [](Attachment &a) { a.id = "a2"; }, false },
        { "created a millisecond later", [](Attachment &a) { a.createdDate = a.createdDate.addMSecs(1); }, false },
        { "updated", [](Attachment &a) { a.updatedDate = a.updatedDate.addSecs(1); }, false },
        { "name", [](Attachment &a) { a.name = "other.pdf"; }, false },
        { "size", [](Attachment &a) { a.fileSize = 1; }, false },
        { "type", [](Attachment &a) { a.fileType = "application/pdf"; }, false },
        { "cloud file", [](Attachment &a) { a.cloudFile = "cf-2"; }, false },
        { "message", [](Attachment &a) { a.messageId = "m2"; }, false },
        { "thread absent", [](Attachment &a) { a.threadId.reset(); }, false },
        { "account absent", [](Attachment &a) { a.accountId.reset(); }, false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        Attachment changed = base;
        test.change(changed);
        // Both orders are checked, since equality has to be symmetric.
        EXPECT_EQ(changed == base, test.equal);
        EXPECT_EQ(base == changed, test.equal);
    }
}

class AttachmentFileNames : public ::testing::Test {
protected:
    // The configuration member is initialised before SetUp runs, so its directory can be read
    // here. The "m1" must match the message id that the tests give their attachments, and the
    // closing slash lets a file name be appended directly.
    void SetUp() override { folder = configuration->messagesDirectory() + "/m1/"; }
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    QString folder;
};

TEST_F(AttachmentFileNames, EachFileOfAMessageGetsANameOfItsOwnAndTheSameAgain)
{
    // The defaults describe an ordinary attached file, so a row spells out only what sets its part
    // apart.
    struct Part {
        QString name;
        QString type = "application/pdf";
        std::optional<QString> contentId = std::nullopt;
        bool inline_ = false;
    };
    struct Case {
        const char *what;
        std::vector<Part> parts;
        QStringList files;
    };
    // A number goes before the extension and skips names that another part has outright. In the
    // first row the second "report.pdf" cannot become "report (1).pdf", which the third part
    // holds, so it gets (2) and the fourth gets (3). Slashes and backslashes turn into underscores
    // before names are compared. An image takes its content id "logo" instead of "logo.png", but
    // the inline image takes its own id "p-3" even though it has a content id.
    const Case cases[] = {
        { "one name numbered past every plain name",
            { { "report.pdf" }, { "report.pdf" }, { "report (1).pdf" }, { "report.pdf" } },
            { "report.pdf", "report (2).pdf", "report (1).pdf", "report (3).pdf" } },
        { "names that are one once made safe", { { "a/b" }, { "a_b" }, { "a\\b" } }, { "a_b", "a_b (1)", "a_b (2)" } },
        { "unnamed parts", { { "" }, { "" } }, { "attachment", "attachment (1)" } },
        { "an image by its content id, an inline part by its id",
            { { "logo.png", "image/png", QString("logo") }, { "logo" }, { "x.png", "image/png", QString("c"), true },
                { "p-3" } },
            { "logo", "logo (1)", "p-3", "p-3 (1)" } },
        { "names apart by letter case stay apart", { { "Report.pdf" }, { "report.pdf" } },
            { "Report.pdf", "report.pdf" } },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        // The list starts with a null entry, which nameFiles has to pass over; this is why the
        // parts are read from index 1 on.
        QList<std::shared_ptr<Attachment>> attachments { nullptr };
        int number = 0;
        for (const Part &part : test.parts) {
            auto attachment = std::make_shared<Attachment>();
            // Ids count from "p-1" in each case, which makes the third part "p-3", the name
            // expected in the row on inline parts.
            attachment->id = "p-" + QString::number(++number);
            attachment->messageId = "m1";
            attachment->name = part.name;
            attachment->fileType = part.type;
            attachment->contentId = part.contentId;
            attachment->inline_ = part.inline_;
            attachments.append(attachment);
        }
        // The names are written into the shared records themselves, so the loop below reads them
        // through the same pointers.
        Attachment::nameFiles(attachments);
        QStringList files;
        for (const auto &attachment : attachments.mid(1)) {
            files.append(attachment->localFile.value_or("(none)"));
            EXPECT_EQ(attachment->expectedFilePath(), folder + attachment->localFile.value_or("(none)"));
        }
        EXPECT_EQ(files, test.files);
        // The first of each name is where a record kept from before, without
        // a name of its own, finds its file.
        Attachment before = *attachments[1];
        // This is a copy, so clearing the name leaves the record in the list alone. Without a
        // stored name the path is worked out from the other fields and must lead to the same file.
        before.localFile.reset();
        EXPECT_EQ(before.expectedFilePath(), attachments[1]->expectedFilePath());
        // Read again: the same names.
        for (const auto &attachment : attachments.mid(1))
            attachment->localFile = "stale";
        // Names already present are overwritten and not taken into account, so the same parts in
        // the same order get the same names again.
        Attachment::nameFiles(attachments);
        QStringList again;
        for (const auto &attachment : attachments.mid(1))
            again.append(attachment->localFile.value_or("(none)"));
        EXPECT_EQ(again, test.files);
    }
}

// A stored name may hold path parts or nothing at all, and the resulting path must still be a
// single entry directly inside the message's folder.
TEST_F(AttachmentFileNames, AStoredNameFromOutsideStaysOneFileInTheFolder)
{
    // The last value is an empty text inside a set optional, which is a different case from an
    // unset local name.
    for (const QString &stored : { QString("../../escape.txt"), QString("/etc/passwd"), QString(".."), QString() }) {
        SCOPED_TRACE(stored.toStdString());
        Attachment attachment;
        attachment.messageId = "m1";
        attachment.name = "report.pdf";
        attachment.localFile = stored;
        const QString path = attachment.expectedFilePath();
        // The test must stop here on failure, since cutting off the folder's length below makes
        // sense only if the path begins with the folder.
        ASSERT_TRUE(path.startsWith(folder));
        const QString file = path.mid(folder.size());
        // Refusing a leading dot covers "..", which contains no slash and would otherwise name the
        // parent folder.
        EXPECT_FALSE(file.isEmpty() || file.contains('/') || file.startsWith('.')) << file.toStdString();
    }
}

} // namespace
