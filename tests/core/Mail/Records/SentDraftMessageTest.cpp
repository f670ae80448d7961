// The message a sent draft becomes: its id form and the inverse, what it
// takes from the draft, and the preview cut from the body's text.
#include "Drafts/Draft.h"
#include "Mail/Records/MailDomain.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/ThreadMessage.h"

#include "Base/Network/Session.h"
#include "User/Account.h"

#include "support/Fixtures.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QSettings>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Builds a Message from a Draft and compares it field by field, then checks how its preview is cut
// from the HTML body. The id made from a draft's id and the mail domain is tested in both
// directions. The results depend on process-wide state: the clock, the signed-in user, the
// ORVANTA_MAIL_DOMAIN variable and the Network/mailDomain setting. The fixture pins the first
// before each test and clears the others afterwards.
const QDateTime sentDraftStartTime = utc(2024, 3, 1, 12, 0, 0);

class SentDraftMessageTest : public ::testing::Test {
protected:
    void SetUp() override { VirtualClock::install(sentDraftStartTime); }
    // Runs after a failed assertion as well. A domain left in the environment or the settings
    // would change the orvanta.invalid ids that other tests expect, and a user left signed in
    // would change a new draft's sender.
    void TearDown() override
    {
        Session::instance().setCurrentUser(nullptr);
        qunsetenv("ORVANTA_MAIL_DOMAIN");
        QSettings().remove("Network/mailDomain");
    }
};

// The fallback text keeps an unset preview apart from an empty one, which the cases below expect
// for a body with nothing visible.
QString previewOf(const QString &body)
{
    Draft draft;
    draft.body = body;
    return Message(draft).preview.value_or("(none)");
}

