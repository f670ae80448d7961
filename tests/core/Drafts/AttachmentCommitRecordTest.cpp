// The attachment commit record in a real store file, and the attachment
// records the upload queue builds.
#include "Drafts/AttachmentCommit.h"

#include "Base/Store/Cache.h"
#include "Drafts/Draft.h"

#include "support/Fixtures.h"
#include "support/QtPrinters.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// One account of each type, so a test can tell from the account type which account was looked up.
// The type text "microsoft" stands for AccountType::office365.
const char *const commitRecordUser = R"({"id": "u", "accounts": [
    {"id": "g1", "type": "google", "email": "ada@example.com"},
    {"id": "m1", "type": "microsoft", "email": "ada@work.example"},
    {"id": "i1", "type": "imap", "email": "ada@mail.example"}]})";

class AttachmentCommitRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The configuration is set up before anyone signs in, and the pointer is kept as a member
        // so that it lasts for the whole test.
        configuration = TestCoreConfiguration::configure();
        signIn(commitRecordUser);
    }
    void TearDown() override { signIn(nullptr); }

    static AttachmentCommit storedAndRead(const AttachmentCommit &commit)
    {
        // These are EXPECTs, so a failed save or read still returns a value. That value is a
        // default commit with a fresh id, which cannot equal the one the caller passed in.
        EXPECT_TRUE(Cache::sharedInstance().save(commit));
        const std::optional<AttachmentCommit> read
            = Cache::sharedInstance().fetchSingle<AttachmentCommit>(commit.singleQuery());
        EXPECT_TRUE(read);
        return read.value_or(AttachmentCommit());
    }

    // The stored commit after one attribute of its row was set to value.
    static AttachmentCommit readWith(const QString &attribute, const QVariant &value)
    {
        AttachmentCommit commit;
        commit.draftId = "d1";
        EXPECT_TRUE(Cache::sharedInstance().save(commit));
        // Sets the column's text directly instead of going through the enum, so that texts the
        // type itself would not write can be read back.
        EXPECT_TRUE(
            Cache::sharedInstance().setAttribute(AttachmentCommit::entityName(), { commit.id }, attribute, value));
        return Cache::sharedInstance().fetchSingle<AttachmentCommit>(commit.singleQuery()).value_or(AttachmentCommit());
    }

    // Installed by a member initializer, hence before SetUp runs. Creation dates then come from
    // this fixed time and can be compared exactly.
    VirtualClock &clock = VirtualClock::install(utc(2024, 3, 5, 12, 0, 0));
    std::shared_ptr<TestCoreConfiguration> configuration;
};

