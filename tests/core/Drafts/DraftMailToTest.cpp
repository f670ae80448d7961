// New drafts from "mailto:" links: what the link text gives each field.
#include "Drafts/Draft.h"

#include "User/Account.h"

#include "support/QtPrinters.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"

#include <gtest/gtest.h>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Builds drafts from "mailto:" text and compares their fields with what the link should give, for
// a user signed in afresh before each test. Neither of the user's two mailboxes has a signature or
// an automatic Bcc, so whatever shows up in the Bcc list or the body comes from the link or from
// the draft's own defaults. Most drafts come from one helper that passes neither recipients nor an
// account; the test about the sender also builds one with an account of its own choice.
class DraftMailToTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        configuration = TestCoreConfiguration::configure();
        user = signIn(R"({"id": "u", "email": "ada@example.com", "accounts": [
            {"id": "a1", "type": "google", "email": "ada@example.com"},
            {"id": "a2", "type": "imap", "email": "ada@work.example"}]})");
    }
    void TearDown() override { signIn(nullptr); }

    // Passes no recipients and no account, so the To list can come only from the link and the
    // sender only from the default account.
    static Draft fromLink(const QString &link)
    {
        return Draft(MessageNewDraftOptions::mailTo(link), std::nullopt, nullptr);
    }

    std::shared_ptr<TestCoreConfiguration> configuration;
    std::shared_ptr<User> user;
};

TEST_F(DraftMailToTest, FieldsFromTheLink)
{
    const struct {
        const char *link;
        QStringList to;
        QStringList cc;
        QStringList bcc;
        QString subject;
    } cases[] = {
        { "mailto:bob@example.com", { "bob@example.com" }, {}, {}, "" },
        { "mailto:bob@example.com,%20carol@example.com,,", { "bob@example.com", "carol@example.com" }, {}, {}, "" },
        { "mailto:?subject=Hi", {}, {}, {}, "Hi" },
        { "mailto:a@x.example?cc=b@x.example,c@x.example&BCC=d@x.example&Subject=Caf%C3%A9%20%3D%201",
            { "a@x.example" }, { "b@x.example", "c@x.example" }, { "d@x.example" }, QString::fromUtf8("Café = 1") },
        // Only the text after the first "=" is the value; later ones are kept.
        { "mailto:a@x.example?subject=a=b=c", { "a@x.example" }, {}, {}, "a=b=c" },
        // Broken escapes and bytes that are not UTF-8 stay as written.
        { "mailto:100%zz@x.example?subject=50%", { "100%zz@x.example" }, {}, {}, "50%" },
        { "mailto:a@x.example?subject=%FF%FE", { "a@x.example" }, {}, {}, "%FF%FE" },
        // Parameters without a value, or of other names, change nothing.
        { "mailto:a@x.example?subject&in-reply-to=x&to=z@x.example", { "a@x.example" }, {}, {}, "" },
        // The recipients follow the last ":" before the "?".
        { "mailto:weird:a@x.example?subject=x:y", { "a@x.example" }, {}, {}, "x:y" },
    };
    for (const auto &c : cases) {
        // Names the link in a failure's output, since the checks below look the same for each
        // case.
        SCOPED_TRACE(c.link);
        const Draft draft = fromLink(QString::fromUtf8(c.link));
        EXPECT_EQ(draft.to, c.to);
        EXPECT_EQ(draft.cc, c.cc);
        EXPECT_EQ(draft.bcc, c.bcc);
        EXPECT_EQ(draft.subject, c.subject);
    }
}

TEST_F(DraftMailToTest, TheBodyIsShownAsTextNeverAsMarkup)
{
    // The escapes decode to a bold element around x, an opening script tag, a newline and the word
    // "line". The newline has to become a break element, because HTML would show it as a mere
    // space.
    const Draft draft = fromLink(QStringLiteral("mailto:a@x.example?body=%3Cb%3Ex%3C%2Fb%3E%3Cscript%3E%0Aline"));
    EXPECT_FALSE(draft.body.contains(QStringLiteral("<b>")));
    EXPECT_FALSE(draft.body.contains(QStringLiteral("<script")));
    // The two checks above would also pass if the text had been dropped; this one requires it to
    // be there in escaped form.
    EXPECT_TRUE(draft.body.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;&lt;script&gt;")));
    EXPECT_TRUE(draft.body.contains(QStringLiteral("<br>line")));
}

TEST_F(DraftMailToTest, SentFromTheDefaultAccountUnlessOneIsGiven)
{
    const Draft plain = fromLink(QStringLiteral("mailto:b@x.example"));
    EXPECT_EQ(plain.accountId, QStringLiteral("a1"));
    EXPECT_EQ(plain.from, QStringLiteral("ada@example.com"));

    // An account passed in takes the place of the default one, and accountId and from change
    // together.
    const Draft chosen(MessageNewDraftOptions::mailTo(QStringLiteral("mailto:b@x.example")),
        QStringList { "c@x.example" }, user->accountForId(QStringLiteral("a2")));
    EXPECT_EQ(chosen.accountId, QStringLiteral("a2"));
    EXPECT_EQ(chosen.from, QStringLiteral("ada@work.example"));
    EXPECT_EQ(chosen.to, (QStringList { "c@x.example", "b@x.example" }));
}

TEST_F(DraftMailToTest, HugeLinksAreReadWhole)
{
    // The addresses run from r0 to r999 and differ from each other, so the comparison below
    // notices a lost, repeated or reordered one.
    QStringList many;
    for (int i = 0; i < 1000; ++i)
        many << QStringLiteral("r%1@x.example").arg(i);
    // A run of 16384 plain letters needs no escaping, so it can be searched for in the body in one
    // piece.
    const QString body(16 * 1024, u'x');
    const Draft draft = fromLink(QStringLiteral("mailto:") + many.join(u',') + QStringLiteral("?body=") + body);
    EXPECT_EQ(draft.to, many);
    EXPECT_TRUE(draft.body.contains(body));
}

} // namespace