// The count is in pieces, not code units: 150 times a letter with its combining accent is 300 code
// units but 150 characters.
QString repeated(const QString &piece, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST_F(SentDraftMessageTest, TheMessageIdNamesTheDraftAtTheMailDomain)
{
    // The three sources are tried from weakest to strongest: the built-in domain, then the
    // setting, then the environment variable. The setting stays in place when the variable is
    // added, which proves that the variable wins.
    EXPECT_EQ(sentDraftMessageId("64a1f0c2e4b0a1b2c3d4e5f6"), "<64a1f0c2e4b0a1b2c3d4e5f6@orvanta.invalid>");
    QSettings().setValue("Network/mailDomain", "mail.example.org");
    EXPECT_EQ(sentDraftMessageId("d1"), "<d1@mail.example.org>");
    qputenv("ORVANTA_MAIL_DOMAIN", "env.example.net");
    EXPECT_EQ(mailDomain(), "env.example.net");
    EXPECT_EQ(sentDraftMessageId("d1"), "<d1@env.example.net>");

    struct Case {
        const char *messageId;
        std::optional<QString> draftId;
    };
    // The domain in force here is env.example.net. The id is what stands between the opening
    // bracket and the final @domain>, so a@b keeps its own @. A missing bracket, an empty id, a
    // domain in other letter case or the overridden mail.example.org gives no draft id.
    const Case cases[] = {
        { "<d1@env.example.net>", "d1" },
        { "<a@b@env.example.net>", "a@b" },
        { "<d1@mail.example.org>", std::nullopt },
        { "d1@env.example.net>", std::nullopt },
        { "<d1@env.example.net", std::nullopt },
        { "<@env.example.net>", std::nullopt },
        { "<d1@ENV.example.net>", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.messageId);
        EXPECT_EQ(draftIdFromSentMessageId(test.messageId), test.draftId);
    }
    EXPECT_EQ(draftIdFromSentMessageId(sentDraftMessageId("64a1f0c2")), "64a1f0c2");
}

TEST_F(SentDraftMessageTest, TakesTheDraftsContentAndIsSentAndRead)
{
    // Has to come before the draft is constructed, because a new draft takes its sender address
    // from the signed-in user's accounts.
    signIn(R"({"id": "u", "accounts": [
        {"id": "box1", "type": "google", "email": "me@example.com"},
        {"id": "box2", "type": "imap", "email": "other@example.com"}
    ]})");
    Draft draft;
    EXPECT_EQ(draft.from, "me@example.com");
    draft.id = "d1";
    draft.to = { "Bob <bob@example.com>" };
    draft.cc = { "carol@example.com" };
    draft.bcc = { "dan@example.com" };
    draft.subject = "Plans\r\nfor\tMonday";
    draft.body = "<p>See you</p>";
    draft.threadId = "t1";
    draft.history = "<div class=\"gmail_extra\">earlier</div>";
    draft.accountId = "box2";
    draft.attachments = { std::make_shared<Attachment>() };
    draft.track = false;
    draft.threadApiId = "api-t1";
    draft.cancelBy = utc(2024, 3, 1, 12, 0, 10);

    const Message message(draft);
    EXPECT_EQ(message.id, "<d1@orvanta.invalid>");
    EXPECT_EQ(message.smtpId, message.id);
    EXPECT_EQ(message.from, "me@example.com");
    EXPECT_EQ(message.to, draft.to);
    EXPECT_EQ(message.cc, draft.cc);
    EXPECT_EQ(message.bcc, draft.bcc);
    EXPECT_EQ(message.subject, "Plans  for Monday");
    EXPECT_EQ(message.body, "<p>See you</p>");
    EXPECT_EQ(message.threadId, "t1");
    EXPECT_EQ(message.history, draft.history);
    ASSERT_EQ(message.attachments.size(), 1);
    EXPECT_EQ(message.attachments.first(), draft.attachments.first()); // the same record
    EXPECT_FALSE(message.isTracked);
    EXPECT_EQ(message.threadApiId, "api-t1");
    EXPECT_TRUE(message.read);
    EXPECT_TRUE(message.sent);
    EXPECT_EQ(message.accountId, "box2");
    EXPECT_EQ(message.preview, "See you");
    EXPECT_EQ(message.cancelBy, draft.cancelBy);
    // The draft carries no such date; the message is dated by the pinned clock at the moment it is
    // built.
    EXPECT_EQ(message.date, sentDraftStartTime);
    // A draft has nothing to offer for these, so they stay unset.
    EXPECT_FALSE(message.listId || message.replyTo || message.unsubscribeUrl || message.blockedPixel);
    EXPECT_EQ(message.tracks, 0);
}

TEST_F(SentDraftMessageTest, ADraftWithoutThreadOrKnownAccount)
{
    Draft draft;
    draft.id = "d2";
    draft.accountId = "gone";
    const Message alone(draft);
    EXPECT_EQ(alone.threadId, "");
    EXPECT_EQ(alone.accountId, ""); // nobody signed in
    // An empty draft body still gives a body that is present, and its preview is empty rather than
    // unset.
    EXPECT_TRUE(alone.body);
    EXPECT_EQ(alone.body, "");
    EXPECT_EQ(alone.preview, "");

    // The default sending account is a preference, kept with the configuration.
    const auto configuration = TestCoreConfiguration::configure();
    signIn(R"({"id": "u", "accounts": [{"id": "box1", "type": "google", "email": "me@example.com"}]})");
    // The same draft is converted a second time, now with a user who has no account called gone.
    const Message moved(draft);
    EXPECT_EQ(moved.accountId, "box1"); // the user's default sending account
    // The draft reads box1 as well by now, so its accountId can't be counted on to return the
    // value last assigned to it.
    EXPECT_EQ(draft.accountId, "box1");
}