TEST_F(AttachmentCommitRecordTest, RoundTripKeepsEveryFieldButTheLocalFile)
{
    struct Case {
        const char *name;
        std::function<void(AttachmentCommit &)> fill;
    };
    // Between them the cases set every optional reference, four statuses and several account
    // types. The template case adds an id of its own and a file name outside Latin script, which
    // has to survive storage unchanged.
    const std::vector<Case> cases = {
        { "defaults", [](AttachmentCommit &) {} },
        { "forward",
            [](AttachmentCommit &c) {
                c.draftId = "d1";
                c.accountId = "m1";
                c.messageId = "msg";
                c.attachmentId = "att";
                c.accountType = AccountType::office365;
                c.status = CommitStatus::Processing;
                c.filename = "report.pdf";
            } },
        { "template",
            [](AttachmentCommit &c) {
                c.id = "tpl-att";
                c.draftId = "d2";
                c.template_ = "t1";
                c.inline_ = true;
                c.status = CommitStatus::Complete;
                c.accountType = AccountType::icloud;
                c.filename = "логотип 🎉.png";
            } },
        { "failed user's file",
            [](AttachmentCommit &c) {
                c.draftId = "d3";
                c.status = CommitStatus::Error;
                c.accountType = AccountType::unknown;
                c.localUrl = "file:///home/ada/a.txt";
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AttachmentCommit commit;
        c.fill(commit);
        // Copied from the commit itself, because a second default commit would have a different
        // id. Only localUrl is cleared, since it is not stored; the last case is the one that sets
        // it.
        AttachmentCommit expected = commit;
        expected.localUrl.clear();
        EXPECT_EQ(storedAndRead(commit), expected);
    }
}

TEST_F(AttachmentCommitRecordTest, StoredTextsBecomeTheirCases)
{
    EXPECT_EQ(readWith("status", "processing").status, CommitStatus::Processing);
    EXPECT_EQ(readWith("status", "error").status, CommitStatus::Error);
    // An unknown status reads as Ready. The match is case-sensitive, so "Complete" with a capital
    // counts as unknown too.
    EXPECT_EQ(readWith("status", "uploading").status, CommitStatus::Ready);
    EXPECT_EQ(readWith("status", "Complete").status, CommitStatus::Ready);
    // The stored text for office365 is "microsoft". The enum's own name is not a known text and
    // falls back to google, as the next line shows.
    EXPECT_EQ(readWith("accountType", "microsoft").accountType, AccountType::office365);
    EXPECT_EQ(readWith("accountType", "office365").accountType, AccountType::google);
    EXPECT_EQ(readWith("accountType", "imap").accountType, AccountType::imap);
}

TEST_F(AttachmentCommitRecordTest, NewCommitsHaveFreshIdsAndStartReady)
{
    // Two commits made at the same clock time must still differ in id, so the id cannot rest on
    // the time alone.
    const AttachmentCommit first;
    const AttachmentCommit second;
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.id.size(), 24);
    EXPECT_EQ(first.id, first.id.toLower());
    EXPECT_EQ(first.status, CommitStatus::Ready);
    EXPECT_EQ(first.createdDate, clock.currentDateTime());
}

TEST_F(AttachmentCommitRecordTest, CopiesOfAttachmentsTakeWhatTheirKindNeeds)
{
    Attachment ofTemplate;
    ofTemplate.id = "ta1";
    ofTemplate.name = "terms.pdf";
    ofTemplate.template_ = "t1";
    ofTemplate.inline_ = true;
    ofTemplate.accountId = "g1";
    // A template's attachment keeps its id and inline flag in the copy. The account type is not on
    // the attachment; it is found by looking up g1 among the signed-in user's accounts.
    const AttachmentCommit templateCopy(ofTemplate, "d1");
    EXPECT_EQ(templateCopy.id, "ta1");
    EXPECT_EQ(templateCopy.template_, "t1");
    EXPECT_TRUE(templateCopy.inline_);
    EXPECT_EQ(templateCopy.draftId, "d1");
    EXPECT_EQ(templateCopy.filename, "terms.pdf");
    EXPECT_EQ(templateCopy.accountId, "g1");
    EXPECT_EQ(templateCopy.accountType, AccountType::google);
    EXPECT_FALSE(templateCopy.messageId);

    Attachment ofMessage;
    ofMessage.id = "ma1";
    ofMessage.name = "photo.jpg";
    ofMessage.messageId = "msg1";
    ofMessage.accountId = "m1";
    ofMessage.inline_ = true;
    const AttachmentCommit forward(ofMessage, "d2");
    // An attachment of a message gets a fresh commit id, and its own id moves to attachmentId,
    // next to the message it came from. The inline flag is dropped although the source has it set.
    EXPECT_NE(forward.id, "ma1");
    EXPECT_EQ(forward.attachmentId, "ma1");
    EXPECT_EQ(forward.messageId, "msg1");
    EXPECT_FALSE(forward.inline_);
    EXPECT_FALSE(forward.template_);
    EXPECT_EQ(forward.accountId, "m1");
    EXPECT_EQ(forward.accountType, AccountType::office365);

    // An account that is not the user's, or nobody signed in: no account.
    ofMessage.accountId = "elsewhere";
    const AttachmentCommit foreign(ofMessage, "d2");
    // The lookup fails, so the unknown account id is not carried over and the type stays at
    // google.
    EXPECT_FALSE(foreign.accountId);
    EXPECT_EQ(foreign.accountType, AccountType::google);
    // Account i1 does belong to the user and would give imap while signed in, so the google below
    // shows that the lookup found nothing.
    ofMessage.accountId = "i1";
    signIn(nullptr);
    const AttachmentCommit signedOut(ofMessage, "d2");
    EXPECT_FALSE(signedOut.accountId);
    EXPECT_EQ(signedOut.accountType, AccountType::google);
}

TEST_F(AttachmentCommitRecordTest, UsersFileTakesTheDraftsAccount)
{
    Draft draft;
    draft.id = "d1";
    draft.accountId = "i1";
    // The file has no account of its own; the id comes from the draft, and the type from the
    // user's account with that id.
    const AttachmentCommit commit(draft, "file:///tmp/a.txt");
    EXPECT_EQ(commit.draftId, "d1");
    EXPECT_EQ(commit.localUrl, "file:///tmp/a.txt");
    EXPECT_EQ(commit.accountId, "i1");
    EXPECT_EQ(commit.accountType, AccountType::imap);

    signIn(nullptr);
    const AttachmentCommit signedOut(draft, "file:///tmp/a.txt");
    // Without a user the type is unknown here, whereas a commit made from a message's attachment
    // falls back to google.
    EXPECT_EQ(signedOut.accountType, AccountType::unknown);
}

TEST_F(AttachmentCommitRecordTest, UploadQueueAttachmentRecords)
{
    // The record starts with an empty id and names the uploaded cloud file. The flag passed as
    // third argument ends up in cloud.
    const Attachment toDraft = Attachment::uploadedToDraft("a.txt", "cf1", true, QString("d1"));
    EXPECT_TRUE(toDraft.id.isEmpty());
    EXPECT_EQ(toDraft.name, "a.txt");
    EXPECT_EQ(toDraft.cloudFile, "cf1");
    EXPECT_TRUE(toDraft.cloud);
    EXPECT_EQ(toDraft.draftId, "d1");
    EXPECT_FALSE(toDraft.template_);
    EXPECT_EQ(toDraft.createdDate, clock.currentDateTime());

    // An upload to a template names the template and no draft, the reverse of the record above.
    const Attachment toTemplate = Attachment::uploadedToTemplate("b.txt", "cf2", false, "t1");
    EXPECT_EQ(toTemplate.template_, "t1");
    EXPECT_FALSE(toTemplate.draftId);
    EXPECT_FALSE(toTemplate.cloud);

    AttachmentCommit commit;
    commit.id = "ta1";
    commit.draftId = "d1";
    commit.template_ = "t1";
    commit.inline_ = true;
    commit.accountId = "g1";
    commit.filename = "terms.pdf";
    // Set only to show that the template copy leaves it out: the JSON below must have no messageId
    // key.
    commit.messageId = "ignored";
    const Attachment copy = commit.templateAttachment();
    const QJsonObject json = copy.json();
    EXPECT_EQ(json.value("id"), "ta1");
    EXPECT_EQ(json.value("filename"), "terms.pdf");
    EXPECT_EQ(json.value("template"), "t1");
    EXPECT_EQ(json.value("draftId"), "d1");
    EXPECT_EQ(json.value("accountId"), "g1");
    EXPECT_EQ(json.value("inline"), true);
    // These fields must be present with their empty values. A missing key would read as an
    // undefined value, which equals neither false, an empty string nor zero.
    EXPECT_EQ(json.value("cloud"), false);
    EXPECT_EQ(json.value("cloudFile"), "");
    EXPECT_EQ(json.value("length"), 0);
    EXPECT_FALSE(json.contains("messageId"));

    // A copy without account or draft id still names its (empty) draft.
    const Attachment bare = AttachmentCommit().templateAttachment();
    // The draft id is optional, and an unset one would not equal an empty string, so this proves
    // that it was set. The account id, in contrast, is left out of the JSON altogether.
    EXPECT_EQ(bare.draftId, "");
    EXPECT_FALSE(bare.json().contains("accountId"));
}

} // namespace
