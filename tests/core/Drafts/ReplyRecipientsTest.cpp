// Re-addressing a draft as a reply or reply to all: the user's own addresses
// (e-mail and aliases, in any letter case, behind display names), duplicates,
// Cc, a message of no account of the user's, and hostile senders and lists.
#include "Drafts/ReplyRecipients.h"

#include "IMAP/IMAPMessage.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/ThreadMessage.h"
#include "SupportingFiles/EmailAddressHelpers.h"

#include "support/QtPrinters.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Ada's mailbox a1 with the alias ann@x.com; a2 is someone else's account of
// hers, whose addresses are not a1's.
const char *const replyRecipientsUserJson = R"({"id": "u", "email": "ada@example.com", "accounts": [
    {"id": "a1", "type": "google", "email": "Ada@Example.com"},
    {"id": "a2", "type": "imap", "email": "ada@work.example"},
    {"id": "al", "type": "alias", "account": "a1", "email": "Ann@X.com"}]})";

class ReplyRecipientsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        configuration = TestCoreConfiguration::configure();
        signIn(replyRecipientsUserJson);
    }
    // The signed-in user is shared state and would otherwise carry over into the next test.
    void TearDown() override { signIn(nullptr); }

    static Message replyRecipientsMessage(const QString &from, const QStringList &to, const QStringList &cc)
    {
        Message message;
        message.id = "m1";
        // The default account decides whose addresses count as own. Tests about other accounts
        // overwrite it.
        message.accountId = "a1";
        message.threadId = "t1";
        message.from = from;
        message.to = to;
        message.cc = cc;
        return message;
    }

    std::shared_ptr<TestCoreConfiguration> configuration;
};

