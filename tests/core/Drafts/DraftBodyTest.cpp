// The operations that rewrite a draft's body: the signature switch, the
// clean-ups of a save, the split of the quoted history, the sent message.
#include "Drafts/Draft.h"

#include "Mail/Records/Message.h"
#include "SupportingFiles/HtmlDocument.h"
#include "User/Account.h"
#include "User/SignatureFolders.h"
#include "User/User.h"

#include "support/Fixtures.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

class DraftBodyTest : public ::testing::Test {
protected:
    // Runs before each test, so a test that signs out or changes the user does not affect the next
    // one.
    void SetUp() override
    {
        configuration = TestCoreConfiguration::configure();
        // The four accounts cover the cases the tests need: a1 has a signature with a line break,
        // a2 one without, a3 has none, and al is an alias whose "account" points to a2. In a raw
        // string the \n stays two characters, and it is the JSON parser that turns it into a real
        // line break.
        user = signIn(R"({"id": "u", "email": "ada@example.com", "accounts": [
            {"id": "a1", "type": "google", "email": "ada@example.com", "signature": "<b>First\nsig</b>"},
            {"id": "a2", "type": "imap", "email": "ada@work.example", "signature": "<i>Second sig</i>"},
            {"id": "a3", "type": "imap", "email": "plain@work.example"},
            {"id": "al", "type": "alias", "account": "a2", "email": "boss@work.example"}]})");
    }
    void TearDown() override { signIn(nullptr); }

    // The id is fixed at d1 because the signature image cases compare it with data-ov-draft-id. No
    // thread id is set, so the draft counts as a first message until a test gives it one.
    static Draft draftWithBody(const QString &body)
    {
        Draft draft;
        draft.id = "d1";
        draft.body = body;
        return draft;
    }
    // The body element's inner HTML after a parse, as the clean-ups write it.
    static QString normalised(const QString &html) { return HtmlDocument(html).body().innerHtml(); }

    std::shared_ptr<TestCoreConfiguration> configuration;
    std::shared_ptr<User> user;
};

TEST_F(DraftBodyTest, SwitchingTheSenderLeavesOneSignatureWhereTheFirstStood)
{
    Draft draft = draftWithBody("<p>Hi</p><div id=\"osignature\"><b>Old</b></div><p>after</p>");
    // Two switches in a row: the first replaces the old block, the second has to find the block
    // the first one wrote. This works only if the new block carries the id osignature again and
    // stays between the two paragraphs.
    draft.replaceSignature(*user->accountForId("a1"));
    draft.replaceSignature(*user->accountForId("a2"));
    EXPECT_EQ(draft.body, normalised("<p>Hi</p><div id=\"osignature\"><i>Second sig</i></div><p>after</p>"));

    // No block yet: the new one goes at the end; line breaks become blanks.
    Draft fresh = draftWithBody("<p>Hi</p>");
    // The signature of a1 reaches the draft as "First", a line break, then "sig", and must come
    // out as "First sig".
    fresh.replaceSignature(*user->accountForId("a1"));
    EXPECT_EQ(fresh.body, "<p>Hi</p><div id=\"osignature\"><b>First sig</b></div>");
    // An account without signature changes nothing.
    fresh.replaceSignature(*user->accountForId("a3"));
    // The block of a1 stays: switching to an account without a signature does not remove the one
    // already there.
    EXPECT_EQ(fresh.body, "<p>Hi</p><div id=\"osignature\"><b>First sig</b></div>");
}

