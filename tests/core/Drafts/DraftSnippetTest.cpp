// A draft's preview text: markup, entities, the signature, the cut.
#include "Drafts/Draft.h"

#include "Base/Network/Session.h"
#include "User/Account.h"
#include "User/User.h"

#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

class DraftSnippetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        configuration = TestCoreConfiguration::configure();
        signIn(R"({"id": "u", "email": "ada@example.com", "accounts": [
            {"id": "a1", "type": "google", "email": "ada@example.com", "signature": "<div>-- <br>Ada &amp; Co</div>"},
            {"id": "a2", "type": "imap", "email": "ada@work.example"}]})");
    }
    void TearDown() override { signIn(nullptr); }

    static Draft draftWith(const QString &body, std::optional<QString> accountId = QStringLiteral("a2"))
    {
        Draft draft;
        draft.body = body;
        draft.accountId = std::move(accountId);
        return draft;
    }

    std::shared_ptr<TestCoreConfiguration> configuration;
};

TEST_F(DraftSnippetTest, PlainTextWithoutTheSignatureCutAndTrimmed)
{
    const QString hundred(100, QLatin1Char('y'));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    struct Case {
        const char *name;
        QString body;
        std::optional<QString> account;
        QString expected;
    } cases[] = {
        { "markup and entities", "<p>Fish &amp; <b>chips</b> &lt;3</p>", "a2", "Fish & chips <3" },
        { "leading blanks and breaks after the cut", "<p>\n \n  Hello</p>", "a2", "Hello" },
        { "the account's signature taken out", "<div>Thanks</div><div>-- <br>Ada &amp; Co</div>", "a1", "Thanks" },
        // The first account sends when none is named.
        { "the default account's signature", "Hi<div>-- <br>Ada &amp; Co</div>", std::nullopt, "Hi" },
        { "another account keeps it", "Hi<div>-- <br>Ada &amp; Co</div>", "a2", "Hi -- Ada & Co" },
        // The blank a block's edge put before the signature goes with it.
        { "a signature between texts leaves one blank",
            "<div>Thanks,<br>Ada</div><div>-- <br>Ada &amp; Co</div><blockquote>Earlier</blockquote>", "a1",
            "Thanks, Ada Earlier" },
        { "the blank before stays when text follows", "Hi <span>-- Ada &amp; Co</span>there", "a1", "Hi there" },
        { "every copy", "-- Ada & CoX-- Ada & Co", "a1", "X" },
        { "cut to 100", hundred + "zzz", "a2", hundred },
        { "blanks before the cut count", "&nbsp;&nbsp;" + hundred, "a2", QString(98, QLatin1Char('y')) },
        // User-perceived characters: an emoji and a letter with its mark are one each.
        { "an emoji is one", QString(99, QLatin1Char('x')) + emoji + "y", "a2", QString(99, QLatin1Char('x')) + emoji },
        { "a combining mark stays with its letter", QString(99, QLatin1Char('x')) + QString::fromUtf8("e\xCC\x81z"),
            "a2", QString(99, QLatin1Char('x')) + QString::fromUtf8("e\xCC\x81") },
        { "all blanks", "<p>" + QString(120, QLatin1Char(' ')) + "tail</p>", "a2", "" },
        { "markup only", "<img src=x><br>", "a2", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(draftWith(c.body, c.account).snippet(), c.expected);
    }
}

TEST_F(DraftSnippetTest, SignaturesAreReadAtEachCall)
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    ASSERT_TRUE(user);
    // No account signs: the text stays whole.
    user->accountForId("a1")->setSignature(std::nullopt);
    EXPECT_EQ(draftWith("Hi<div>-- <br>Ada &amp; Co</div>", QStringLiteral("a1")).snippet(), "Hi -- Ada & Co");
    EXPECT_EQ(draftWith("Hi<p>Bye now</p>").snippet(), "Hi Bye now");
    // An account gains one: its drafts lose it from then on, others keep it.
    user->accountForId("a2")->setSignature(QStringLiteral("<p>Bye now</p>"));
    EXPECT_EQ(draftWith("Hi<p>Bye now</p>").snippet(), "Hi");
    EXPECT_EQ(draftWith("Hi<p>Bye now</p>", QStringLiteral("a1")).snippet(), "Hi Bye now");
    // A signature of blanks alone signs nothing.
    user->accountForId("a2")->setSignature(QStringLiteral("  "));
    EXPECT_EQ(draftWith("Hi<p>Bye now</p>").snippet(), "Hi Bye now");
}

TEST_F(DraftSnippetTest, NobodySignedInKeepsTheWholeText)
{
    signIn(nullptr);
    EXPECT_EQ(draftWith("Hi<div>-- <br>Ada &amp; Co</div>", QStringLiteral("a1")).snippet(), "Hi -- Ada & Co");
    // A huge body gives the first hundred characters.
    EXPECT_EQ(draftWith("<p>" + QString(200000, QLatin1Char('a')) + "</p>").snippet().size(), Draft::snippetLength);
}

} // namespace