TEST_F(ReplyRecipientsTest, RepliesAndRepliesToAllByTheSenderAndTheOwnAddresses)
{
    const QString bob = "Bob Roe <Bob@Y.example>";
    const struct {
        const char *name;
        QString from;
        QStringList to;
        QStringList cc;
        QStringList replyTo;
        QStringList replyAllTo;
        QStringList replyAllCc;
    } cases[] = {
        { "from someone else: the sender alone, then the others but the user", bob,
            { "Ada <ADA@example.com>", "Carol <carol@z.example>" }, { "Dan <dan@z.example>", "ann@x.com" }, { bob },
            { bob, "Carol <carol@z.example>" }, { "Dan <dan@z.example>" } },
        { "the sender among the To, in other letter case, is not added twice", bob,
            { "bob@y.example", "Carol <carol@z.example>" }, {}, { bob }, { bob, "Carol <carol@z.example>" }, {} },
        { "duplicates among the To are each added: the pass does not see its own additions", bob,
            { "carol@z.example", "CAROL@Z.example", "Ada@example.com" }, {}, { bob },
            { bob, "carol@z.example", "CAROL@Z.example" }, {} },
        { "sent by the user (other letter case): its To list unchanged, own addresses kept", "Ada <ADA@EXAMPLE.COM>",
            { "Carol <carol@z.example>", "ada@example.com" }, { "ann@x.com", "eve@z.example" },
            { "Carol <carol@z.example>", "ada@example.com" }, { "Carol <carol@z.example>", "ada@example.com" },
            { "eve@z.example" } },
        { "sent from the alias, behind a display name", "Ann <ANN@x.COM>", { "Carol <carol@z.example>" }, {},
            { "Carol <carol@z.example>" }, { "Carol <carol@z.example>" }, {} },
        { "another account's address is no own address of this one", "Ada <ada@work.example>",
            { "Carol <carol@z.example>" }, { "ada@work.example" }, { "Ada <ada@work.example>" },
            { "Ada <ada@work.example>", "Carol <carol@z.example>" }, { "ada@work.example" } },
        { "a sender of empty brackets is not answered", "<>", { "carol@z.example" }, {}, {}, { "carol@z.example" },
            {} },
        { "an empty sender is not the user's, nor answered", "", { "ada@example.com", "carol@z.example" }, {}, {},
            { "carol@z.example" }, {} },
        { "a sender and a Cc without @ are not answered", "Nobody", {}, { "nobody" }, {}, {}, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Message message = replyRecipientsMessage(c.from, c.to, c.cc);
        const ReplyRecipients reply = replyRecipients(message, false);
        EXPECT_EQ(reply.to, c.replyTo);
        // A plain reply carries no Cc, whatever the message had.
        EXPECT_TRUE(reply.cc.isEmpty());
        const ReplyRecipients all = replyRecipients(message, true);
        // The lists are compared as exact text and in order: matching ignores case and display
        // names, but the entries keep the form they came in.
        EXPECT_EQ(all.to, c.replyAllTo);
        EXPECT_EQ(all.cc, c.replyAllCc);
    }
}

// A From that cannot be read, whichever way it came, is kept as the text it
// is, names no address, and is never answered: To stays empty rather than
// hold a bogus address, and reply all answers only the others.
TEST_F(ReplyRecipientsTest, AnUnreadableSenderIsShownRawAndNeverAnswered)
{
    // Stands in the shown name for a control character. In the first case the quotes around Bank
    // go and the null character after it becomes this mark.
    const QString r = QString(QChar::ReplacementCharacter);
    // The angle brackets are shown as these look-alikes, so the raw text can no longer be read as
    // a name followed by an address.
    const QString lt = QString(QChar(0x2039));
    const QString gt = QString(QChar(0x203A));
    const struct {
        const char *what;
        QString from;
        QString shown; // the name a reader shows: the raw text, brackets turned
    } cases[] = {
        { "junk after the angle address, and a stray byte",
            QString("\"Bank\"") + QChar(0) + " <ceo@bank.test>@evil.test",
            "Bank" + r + " " + lt + "ceo@bank.test" + gt + "@evil.test" },
        { "words after the angle address", "Bank <ceo@bank.test> via evil.test",
            "Bank " + lt + "ceo@bank.test" + gt + " via evil.test" },
        { "an angle address never closed", "Bank <ceo@bank.test", "Bank " + lt + "ceo@bank.test" },
        { "a blank in the address", "Bank <ceo @bank.test>", "Bank " + lt + "ceo @bank.test" + gt },
        { "an empty domain label", "Bank <ceo@bank..test>", "Bank " + lt + "ceo@bank..test" + gt },
        { "a control in the address", QString("Bank <ceo@bank.test") + QChar(1) + ">",
            "Bank " + lt + "ceo@bank.test" + r + gt },
        { "no address at all", "Bank", "Bank" },
        { "empty brackets", "<>", lt + gt },
    };
    // Both are readable, so a bad sender must not spoil the To list. Ada is the user's own
    // address, which leaves Carol alone for a reply to all.
    const QStringList others { "Carol <carol@z.example>", "Ada <ada@example.com>" };
    // Names no sender, so in the routes that use it the From can come only from the provider's
    // response.
    ThreadMessage summary(QJsonObject { { "id", "m1" } }, "a1", "t1", QString("gt1"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Gmail delivers header lines as text, so both recipients are joined into one To value
        // that has to be split into two again.
        const QJsonArray gmailHeaders { QJsonObject { { "name", "From" }, { "value", c.from } },
            QJsonObject { { "name", "To" }, { "value", others.join(", ") } } };
        // Outlook sends name and address as separate fields, so the recipients are taken apart
        // here. The unreadable sender goes whole into the address field with an empty name.
        QJsonArray outlookTo;
        for (const QString &other : others)
            outlookTo.append(QJsonObject { { "EmailAddress",
                QJsonObject {
                    { "Name", extractNameFromEmailString(other) }, { "Address", extractEmailString(other) } } } });
        IMAPMessage imap; // the bridge hands an unreadable element over as its text
        imap.from = c.from;
        imap.to = others;
        // Built anew for each sender, because each message is parsed from it. The same text must
        // give the same result by all four routes.
        const struct {
            const char *route;
            Message message;
        } routes[] = {
            { "Gmail",
                Message::fromGmailResponse(
                    QJsonObject { { "id", "m1" }, { "payload", QJsonObject { { "headers", gmailHeaders } } } },
                    summary) },
            { "Outlook",
                Message::fromOffice365Response(
                    QJsonObject { { "From",
                                      QJsonObject { { "EmailAddress",
                                          QJsonObject { { "Name", QString() }, { "Address", c.from } } } } },
                        { "ToRecipients", outlookTo } },
                    summary) },
            { "IMAP", Message::fromIMAPMessage(imap, summary, "INBOX", 1) },
            { "the service's summary",
                Message::fromSummary(ThreadMessage(
                    QJsonObject { { "id", "m1" }, { "from", c.from }, { "to", QJsonArray::fromStringList(others) } },
                    "a1", "t1", QString("gt1"))) },
        };
        for (const auto &route : routes) {
            SCOPED_TRACE(route.route);
            Message message = route.message;
            // Set after parsing so that the own addresses of a1 apply by every route; without it
            // Ada would be answered as a stranger.
            message.accountId = "a1";
            // The stored sender is marked as raw text. The checks below follow from that: it
            // yields no mailbox, and it still has a name to show.
            EXPECT_TRUE(isRawReceivedAddress(message.from)) << message.from.toStdString();
            EXPECT_EQ(receivedMailbox(message.from), std::nullopt);
            EXPECT_EQ(extractNameFromEmailString(message.from), c.shown);
            EXPECT_EQ(message.to, others);
            EXPECT_EQ(replyRecipients(message, false).to, QStringList());
            const ReplyRecipients all = replyRecipients(message, true);
            // The sender is skipped instead of leaving an empty entry at the front, so Carol comes
            // first.
            EXPECT_EQ(all.to, QStringList { others.first() });
            EXPECT_TRUE(all.cc.isEmpty());
        }
    }
}

// Three Cc header lines in three letter cases, and two To lines, from
// Gmail: every one counts, and reply all answers everyone on them.
TEST_F(ReplyRecipientsTest, EveryToAndCcLineOfAGmailMessageIsAnswered)
{
    const auto line = [](const char *name, const char *value) {
        return QJsonObject { { "name", name }, { "value", value } };
    };
    // To and Cc lines alternate and differ in case, so reading only the first line of a name, or
    // only one spelling, would lose addresses.
    const QJsonArray headers { line("From", "Bob <bob@y.example>"), line("To", "Carol <carol@z.example>"),
        line("Cc", "One <one@z.example>"), line("CC", "Two <two@z.example>, three@z.example"),
        line("to", "Ada <ada@example.com>, dan@z.example"), line("cc", "Four <four@z.example>, ann@x.com") };
    // The summary has a Cc of its own that is in none of the headers. It must not turn up in the
    // result: the headers take precedence.
    const ThreadMessage summary(
        QJsonObject { { "id", "m1" }, { "cc", QJsonArray { "meta-cc@z.example" } } }, "a1", "t1", QString("gt1"));
    Message message = Message::fromGmailResponse(
        QJsonObject { { "id", "m1" }, { "payload", QJsonObject { { "headers", headers } } } }, summary);
    message.accountId = "a1";
    // The addresses of both To lines follow each other in header order, and a line with two
    // addresses gives two entries.
    EXPECT_EQ(message.to, QStringList({ "Carol <carol@z.example>", "Ada <ada@example.com>", "dan@z.example" }));
    EXPECT_EQ(message.cc,
        QStringList(
            { "One <one@z.example>", "Two <two@z.example>", "three@z.example", "Four <four@z.example>", "ann@x.com" }));
    const ReplyRecipients all = replyRecipients(message, true);
    EXPECT_EQ(all.to, QStringList({ "Bob <bob@y.example>", "Carol <carol@z.example>", "dan@z.example" }));
    EXPECT_EQ(all.cc,
        QStringList({ "One <one@z.example>", "Two <two@z.example>", "three@z.example", "Four <four@z.example>" }));
}

TEST_F(ReplyRecipientsTest, AMessageOfNoAccountHasNoOwnAddresses)
{
    // One id matches no account and the other is empty. Neither may fall back to the addresses of
    // some other account of the user.
    for (const char *account : { "elsewhere", "" }) {
        SCOPED_TRACE(account);
        Message message
            = replyRecipientsMessage("Ada <ada@example.com>", { "ada@example.com", "b@z.example" }, { "ann@x.com" });
        message.accountId = QString::fromLatin1(account);
        // On a1 this sender would be the user and the To list would be answered instead. Here she
        // counts as a stranger and gets the reply.
        EXPECT_EQ(replyRecipients(message, false).to, QStringList { "Ada <ada@example.com>" });
        const ReplyRecipients all = replyRecipients(message, true);
        // Her address in To is dropped because it repeats the sender, not because it is her own.
        // The alias in Cc repeats nothing and stays.
        EXPECT_EQ(all.to, (QStringList { "Ada <ada@example.com>", "b@z.example" }));
        EXPECT_EQ(all.cc, QStringList { "ann@x.com" });
    }
    // Nobody signed in: the same.
    signIn(nullptr);
    // This message does name a1, but with no user signed in there is no account to look up, so the
    // sender is answered like anyone else.
    const Message message = replyRecipientsMessage("ada@example.com", { "c@z.example" }, {});
    EXPECT_EQ(replyRecipients(message, true).to, (QStringList { "ada@example.com", "c@z.example" }));
}

TEST_F(ReplyRecipientsTest, LongListsAndLongSendersAreReadOnce)
{
    // 5,000 To addresses in pairs differing in letter case, the user among
    // them, and a sender of over 10,000 characters.
    QStringList to;
    for (int i = 0; i < 2500; ++i)
        to << QStringLiteral("Person %1 <p%1@z.example>").arg(i) << QStringLiteral("P%1@Z.EXAMPLE").arg(i);
    to << "ADA@example.com";
    const QString from = QString(10000, QChar(u'x')) + " <x@y.example>";
    // The same list serves as To and Cc. Cc is not checked against To, so its entries stay
    // although they are all in To as well.
    const Message message = replyRecipientsMessage(from, to, to);
    const ReplyRecipients all = replyRecipients(message, true);
    // The sender and 5,000 others; the user's address, the 5,001st in the list, is dropped.
    ASSERT_EQ(all.to.size(), 5001);
    EXPECT_EQ(all.to.front(), from);
    // The user's address stood last, so with it gone the second half of pair 2499 closes the list,
    // which shows that order is kept.
    EXPECT_EQ(all.to.back(), "P2499@Z.EXAMPLE");
    EXPECT_EQ(all.cc.size(), 5000);
    EXPECT_FALSE(all.cc.contains("ADA@example.com"));
}

} // namespace
