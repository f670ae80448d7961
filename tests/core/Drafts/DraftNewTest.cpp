// New drafts of every kind: sender, recipients, subject, thread, quote,
// signature, automatic Bcc and the user's defaults, for replies, replies to
// all, forwards, "mailto:" links and new messages, with hostile input.
#include "Drafts/Draft.h"
#include "SupportingFiles/EmailAddressHelpers.h"

#include "Mail/Records/Message.h"
#include "User/Account.h"
#include "User/User.h"

#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Ada's mailboxes: a1 (signature, automatic Bcc) with the aliases ann@x.com
// (signature of its own) and Zoë@Bücher.example, a2 (neither) with the alias
// boss@work.example.
const char *const newDraftUserJson = R"({"id": "u", "email": "ada@example.com", "accounts": [
    {"id": "a1", "type": "google", "email": "Ada@Example.com", "signature": "<b>Ada</b>",
        "autoBcc": "archive@example.com"},
    {"id": "a2", "type": "imap", "email": "ada@work.example"},
    {"id": "al", "type": "alias", "account": "a1", "email": "ann@x.com", "signature": "<i>Ann</i>"},
    {"id": "bo", "type": "alias", "account": "a2", "email": "boss@work.example"},
    {"id": "zo", "type": "alias", "account": "a1", "email": "Zoë@Bücher.example"}]})";

// The body of a draft without font preferences, link text or signature. Expected bodies are put
// together from this, then the signature block, then, for a forward, the quote, so a change of the
// default markup has to be made here too.
const QString plainBody = QStringLiteral("<div><br><br></div>");
// The signature of a1 in the block that drafts wrap around it; the alias cases spell out the same
// block around Ann's signature. Its length also serves to cut the signature off the end of a body.
const QString adaSignature = QStringLiteral("<div id=\"osignature\"><b>Ada</b></div>");

// Signs in the user described above and points the usage events at a service double, so a test can
// look at the draft it built and at the events this caused. The members are constructed before
// SetUp() runs, so the virtual clock is in place before anybody signs in.
class DraftNewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        configuration = TestCoreConfiguration::configure();
        // The drafts' usage events go to the double.
        service.exportEnvironment();
        // The same path is looked for in createdTypes(); the two have to change together.
        service.allow("POST", "/service/v1/analytics/track");
        user = signIn(newDraftUserJson);
    }
    void TearDown() override
    {
        // Usage events are posted before the double goes.
        EXPECT_TRUE(waitForAnalyticsIdle());
        // Signs out only after the wait, so the user is still there while the events go out. The
        // service member is alive too, because members are destroyed after TearDown() has
        // returned.
        signIn(nullptr);
    }

    // A message to Ada's first mailbox from Bob, in thread t1.
    static Message received()
    {
        Message message;
        message.id = "m1";
        message.accountId = "a1";
        message.threadId = "t1";
        message.threadApiId = "gt1";
        message.smtpId = "<m1@y.example>";
        // This is 26 hours before the fixture's clock, so the message's date cannot be mistaken
        // for the time at which the draft is made.
        message.date = utc(2024, 3, 4, 10, 0, 0);
        // The display name and the capitals show whether an entry was kept as written: a reduced
        // or lower-cased copy would not compare equal.
        message.from = "Bob Roe <Bob@Y.example>";
        message.to = { "Ada <ada@example.com>" };
        message.subject = "Plans";
        message.body = "<p>See you</p>";
        return message;
    }
    // Building the draft is enough to cause its usage event, so a test may drop the result.
    // Without further arguments the draft gets no recipients and no account from the caller.
    static Draft made(const MessageNewDraftOptions &options, std::optional<QStringList> recipients = std::nullopt,
        std::shared_ptr<Account> fromAccount = nullptr)
    {
        return Draft(options, recipients, fromAccount);
    }
    // The "type" of every "Draft Created" event that reached the service.
    QStringList createdTypes() const
    {
        QStringList types;
        for (const HttpRequest &request : service.requests()) {
            // For a request whose JSON is no object toObject() gives an empty one, which then
            // fails the name check, so such a request is skipped.
            const QJsonObject event = request.json.toObject();
            if (request.path == "/service/v1/analytics/track" && event.value("name") == "Draft Created")
                types << event.value("properties").toObject().value("type").toString();
        }
        return types;
    }

    VirtualClock &clock = VirtualClock::install(utc(2024, 3, 5, 12, 0, 0));
    std::shared_ptr<TestCoreConfiguration> configuration;
    ServiceDouble service;
    // Keeps the user from SetUp() alive for account lookups, even after a test has put another
    // user into the session.
    std::shared_ptr<User> user;
};