TEST_F(SentDraftMessageTest, ThePreviewIsTheFirstHundredVisibleCharacters)
{
    const QString combining = QStringLiteral("e\u0301"); // one character, two code units
    // Three emoji of two code units each and two joiners make eight code units that count as one.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character
    // Two regional indicators, four code units, one character.
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    struct Case {
        const char *what;
        QString body;
        QString preview;
    };
    // The limit is 100 characters as a reader sees them: x plus 99 flags fills it with 397 code
    // units. Cutting comes before trimming, so 60 no-break spaces and 60 letters are first cut to
    // 60 blanks and 40 letters, and then the blanks fall away. Trimming first would have left all
    // 60 letters.
    const Case cases[] = {
        { "markup, no-break spaces and blanks before the text",
            "<div><p>&nbsp;&nbsp; \t&#160;Hello <b>you</b></p></div>", "Hello you" },
        { "Unicode space separators", QStringLiteral("\u2003\u3000\u00A0Hi"), "Hi" },
        { "line breaks become blanks", "<p>one\r\ntwo\nthree</p>", "one  two three" },
        { "entities decoded", "<p>Tom &amp; Jerry &lt;3</p>", "Tom & Jerry <3" },
        { "a long text is cut", repeated("abcd", 40), repeated("abcd", 25) },
        { "cut at characters, not code units", repeated(combining, 150), repeated(combining, 100) },
        { "emoji sequences stay whole", repeated(family, 120), repeated(family, 100) },
        { "flags stay whole", "x" + repeated(flag, 120), "x" + repeated(flag, 99) },
        { "cut before trimmed", repeated("&nbsp;", 60) + repeated("z", 60), repeated("z", 40) },
        { "nothing visible", "<p>&nbsp;</p>", "" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(previewOf(test.body), test.preview);
    }
}

// The optimistic row of a sent reply shows its preview: two blocks' words
// never run together, inline markup joins, and no blank leads or trails.
TEST_F(SentDraftMessageTest, ThePreviewKeepsBlocksApart)
{
    struct Case {
        const char *what;
        QString body;
        QString preview;
    };
    // A block edge or a br separates words by one blank, and several in a row, as in second and
    // third, still give one. Inline tags add nothing, so Hel and lo join. In the last case two
    // blanks stand in the source between the words and two come out. A no-break space inside the
    // text is kept as it is.
    const Case cases[] = {
        { "a reply with its signature block",
            "<div>Thanks Kira, looks good to me.</div><br><div id=\"osignature\"><div style=\"color:#555555\">"
            "Dana Demo<br>Product lead, Orvanta Demo</div></div>",
            "Thanks Kira, looks good to me. Dana Demo Product lead, Orvanta Demo" },
        { "nested divisions", "<div><div><div>one</div>two</div><div><div>three</div></div></div>", "one two three" },
        { "line breaks", "first<br>second<br><br>third", "first second third" },
        { "lists", "Items:<ul><li>milk</li><li>eggs</li></ul><ol><li>done</li></ol>", "Items: milk eggs done" },
        { "a table's cells", "<table><tr><td>Mon</td><td>9:00</td></tr><tr><td>Tue</td></tr></table>", "Mon 9:00 Tue" },
        { "headings and a quote", "<h2>Agenda</h2><p>Budget</p><blockquote>Earlier text</blockquote>",
            "Agenda Budget Earlier text" },
        { "entities at a block's edge", "<p>Tom &amp; Jerry</p><p>&lt;3&nbsp;you</p>",
            QStringLiteral("Tom & Jerry <3\u00A0you") },
        { "inline elements join", "<p><b>Hel</b>lo <a href=\"x\">wor</a><span>ld</span></p>", "Hello world" },
        { "blocks before and after give no blanks", "<div><br></div><p></p><div>Hi</div><div><br></div><p></p>", "Hi" },
        { "blanks as written stay, the edges add none", "<p>one </p>\n<p>two</p>", "one  two" },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        Draft draft;
        draft.body = test.body;
        const Message message(draft);
        EXPECT_EQ(message.preview, test.preview);
        // The list row is made from the message, so its snippet has to agree with the preview
        // character for character.
        EXPECT_EQ(ThreadMessage(message, true).snippet, test.preview);
    }
}

} // namespace