TEST_F(DraftBodyTest, TheCleanUpsOfASave)
{
    // The class with a tab in it shows that class names are separated by any blank, not just a
    // space, and the "-wide" case that a name has to match whole. An image source is rewritten
    // only when the image has an id, has no template id and does not already start with "cid:".
    const struct {
        const char *name;
        QString body;
        QString expected;
        // True only where an element with the id ov-calendar-invite is left after the close bars
        // are gone. The order matters: in the third case the card sits inside a close bar, so
        // looking for the card first would keep an invitation whose card is then deleted.
        bool keepsInvite;
    } cases[] = {
        { "close bars go",
            "<div id=\"ov-lp-id-1\"><div class=\"ov-lp-close-buttons\"><a href=\"close-1\">x</a></div>card</div>",
            "<div id=\"ov-lp-id-1\">card</div>", false },
        { "an invitation card keeps the invitation",
            "<div id=\"ov-calendar-invite\"><div class=\"ov-calendar-invite ov-x\" id=\"i\"><div "
            "class=\"ov-lp-close-buttons\"></div>Meet</div></div>",
            "<div id=\"ov-calendar-invite\"><div class=\"ov-calendar-invite ov-x\" id=\"i\">Meet</div></div>", true },
        { "a card inside a close bar goes with it, and so does the invitation",
            "<div class=\"ov-lp-close-buttons\"><div id=\"ov-calendar-invite\">Meet</div></div><p>Hi</p>", "<p>Hi</p>",
            false },
        { "a close bar among other classes goes; a longer class name is another one",
            "<div class=\"card\tov-lp-close-buttons\">x</div><div class=\"ov-lp-close-buttons-wide\">y</div>",
            "<div class=\"ov-lp-close-buttons-wide\">y</div>", false },
        { "an inline image gets its content id",
            "<img id=\"ov-inline-id-c42\" class=\"ov-inline-image\" src=\"file:///tmp/a.png\">",
            "<img id=\"ov-inline-id-c42\" class=\"ov-inline-image\" src=\"cid:c42\">", false },
        { "an id without the prefix is the content id", "<img id=\"c7\" class=\"ov-inline\" src=\"a.png\">",
            "<img id=\"c7\" class=\"ov-inline\" src=\"cid:c7\">", false },
        { "a template's image keeps its source",
            "<img id=\"ov-inline-id-c1\" class=\"ov-inline\" data-ov-template-id=\"t\" src=\"a.png\">",
            "<img id=\"ov-inline-id-c1\" class=\"ov-inline\" data-ov-template-id=\"t\" src=\"a.png\">", false },
        { "a content id stays", "<img id=\"ov-inline-id-c1\" class=\"ov-inline\" src=\"cid:other\">",
            "<img id=\"ov-inline-id-c1\" class=\"ov-inline\" src=\"cid:other\">", false },
        { "no id, no change", "<img class=\"ov-inline\" src=\"a.png\">", "<img class=\"ov-inline\" src=\"a.png\">",
            false },
        { "this draft's signature image gets its image id",
            "<img data-ov-signature-image-id=\"s9\" data-ov-draft-id=\"d1\" src=\"/sig/s9.png\">",
            "<img data-ov-signature-image-id=\"s9\" data-ov-draft-id=\"d1\" src=\"s9\">", false },
        { "another draft's keeps its source",
            "<img data-ov-signature-image-id=\"s9\" data-ov-draft-id=\"d2\" src=\"/sig/s9.png\">",
            "<img data-ov-signature-image-id=\"s9\" data-ov-draft-id=\"d2\" src=\"/sig/s9.png\">", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Draft draft = draftWithBody(c.body);
        // Set in each case, even where the body has no card, so that a missing invitation
        // afterwards proves that the clean-up dropped it.
        draft.calendarInvite = DraftCalendarInvite();
        ASSERT_TRUE(draft.cleanUpBody());
        EXPECT_EQ(draft.body, c.expected);
        EXPECT_EQ(draft.calendarInvite.has_value(), c.keepsInvite);
        // A second pass changes nothing.
        const QString once = draft.body;
        // The second pass reads what the first one wrote: "cid:c42" must be recognised as finished
        // and not be given a prefix again.
        ASSERT_TRUE(draft.cleanUpBody());
        EXPECT_EQ(draft.body, once);
    }
}

TEST_F(DraftBodyTest, AParentlessCloseBarStaysButTheBodyIsWrittenBack)
{
    // The root element has no parent element: it stays, and the body is
    // still written back from the document.
    Draft draft = draftWithBody("<html class=\"ov-lp-close-buttons\"><body><P>Hi<BR>there</P></body></html>");
    HtmlDocument document(draft.body);
    // The method works on the document passed in and then sets the draft's body from it, so the
    // document has to be parsed from that same body.
    draft.removeLinkPreviewAccessory(document);
    // Nothing was removed here. The lower-case tags are what shows that the body was written again
    // from the parsed document.
    EXPECT_EQ(draft.body, "<p>Hi<br>there</p>");
    EXPECT_FALSE(document.documentElement().isNull());
}

TEST_F(DraftBodyTest, ABodyThatDoesNotParseWholeIsLeftAsItIs)
{
    // Nesting past the parser's limit ends the parse early: writing back
    // would lose what follows.
    const QString deep = QString("<div>").repeated(300) + "<div class=\"ov-lp-close-buttons\"></div>"
        + "<img id=\"ov-inline-id-c\" class=\"ov-inline\" src=\"a.png\">";
    Draft draft = draftWithBody(deep);
    draft.calendarInvite = DraftCalendarInvite();
    // False means that the body could not be parsed whole. The close bar and the inline image
    // after the 300 levels would both be changed by a normal clean-up, so an equal body shows that
    // no step touched it.
    EXPECT_FALSE(draft.cleanUpBody());
    EXPECT_EQ(draft.body, deep);
    // This body has no card, which would normally drop the invitation. After a partial parse a
    // missing card proves nothing, so the invitation is kept.
    EXPECT_TRUE(draft.calendarInvite);
    // Building the message keeps to the same rule: the text goes out in full, not cut off where
    // the parser stopped.
    const Message sent = draft.toMessage();
    EXPECT_EQ(sent.body, deep);
}

TEST_F(DraftBodyTest, OnlyARepliesHistoryIsSplitOff)
{
    // The quoted block holds a second one of the same class. The split has to happen at the outer
    // block and take it whole; splitting at the inner one would leave "On Monday" in the body.
    const QString body = "<p>Sure</p><div class=\"gmail_extra\">On Monday<div class=\"gmail_extra\">older</div></div>";
    const Draft reply(QJsonObject { { "id", "r" }, { "threadV2", "t" }, { "body", body } });
    EXPECT_EQ(reply.body, "<p>Sure</p>");
    EXPECT_EQ(reply.history, "<div class=\"gmail_extra\">On Monday<div class=\"gmail_extra\">older</div></div>");
    // Either key, "threadV2" or "thread", is enough to make the draft a reply.
    const Draft viaApiThread(QJsonObject { { "id", "r" }, { "thread", "t" }, { "body", body } });
    EXPECT_EQ(viaApiThread.body, "<p>Sure</p>");
    const Draft first(QJsonObject { { "id", "n" }, { "body", body } });
    // Without a thread the same markup counts as the writer's own text and stays in the body.
    EXPECT_EQ(first.body, body);
    EXPECT_FALSE(first.history);
}

TEST_F(DraftBodyTest, TheSentMessage)
{
    // The source is the bare image id, the form the clean-up leaves in a draft. The draft id d1
    // matches draftWithBody, so the message may replace the source.
    const QString signatureImage = "<img data-ov-signature-image-id=\"s9\" data-ov-draft-id=\"d1\" src=\"s9\">";
    // A first message from an alias: its own thread, in the real mailbox,
    // the signature picture from the local files.
    Draft first = draftWithBody("<p>Hello</p>" + signatureImage);
    first.accountId = "al";
    first.cancelBy = QDateTime::currentDateTimeUtc();
    const Message sent = first.toMessage();
    // The alias al is resolved to a2, the account it belongs to.
    EXPECT_EQ(sent.accountId, "a2");
    // The draft has no thread, so the message's own id serves as its thread id.
    EXPECT_EQ(sent.threadId, sent.id);
    EXPECT_EQ(sent.cancelBy, first.cancelBy);
    ASSERT_TRUE(sent.body);
    // The folder is looked up under the alias's id, not under a2, although the message itself is
    // filed under a2.
    const std::optional<QString> folder = signaturesDirectory(QString("al"));
    ASSERT_TRUE(folder);
    // The expected source is the folder followed directly by the image id, with no separator added
    // in between.
    EXPECT_TRUE(sent.body->contains("src=\"" + *folder + "s9\"")) << sent.body->toStdString();

    // A reply keeps its thread; another draft's picture keeps its source.
    Draft reply = draftWithBody("<p>Re</p><img data-ov-signature-image-id=\"s9\" data-ov-draft-id=\"d2\" src=\"s9\">");
    reply.threadId = "t5";
    reply.accountId = "a1";
    // The draft's id is d1 while the picture names d2, so its source is not pointed at the
    // signature folder. The account a1 is no alias and is kept as it is.
    const Message answer = reply.toMessage();
    EXPECT_EQ(answer.threadId, "t5");
    EXPECT_EQ(answer.accountId, "a1");
    ASSERT_TRUE(answer.body);
    EXPECT_TRUE(answer.body->contains("src=\"s9\""));

    // Nobody signed in: no folder to show the picture from.
    signIn(nullptr);
    // The message must still be built without a user, with the picture's source left at the bare
    // id.
    const Message unsigned_ = draftWithBody("<p>x</p>" + signatureImage).toMessage();
    ASSERT_TRUE(unsigned_.body);
    EXPECT_TRUE(unsigned_.body->contains("src=\"s9\""));
}

} // namespace