// The cases differ in recipients, sender, account, signature and Bcc. Subject, thread, ids and
// quote have to come out the same in each, whoever the reply goes to or is sent from.
TEST_F(DraftNewTest, ARepliesRecipientsSenderAndThread)
{
    const struct {
        const char *name;
        // Changes a fresh copy of the standard message; left empty when the case needs that
        // message as it is.
        std::function<void(Message &)> change;
        std::optional<QStringList> recipients;
        QStringList to;
        QString from;
        QString accountId;
        QString signature;
        QStringList bcc;
    } cases[] = {
        { "to the sender, unreduced; recipients given are dropped", {}, QStringList { "c@x.example" },
            { "Bob Roe <Bob@Y.example>" }, "Ada@Example.com", "a1", adaSignature, { "archive@example.com" } },
        { "a message the user sent goes to its To list unchanged",
            [](Message &m) {
                // The sender differs from the account's address in case only and still counts as
                // the user. The reply therefore goes to Carol and the user's own entry, exactly as
                // the To list has them.
                m.from = "Ada <ADA@example.com>";
                m.to = { "Carol <carol@z.example>", "ada@example.com" };
            },
            {}, { "Carol <carol@z.example>", "ada@example.com" }, "Ada@Example.com", "a1", adaSignature,
            { "archive@example.com" } },
        { "a reply-to joins the recipients given, even twice", [](Message &m) { m.replyTo = "List <list@y.example>"; },
            QStringList { "list@y.example" }, { "list@y.example", "List <list@y.example>" }, "Ada@Example.com", "a1",
            adaSignature, { "archive@example.com" } },
        { "a reply-to without an address counts as none", [](Message &m) { m.replyTo = "<>"; }, {},
            { "Bob Roe <Bob@Y.example>" }, "Ada@Example.com", "a1", adaSignature, { "archive@example.com" } },
        { "to an alias: sent from it, with its signature and Bcc, its own entries dropped",
            [](Message &m) {
                m.to = { "Ann <ANN@x.com>", "dan@x.com" };
            },
            {}, { "Bob Roe <Bob@Y.example>" }, "ann@x.com", "al", "<div id=\"osignature\"><i>Ann</i></div>", {} },
        { "ann@x.com is no match for joann@x.com", [](Message &m) { m.to = { "joann@x.com" }; }, {},
            { "Bob Roe <Bob@Y.example>" }, "Ada@Example.com", "a1", adaSignature, { "archive@example.com" } },
        { "the user's alias wrote it: the reply goes out from it to its To list",
            [](Message &m) {
                m.from = "ann@x.com";
                m.to = { "joann@x.com", "ann@x.com" };
            },
            {}, { "joann@x.com" }, "ann@x.com", "al", "<div id=\"osignature\"><i>Ann</i></div>", {} },
        { "a name with \"<\" and no \">\" names no address and is not answered",
            [](Message &m) { m.from = "Bob <bob@y.example"; }, {}, {}, "Ada@Example.com", "a1", adaSignature,
            { "archive@example.com" } },
        { "a mailbox without signature or Bcc",
            [](Message &m) {
                // The account changes along with the recipient, so sender, signature and Bcc all
                // come from a2, which has neither of the last two.
                m.accountId = "a2";
                m.to = { "ada@work.example" };
            },
            {}, { "Bob Roe <Bob@Y.example>" }, "ada@work.example", "a2", "", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Message message = received();
        // Calling an empty std::function throws, and the first case has none to call.
        if (c.change)
            c.change(message);
        const Draft draft = made(MessageNewDraftOptions::reply(message), c.recipients);
        EXPECT_EQ(draft.to, c.to);
        EXPECT_TRUE(draft.cc.isEmpty());
        EXPECT_EQ(draft.from, c.from);
        EXPECT_EQ(draft.accountId, c.accountId);
        // A reply's body ends with the signature. The quote is kept apart in history, which is
        // checked below.
        EXPECT_EQ(draft.body, plainBody + c.signature);
        EXPECT_EQ(draft.bcc, c.bcc);
        EXPECT_TRUE(draft.isNew);
        // The pattern is anchored at both ends: exactly 24 lower-case hex digits, with nothing
        // before or after them.
        EXPECT_TRUE(QRegularExpression("^[0-9a-f]{24}$").match(draft.id).hasMatch());
        // A reply keeps the subject as it is, whereas a forward puts a prefix before it.
        EXPECT_EQ(draft.subject, "Plans");
        EXPECT_EQ(draft.threadId, "t1");
        EXPECT_EQ(draft.threadApiId, "gt1");
        EXPECT_EQ(draft.smtpId, "<m1@y.example>");
        EXPECT_EQ(draft.messageId, "m1");
        EXPECT_EQ(draft.history, message.gmailQuoteForReply());
        // Stops the test here if there is no quote, because the next line reads through the
        // optional, which must not be empty then.
        ASSERT_TRUE(draft.history);
        EXPECT_TRUE(draft.history->startsWith("<br><div class=\"gmail_extra\">"));
        EXPECT_EQ(draft.status, DraftStatus::Draft);
        EXPECT_FALSE(draft.needsResolve);
    }
}

// To starts with the sender and goes on with the message's To list; Cc follows the message's Cc
// list. The addresses of the account and its aliases are taken out, and the order of the rest is
// kept.
TEST_F(DraftNewTest, AReplyToAllAnswersEveryoneButTheUser)
{
    const struct {
        const char *name;
        std::function<void(Message &)> change;
        QStringList to;
        QStringList cc;
    } cases[] = {
        { "the sender, then the others but the user's addresses and aliases",
            [](Message &m) {
                m.to = { "Ada <ada@example.com>", "Carol <carol@z.example>", "ANN@x.com", "dan@z.example" };
                m.cc = { "ada@EXAMPLE.com", "Eve <eve@z.example>", "boss@work.example" };
            },
            { "Bob Roe <Bob@Y.example>", "Carol <carol@z.example>", "dan@z.example" },
            // An alias of the other mailbox is not this account's own.
            { "Eve <eve@z.example>", "boss@work.example" } },
        { "the sender named again in To is not repeated; an address listed twice is answered twice",
            [](Message &m) {
                m.to = { "bob@y.example", "dan@z.example", "Dan <DAN@z.example>" };
            },
            { "Bob Roe <Bob@Y.example>", "dan@z.example", "Dan <DAN@z.example>" }, {} },
        { "an address in To and Cc stays in both",
            [](Message &m) {
                // To and Cc are worked out separately, so an entry in one does not remove the same
                // address from the other.
                m.to = { "dan@z.example" };
                m.cc = { "dan@z.example" };
            },
            { "Bob Roe <Bob@Y.example>", "dan@z.example" }, { "dan@z.example" } },
        { "a reply-to not yet in To is added reduced and lower-cased",
            [](Message &m) { m.replyTo = "List <LIST@y.example>"; }, { "Bob Roe <Bob@Y.example>", "list@y.example" },
            {} },
        { "a reply-to already in To is not",
            [](Message &m) {
                // What counts is the reply's To list, not the message's: the message went to Ada
                // alone, but Bob is already answered as its sender.
                m.replyTo = "bob@y.example";
                m.to = { "Ada <ada@example.com>" };
            },
            { "Bob Roe <Bob@Y.example>" }, {} },
        { "own addresses match in any case and script; odd entries that name no address are not answered",
            [](Message &m) {
                // The first entry is the alias in capitals, the second shares only the alias's
                // domain and so stays, and the third ends in a zero-width space and is not
                // answered.
                m.to = { "ZOË@BÜCHER.EXAMPLE", "Ünï <Ü@bücher.example>", "ada@example.com\u200b" };
                m.cc = { "Zoë <zoë@bücher.EXAMPLE>", "\"<<>>\" <>" };
            },
            { "Bob Roe <Bob@Y.example>", "Ünï <Ü@bücher.example>" }, {} },
        { "a message the user sent: its To list, nothing added",
            [](Message &m) {
                m.from = "ada@example.com";
                m.to = { "carol@z.example", "ada@example.com" };
                m.cc = { "dan@z.example", "ann@x.com" };
            },
            { "carol@z.example", "ada@example.com" }, { "dan@z.example" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Message message = received();
        // Needs no check for an empty function, because each case in this table changes the
        // message.
        c.change(message);
        // Recipients are passed in each case and expected in none: reply all takes its lists from
        // the message alone.
        const Draft draft = made(MessageNewDraftOptions::replyAll(message), QStringList { "ignored@x.example" });
        EXPECT_EQ(draft.to, c.to);
        EXPECT_EQ(draft.cc, c.cc);
        EXPECT_EQ(draft.subject, "Plans");
        EXPECT_EQ(draft.threadId, "t1");
        EXPECT_EQ(draft.history, message.gmailQuoteForReply());
    }

    // A crowd is answered whole, in order, without the user.
    Message crowd = received();
    crowd.to.clear();
    for (int i = 0; i < 5000; ++i)
        crowd.to << QStringLiteral("Person %1 <p%1@crowd.example>").arg(i);
    // Puts the user in the middle of the list, with 2500 others on either side.
    crowd.to.insert(2500, "ada@example.com");
    // Copied after the insertion, so the user has to be removed from Cc as well as from To.
    crowd.cc = crowd.to;
    const Draft answer = made(MessageNewDraftOptions::replyAll(crowd));
    // The message lists 5001 entries. Dropping the user leaves 5000, and the sender in front makes
    // 5001 again; Cc gets no sender and stays at 5000. The test stops on a wrong size, since the
    // lines below read by position.
    ASSERT_EQ(answer.to.size(), 5001);
    EXPECT_EQ(answer.to.first(), crowd.from);
    EXPECT_EQ(answer.to.at(1), "Person 0 <p0@crowd.example>");
    EXPECT_EQ(answer.to.last(), "Person 4999 <p4999@crowd.example>");
    EXPECT_EQ(answer.cc.size(), 5000);
    EXPECT_FALSE(answer.cc.contains("ada@example.com"));
}

// A sender or reply-to that cannot be read, as every route keeps it, is
// never answered: the reply's To stays empty, reply all answers the others.
TEST_F(DraftNewTest, AnUnreadableSenderOrReplyToIsNeverAnswered)
{
    // The null character is joined on as a QChar because one inside the literal would end the text
    // there. The other texts have words after the closing bracket, no closing bracket, no address
    // at all, and brackets with nothing between them.
    const QString cases[] = { QString("\"Bank\"") + QChar(0) + " <ceo@bank.test>@evil.test",
        "Bank <ceo@bank.test> via evil.test", "Bank <ceo@bank.test", "Bank", "<>" };
    for (const QString &text : cases) {
        SCOPED_TRACE(text.toStdString());
        Message message = received();
        message.from = receivedAddressText(text);
        // The unreadable text also stands in To and Cc, so it has to be dropped there as well as
        // in the sender's place. Ada is left out as the user, which leaves Carol alone.
        message.to = { "Ada <ada@example.com>", "Carol <carol@z.example>", receivedAddressText(text) };
        message.cc = { receivedAddressText(text), "dan@z.example" };
        // No other recipient stands in: neither the To list nor the Cc list is used when the
        // sender cannot be read.
        EXPECT_EQ(made(MessageNewDraftOptions::reply(message)).to, QStringList());
        const Draft all = made(MessageNewDraftOptions::replyAll(message));
        EXPECT_EQ(all.to, QStringList { "Carol <carol@z.example>" });
        EXPECT_EQ(all.cc, QStringList { "dan@z.example" });

        // Now the sender can be read and the reply-to cannot. The reply-to then counts as missing
        // and the reply goes to the sender.
        message.from = "Bob Roe <Bob@Y.example>";
        message.replyTo = receivedAddressText(text);
        EXPECT_EQ(made(MessageNewDraftOptions::reply(message)).to, QStringList { "Bob Roe <Bob@Y.example>" });
    }
}

// A forward takes the caller's recipients, carries its quote in the body and has no tie to the
// message's thread. The sender, signature and Bcc still follow the account the message belongs to.
TEST_F(DraftNewTest, AForwardQuotesTheMessageInItsBody)
{
    const struct {
        const char *name;
        std::function<void(Message &)> change;
        QString subject;
        QString from;
        QString accountId;
        // The signature block together with the line break that parts it from the quote. The break
        // belongs to the signature: for a2, which has none, both are missing.
        QString signature;
    } cases[] = {
        { "from the message's account", {}, "Fwd: Plans", "Ada@Example.com", "a1", adaSignature + "<br>" },
        { "a forward prefix is added again", [](Message &m) { m.subject = "Fwd: Plans"; }, "Fwd: Fwd: Plans",
            "Ada@Example.com", "a1", adaSignature + "<br>" },
        { "addressed to an alias: sent from that address of the mailbox",
            [](Message &m) {
                m.to = { "carol@z.example", "Ann <Ann@X.com>" };
            },
            "Fwd: Plans", "ann@x.com", "a1", adaSignature + "<br>" },
        { "a message of an alias account: forwarded from its mailbox",
            [](Message &m) {
                // The message names the alias al as its account. The draft takes the alias's
                // address as sender but its mailbox a1 as account, so the signature is Ada's and
                // not Ann's.
                m.accountId = "al";
                m.to = { "ann@x.com" };
            },
            "Fwd: Plans", "ann@x.com", "a1", adaSignature + "<br>" },
        { "no signature, no block", [](Message &m) { m.accountId = "a2"; }, "Fwd: Plans", "ada@work.example", "a2",
            "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Message message = received();
        if (c.change)
            c.change(message);
        const Draft draft = made(MessageNewDraftOptions::forward(message), QStringList { "dan@z.example" });
        EXPECT_EQ(draft.subject, c.subject);
        EXPECT_EQ(draft.from, c.from);
        EXPECT_EQ(draft.accountId, c.accountId);
        EXPECT_EQ(draft.to, QStringList { "dan@z.example" });
        // The order matters: the empty lines for typing come first, then the signature, and the
        // quoted message last.
        EXPECT_EQ(draft.body, plainBody + c.signature + message.gmailQuoteForForward());
        // The quote is in the body already. A history beside it would be joined on to the body
        // when the draft is written as JSON, and the quote would go out twice.
        EXPECT_FALSE(draft.history);
        EXPECT_FALSE(draft.threadId);
        EXPECT_FALSE(draft.threadApiId);
        EXPECT_FALSE(draft.messageId);
        EXPECT_FALSE(draft.smtpId);
        EXPECT_EQ(draft.bcc, c.accountId == "a1" ? QStringList { "archive@example.com" } : QStringList());
    }
}

TEST_F(DraftNewTest, QuotesCarryTheProcessedBody)
{
    Message message = received();
    // Holds a harmless word beside a script element and an event handler, so the checks can tell
    // removing those two from losing the whole body.
    message.body = "<p>Hi</p><script>steal()</script><img src=x onerror=steal()>";
    // Has to run before the drafts are made, since the quote is expected to hold the processed
    // text.
    message.processBody();
    for (const MessageNewDraftOptions &options :
        { MessageNewDraftOptions::reply(message), MessageNewDraftOptions::forward(message) }) {
        const Draft draft = made(options);
        // A reply keeps its quote in history and a forward in its body, so this picks the one that
        // holds it and the same checks serve both.
        const QString quoted = draft.history.value_or(draft.body);
        EXPECT_TRUE(quoted.contains("Hi"));
        // Looks for the bare word, so a leftover opening or closing tag would be found alike.
        EXPECT_FALSE(quoted.contains("script"));
        EXPECT_FALSE(quoted.contains("onerror"));
    }
}

// The default account a1 has a signature and an automatic Bcc, so these cases also show how a
// link's fields meet the account's own settings.
TEST_F(DraftNewTest, FieldsFromAMailLink)
{
    const struct {
        const char *link;
        QStringList to;
        QStringList cc;
        QStringList bcc;
        QString subject;
    } cases[] = {
        { "mailto:bob@example.com", { "bob@example.com" }, {}, { "archive@example.com" }, "" },
        { "mailto:", {}, {}, { "archive@example.com" }, "" },
        // Pieces are decoded, never trimmed; empty ones go.
        { "mailto:bob@example.com,%20carol@example.com,,", { "bob@example.com", " carol@example.com" }, {},
            { "archive@example.com" }, "" },
        { "mailto:?subject=Hi%20there", {}, {}, { "archive@example.com" }, "Hi there" },
        // Names are prefixes of the lowercased item; the automatic Bcc
        // replaces the link's.
        { "mailto:a@x.example?cc=b@x.example,c@x.example&BCC=d@x.example&Subject=Caf%C3%A9%20%3D%201",
            { "a@x.example" }, { "b@x.example", "c@x.example" }, { "archive@example.com" },
            QString::fromUtf8("Café = 1") },
        { "mailto:a@x.example?subjectline=first&SUBJECT=second", { "a@x.example" }, {}, { "archive@example.com" },
            "second" },
        // Only the text after the first "=" is the value; later ones stay.
        { "mailto:a@x.example?subject=a=b=c", { "a@x.example" }, {}, { "archive@example.com" }, "a=b=c" },
        // A subject that does not decode leaves the subject as it was; broken
        // pieces of lists stay as written.
        { "mailto:100%zz@x.example?subject=50%&cc=ok@x.example,%E2%28", { "100%zz@x.example" },
            { "ok@x.example", "%E2%28" }, { "archive@example.com" }, "" },
        { "mailto:a@x.example?subject=%FF%FE", { "a@x.example" }, {}, { "archive@example.com" }, "" },
        // An item without "=" has an empty value; other names change nothing.
        { "mailto:a@x.example?subject=x&subject&in-reply-to=y&to=z@x.example", { "a@x.example" }, {},
            { "archive@example.com" }, "" },
        { "mailto:a@x.example?&&=", { "a@x.example" }, {}, { "archive@example.com" }, "" },
        // Markup in the subject and the lists is stripped, then entities and
        // escapes decoded.
        { "mailto:a@x.example?subject=%3Cb%3EBold%3C/b%3E&cc=<i>e@x.example</i>,f@x.example", { "a@x.example" },
            { "e@x.example", "f@x.example" }, { "archive@example.com" }, "<b>Bold</b>" },
        { "mailto:a@x.example?subject=Tom%20%26amp;%20Jerry", { "a@x.example" }, {}, { "archive@example.com" },
            "Tom &amp; Jerry" },
        // The text after a head's script opens the body's paragraph, a block of its own.
        { "mailto:a@x.example?subject=<script>alert(1)</script>Hi", { "a@x.example" }, {}, { "archive@example.com" },
            "alert(1) Hi" },
        // The recipients follow the last ":" before the "?".
        { "mailto:weird:a@x.example?subject=x:y", { "a@x.example" }, {}, { "archive@example.com" }, "x:y" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        const Draft draft = made(MessageNewDraftOptions::mailTo(QString::fromUtf8(c.link)), QStringList { "drop@x" });
        EXPECT_EQ(draft.to, c.to);
        EXPECT_EQ(draft.cc, c.cc);
        EXPECT_EQ(draft.bcc, c.bcc);
        EXPECT_EQ(draft.subject, c.subject);
        // None of the links in the table has a body parameter, so the default body has to come out
        // unchanged, with the signature after it.
        EXPECT_EQ(draft.body, plainBody + adaSignature);
        EXPECT_FALSE(draft.threadId);
    }
}

TEST_F(DraftNewTest, AMailLinksBodyIsShownAsTextBeforeTheSignature)
{
    const Draft draft = made(MessageNewDraftOptions::mailTo(
        QStringLiteral("mailto:a@x.example?body=%3Cb%3Ex%3C%2Fb%3E%3Cscript%3Ealert(1)%3C%2Fscript%3E%0Aline")));
    // The signature has a bold element of its own. Without cutting it off the end, the next check
    // would find that one and fail.
    const QString linked = draft.body.chopped(adaSignature.size());
    EXPECT_FALSE(linked.contains("<b>"));
    EXPECT_FALSE(linked.contains("<script"));
    // The body opens with the link's text in a paragraph, not with the default empty block. The
    // encoded newline has become a break element.
    EXPECT_TRUE(draft.body.startsWith("<p>&lt;b&gt;x&lt;/b&gt;&lt;script&gt;alert(1)&lt;/script&gt;<br>line"));
    EXPECT_TRUE(draft.body.endsWith("</p>" + adaSignature));

    // A body that looks like markup from end to end stays text too.
    const Draft markup = made(MessageNewDraftOptions::mailTo(QStringLiteral("mailto:?body=<img src=x onerror=y>")));
    // This link's markup is written without escapes, so it is the text itself that has to be
    // escaped on its way into the body.
    EXPECT_FALSE(markup.body.contains("<img"));
    // A body that does not decode leaves the default body.
    const Draft broken = made(MessageNewDraftOptions::mailTo(QStringLiteral("mailto:?body=100%")));
    // A lone percent sign at the end is no complete escape, so the link counts as having no usable
    // body and the default one stays.
    EXPECT_EQ(broken.body, plainBody + adaSignature);
}

TEST_F(DraftNewTest, HugeLinksAreReadWhole)
{
    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many << QStringLiteral("r%1@x.example").arg(i);
    // 1048576 letters, used for the subject and again for the body, which makes a link of more
    // than two million characters.
    const QString text(1024 * 1024, u'x');
    const Draft draft = made(MessageNewDraftOptions::mailTo(QStringLiteral("mailto:") + many.join(u',')
        + QStringLiteral("?subject=") + text + QStringLiteral("&body=") + text));
    EXPECT_EQ(draft.to, many);
    EXPECT_EQ(draft.subject, text);
    // Only contained, not equal, because the body also has the paragraph around the text and the
    // signature.
    EXPECT_TRUE(draft.body.contains(text));
}

TEST_F(DraftNewTest, ANewMessageFromTheChosenOrDefaultAccount)
{
    // With no account given, the first mailbox is used. The sender has the capitals of the
    // account's address, not the lower-case spelling of the user's own.
    const Draft plain = made(MessageNewDraftOptions::newThread());
    EXPECT_EQ(plain.from, "Ada@Example.com");
    EXPECT_EQ(plain.accountId, "a1");
    EXPECT_TRUE(plain.to.isEmpty());
    EXPECT_EQ(plain.subject, "");
    EXPECT_EQ(plain.body, plainBody + adaSignature);
    EXPECT_EQ(plain.bcc, QStringList { "archive@example.com" });
    EXPECT_TRUE(plain.track);
    EXPECT_FALSE(plain.waiting);
    EXPECT_FALSE(plain.history);

    // The account a2 has neither signature nor automatic Bcc, so the body is the plain one and Bcc
    // is empty. A new message keeps the recipients it is given.
    const Draft chosen
        = made(MessageNewDraftOptions::newThread(), QStringList { "c@x.example" }, user->accountForId("a2"));
    EXPECT_EQ(chosen.from, "ada@work.example");
    EXPECT_EQ(chosen.accountId, "a2");
    EXPECT_EQ(chosen.to, QStringList { "c@x.example" });
    EXPECT_EQ(chosen.body, plainBody);
    EXPECT_TRUE(chosen.bcc.isEmpty());
    // Two drafts made at the same virtual time still get different ids.
    EXPECT_NE(chosen.id, plain.id);
}

// Each case signs in the same accounts with other preferences and looks at the three things these
// decide in a new draft.
TEST_F(DraftNewTest, TheUsersTrackingFollowUpAndComposeFont)
{
    const struct {
        const char *preferences;
        // The style has the order family, colour, size, whatever the order of the preferences, and
        // leaves out what is not set. A size of 18 with a lone backslash as the family gives just
        // the font size; with no usable setting the block has no style at all.
        QString body;
        // On by default; only the last case, which sets disableTrackByDefault, turns it off.
        bool track;
        bool waiting;
    } cases[] = {
        { "{}", plainBody, true, false },
        { R"({"composeFontFamily": "Georgia", "composeFontColor": "#333", "composeFontSize": 14})",
            "<div style = \"font-family: Georgia; color: #333; font-size: 14px;\"><br><br></div>", true, false },
        { R"({"composeFontColor": "red"})", "<div style = \"color: red; \"><br><br></div>", true, false },
        { R"({"composeFontSize": 18, "composeFontFamily": "\\"})", "<div style = \"font-size: 18px;\"><br><br></div>",
            true, false },
        // A quoted family stays inside the attribute.
        { R"({"composeFontFamily": "\"Helvetica Neue\" onload=x"})",
            "<div style = \"font-family: &quot;Helvetica Neue&quot; onload=x; \"><br><br></div>", true, false },
        { R"({"disableTrackByDefault": true, "followUp": 172800})", plainBody, false, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preferences);
        QJsonObject json = jsonObject(newDraftUserJson);
        json.insert("preferences", jsonObject(c.preferences));
        // Replaces the session's user without touching the fixture's own. The preferences exist
        // only in the new user, while the account passed below still comes from the old one.
        Session::instance().setCurrentUser(std::make_shared<User>(json));
        // a2 has no signature, so the body holds nothing but the block whose style is checked.
        const Draft draft = made(MessageNewDraftOptions::newThread(), std::nullopt, user->accountForId("a2"));
        EXPECT_EQ(draft.body, c.body);
        EXPECT_EQ(draft.track, c.track);
        // Stops the test on a mismatch, because the lines below read through the optional.
        ASSERT_EQ(bool(draft.waiting), c.waiting);
        if (c.waiting) {
            // Two days on, at the user's morning time.
            EXPECT_EQ(draft.waiting->when, Draft::dateForRelativeFollowUp(172800));
            // Two days are 2 × 86400 = 172800 seconds. The interval is kept beside the date worked
            // out from it.
            EXPECT_EQ(draft.waiting->whenRelative, 172800);
        }
    }
}

TEST_F(DraftNewTest, WithoutTheMessagesAccountARepliesStartAsNewMessages)
{
    Message foreign = received();
    // No account of the user has this id, so the draft cannot take its sender from the message.
    foreign.accountId = "elsewhere";
    {
        // The inner block ends this log expectation before the next one begins, so each counts its
        // own messages.
        ExpectLog logged("orvanta.system", "which the user does not have, starts as a new message instead");
        const Draft draft = made(MessageNewDraftOptions::reply(foreign), QStringList { "c@x.example" });
        EXPECT_EQ(logged.matched(), 1);
        EXPECT_EQ(draft.from, "Ada@Example.com");
        // The recipients passed in are kept, as for a new message, while subject, thread and quote
        // of the message are all left behind.
        EXPECT_EQ(draft.to, QStringList { "c@x.example" });
        EXPECT_FALSE(draft.threadId);
        EXPECT_FALSE(draft.history);
        EXPECT_EQ(draft.subject, "");
    }

    // From here on there is no account to give a sender, a signature or an automatic Bcc, and no
    // preferences to turn tracking off.
    signIn(nullptr);
    ExpectLog logged("orvanta.system", "with nobody signed in starts as a new message instead");
    for (const MessageNewDraftOptions &options : { MessageNewDraftOptions::replyAll(received()),
             MessageNewDraftOptions::forward(received()), MessageNewDraftOptions::newThread() }) {
        const Draft draft = made(options);
        EXPECT_EQ(draft.from, "");
        EXPECT_FALSE(draft.accountId);
        EXPECT_TRUE(draft.track);
        EXPECT_FALSE(draft.waiting);
        EXPECT_EQ(draft.body, plainBody);
        EXPECT_TRUE(draft.bcc.isEmpty());
        EXPECT_TRUE(draft.isNew);
    }
    // Two of the three drafts are logged: reply all and forward are turned into new messages,
    // while newThread() asked for one to begin with.
    EXPECT_EQ(logged.matched(), 2);
    const Draft linked = made(MessageNewDraftOptions::mailTo("mailto:a@x.example?bcc=b@x.example"));
    // Without an account there is no automatic Bcc, so the link's own entry stays. With a1 as the
    // sender it would be replaced.
    EXPECT_EQ(linked.bcc, QStringList { "b@x.example" });
    // Four drafts are counted: the reply from the unknown account and the three made while signed
    // out. The one from the link records nothing. Events arrive some time after the draft is made,
    // hence the wait.
    EXPECT_TRUE(waitFor([&] { return createdTypes().size() == 4; }));
    // The events give the kind the draft ended up as: a reply that starts as a new message is
    // recorded as "new".
    EXPECT_EQ(createdTypes(), QStringList({ "new", "new", "new", "new" }));
}

TEST_F(DraftNewTest, EveryKindButALinkIsRecordedOnce)
{
    // The drafts themselves are dropped; only the events they cause are looked at.
    made(MessageNewDraftOptions::reply(received()));
    made(MessageNewDraftOptions::replyAll(received()));
    made(MessageNewDraftOptions::forward(received()));
    // Made before the last draft on purpose of order: an event for the link would come in ahead of
    // "new" and spoil the comparison below.
    made(MessageNewDraftOptions::mailTo("mailto:a@x.example"));
    made(MessageNewDraftOptions::newThread());
    ASSERT_TRUE(waitFor([&] { return createdTypes().size() == 4; }));
    EXPECT_EQ(createdTypes(), QStringList({ "reply", "replyAll", "forward", "new" }));
}

} // namespace
