// Recipient tokens typed and pasted into the header's fields: the token each
// text gives and the address it announces, an address kept in one field,
// the lists' raw appends and their correction at the end of editing.
#include "app/compose/RecipientsHeaderFixture.h"

#include "controls/TokenField.h"
#include "state/StateStore.h"

#include "Observables/DisposeBag.h"
#include "SupportingFiles/EmailAddressHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>

#include <utility>
#include <vector>

namespace orvanta::test {
namespace {

class RecipientTokensTest : public RecipientsHeaderFixture {
protected:
    void SetUp() override
    {
        RecipientsHeaderFixture::SetUp();
        showNewMessageHeader(delegate);
    }
    // Types the text and a comma into the field, as the user ends a token;
    // letters beyond ASCII come as the text of a key press, as an input
    // method gives them.
    void typeToken(TokenField *field, const QString &text)
    {
        field->setFocus();
        for (const QChar c : text + QLatin1Char(',')) {
            if (c.unicode() < 0x80) {
                type(field, QString(c));
            } else {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(field, &press);
            }
        }
    }

    RecordingHeaderDelegate delegate;
};

TEST_F(RecipientTokensTest, EachTypedTextGivesItsCleanTokenAndAnnouncesItsAddress)
{
    using Seen = std::vector<std::pair<QString, bool>>;
    const struct {
        QString typed;
        QStringList tokens;
        Seen seen;
    } rows[] = {
        { "ann@x.com", { "ann@x.com " }, { { "ann@x.com", false } } },
        { "Ann Lee <Ann@X.com>", { "Ann Lee <ann@x.com>" }, { { "ann@x.com", false } } },
        { "\"Ann Lee\" <ann@x.com>", { "Ann Lee <ann@x.com>" }, { { "ann@x.com", false } } },
        { "Ann@X.com", { "Ann@X.com <ann@x.com>" }, { { "ann@x.com", false } } },
        { "<ann@x.com>", { "ann@x.com" }, { { "ann@x.com", false } } },
        { "hello", {}, {} },
        // The address announced is the one found, not the text around it.
        { "ann@x.com>", { "ann@x.com " }, { { "ann@x.com", false } } },
        { "Ann <ann@x.com", { "Ann <ann@x.com>" }, { { "ann@x.com", false } } },
        // Two addresses in one text: bare tokens, the last one announced.
        { "ann@x.com bob@y.org", { "ann@x.com", "bob@y.org" }, { { "bob@y.org", false } } },
        { "<b>Eve</b> <eve@x.com>", { "eve@x.com" }, { { "eve@x.com", false } } },
        { "Zoë Ünal <zoe@x.com>", { "Zoë Ünal <zoe@x.com>" }, { { "zoe@x.com", false } } },
        { "Jane <Jane@Bücher.de>", { "Jane <jane@bücher.de>" }, { { "jane@bücher.de", false } } },
        { "\u05D3\u05E0\u05D4 <dana@x.co.il>", { "\u05D3\u05E0\u05D4 <dana@x.co.il>" }, { { "dana@x.co.il", false } } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        header->configure(*headerDraft({}), &delegate);
        HeaderEmailSelections selections;
        typeToken(header->toTokenField(), row.typed);
        EXPECT_EQ(header->toTokenField()->tokens(), row.tokens);
        EXPECT_TRUE(header->toTokenField()->typedText().isEmpty());
        EXPECT_EQ(selections.seen, row.seen);
    }
}

TEST_F(RecipientTokensTest, AnAddressInsideALongerOneIsAnotherRecipientEitherWayRound)
{
    const struct {
        QStringList held;
        QString typed;
        QStringList tokens;
    } rows[] = {
        { { "joann@x.com " }, "ann@x.com", { "joann@x.com ", "ann@x.com " } },
        { { "Jo <joann@x.com>" }, "ann@x.com", { "Jo <joann@x.com>", "ann@x.com " } },
        { { "ann@x.com " }, "joann@x.com", { "ann@x.com ", "joann@x.com " } },
        // The same address in another form is not added twice.
        { { "ann@x.com " }, "Ann <ANN@x.com>", { "ann@x.com " } },
        { { "Ann <ann@x.com>" }, "ann@x.com", { "Ann <ann@x.com>" } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        header->configure(*headerDraft(row.held), &delegate);
        typeToken(header->toTokenField(), row.typed);
        EXPECT_EQ(header->toTokenField()->tokens(), row.tokens);
    }
}

TEST_F(RecipientTokensTest, AnAddressTypedIntoOneFieldLeavesTheOthersWhereItWasEqual)
{
    // Into Cc: the equal To token goes; other forms of the address stay.
    header->configure(
        *headerDraft({ "ann@x.com", "ann@x.com ", "Ann <ann@x.com>", "bo@y.org" }, { "cy@z.org" }), &delegate);
    typeToken(header->ccTokenField(), "ann@x.com");
    EXPECT_EQ(header->toTokenField()->tokens(), (QStringList { "ann@x.com ", "Ann <ann@x.com>", "bo@y.org" }));
    EXPECT_EQ(header->toRecipients(), header->toTokenField()->tokens());
    EXPECT_EQ(header->ccTokenField()->tokens(), (QStringList { "cy@z.org", "ann@x.com " }));

    // Into Cc: from Bcc as well.
    header->configure(*headerDraft({ "gi@t.org" }, {}, { "gi@t.org", "hal@s.org" }), &delegate);
    typeToken(header->ccTokenField(), "gi@t.org");
    EXPECT_TRUE(header->toTokenField()->tokens().isEmpty());
    EXPECT_EQ(header->bccTokenField()->tokens(), QStringList { "hal@s.org" });
    EXPECT_EQ(header->bccRecipients(), QStringList { "hal@s.org" });
    EXPECT_EQ(header->ccTokenField()->tokens(), QStringList { "gi@t.org " });

    // Into Bcc: from To and from Cc.
    header->configure(*headerDraft({ "bo@y.org", "cy@z.org" }, { "bo@y.org", "di@w.org" }), &delegate);
    typeToken(header->bccTokenField(), "bo@y.org");
    EXPECT_EQ(header->toTokenField()->tokens(), QStringList { "cy@z.org" });
    EXPECT_EQ(header->ccTokenField()->tokens(), QStringList { "di@w.org" });
    EXPECT_EQ(header->toRecipients(), QStringList { "cy@z.org" });
    EXPECT_EQ(header->ccRecipients(), QStringList { "di@w.org" });
    EXPECT_EQ(header->bccTokenField()->tokens(), QStringList { "bo@y.org " });

    // Into To: from Cc and Bcc.
    header->configure(*headerDraft({}, { "ed@v.org" }, { "ed@v.org", "fe@u.org" }), &delegate);
    typeToken(header->toTokenField(), "ed@v.org");
    EXPECT_TRUE(header->ccTokenField()->tokens().isEmpty());
    EXPECT_EQ(header->bccTokenField()->tokens(), QStringList { "fe@u.org" });
    EXPECT_TRUE(header->ccRecipients().isEmpty());
    EXPECT_EQ(header->bccRecipients(), QStringList { "fe@u.org" });
}

TEST_F(RecipientTokensTest, TheRawTextReachesTheListAMomentLaterAndTheTokenAtTheEndOfEditing)
{
    header->configure(*headerDraft({ "bo@y.org" }), &delegate);
    delegate.events.clear();
    typeToken(header->toTokenField(), "Ann <Ann@x.com>");
    EXPECT_EQ(header->toTokenField()->tokens(), (QStringList { "bo@y.org", "Ann <ann@x.com>" }));
    // Refreshed before the field inserts; the composer was told.
    EXPECT_EQ(header->toRecipients(), QStringList { "bo@y.org" });
    EXPECT_TRUE(delegate.events.contains(QStringLiteral("changed")));
    clock->advance(DraftRecipientsView::appendDelaySeconds / 2);
    EXPECT_EQ(header->toRecipients(), QStringList { "bo@y.org" });
    clock->advance(DraftRecipientsView::appendDelaySeconds);
    EXPECT_EQ(header->toRecipients(), (QStringList { "bo@y.org", "Ann <Ann@x.com>" }));

    // Leaving the field puts the tokens in the list; the composer is not told.
    delegate.events.clear();
    header->subjectTextField()->setFocus();
    settle();
    EXPECT_EQ(header->toRecipients(), header->toTokenField()->tokens());
    EXPECT_FALSE(delegate.events.contains(QStringLiteral("changed")));

    // A text the field's value already holds is not appended.
    header->toTokenField()->setFocus();
    typeToken(header->toTokenField(), "bo@y.org");
    clock->advance(DraftRecipientsView::appendDelaySeconds * 2);
    EXPECT_EQ(header->toRecipients(), header->toTokenField()->tokens());
    EXPECT_EQ(header->toTokenField()->tokens().size(), 2);
}

TEST_F(RecipientTokensTest, APastedMegabyteOfAddressesBecomesItsTokensAtOnce)
{
    QStringList pasted;
    QStringList expected;
    for (int i = 0; i < 10000; ++i) {
        const QString address = QStringLiteral("person%1@example.org").arg(i);
        // Names with markup, quotes and commas inside quotes split the text
        // where the user put commas, as the field does.
        pasted << QStringLiteral("\"Per <i>%1</i> son %2\" <%3>").arg(i).arg(QString(70, QLatin1Char('x')), address);
        expected << address;
    }
    const QString text = pasted.join(QStringLiteral(",\n")) + QLatin1Char(',');
    ASSERT_GT(text.size(), 1000000);
    QApplication::clipboard()->setText(text);
    header->toTokenField()->setFocus();
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(header->toTokenField(), Qt::Key_V, Qt::ControlModifier);
    clock->advance(DraftRecipientsView::appendDelaySeconds * 2);
    const QStringList tokens = header->toTokenField()->tokens();
    ASSERT_EQ(tokens.size(), 10000);
    for (int i : { 0, 4321, 9999 })
        EXPECT_EQ(extractEmailString(tokens.at(i)), expected.at(i));
    EXPECT_EQ(header->toRecipients().size(), 10000);
    header->subjectTextField()->setFocus();
    settle();
    EXPECT_EQ(header->toRecipients(), tokens);
    // Linear: a quadratic pass over 10,000 tokens would take minutes.
    EXPECT_LT(timer.elapsed(), 15000);
}

TEST_F(RecipientTokensTest, BrokenTextAddsNothingAndLosesNothingTyped)
{
    header->configure(*headerDraft({ "bo@y.org" }), &delegate);
    for (const QString &broken : { QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<>"),
             QStringLiteral("\"\""), QStringLiteral("Ann <"), QStringLiteral("@"), QStringLiteral("a@b") }) {
        SCOPED_TRACE(broken.toStdString());
        typeToken(header->toTokenField(), broken);
        EXPECT_EQ(header->toTokenField()->tokens(), QStringList { "bo@y.org" });
    }
    // The text being typed is kept until the user ends it.
    type(header->toTokenField(), QStringLiteral("half@typ"));
    EXPECT_EQ(header->toTokenField()->typedText(), QStringLiteral("half@typ"));
}

} // namespace
} // namespace orvanta::test
