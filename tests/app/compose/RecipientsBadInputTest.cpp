// The recipients header given what mail and accounts can hold: thousands of
// recipients, names with markup, quotes, direction overrides or 100,000
// characters, broken tokens, a 1 MB subject and sixty accounts.
#include "app/compose/RecipientsHeaderFixture.h"

#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "controls/TokenField.h"
#include "kit/PopoverWindowController.h"
#include "popovers/PopoverTableViewController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollBar>

namespace orvanta::test {
namespace {

using RecipientsBadInputTest = RecipientsHeaderFixture;

// The To list holds 5000 recipients and Cc repeats the first ten of them, 5010 in all. Three are
// named and the rest counted, so the summary ends in 5007: the repeated ones are counted again,
// not merged.
TEST_F(RecipientsBadInputTest, ThousandsOfRecipientsFoldIntoOneLine)
{
    makeHeader();
    showActive(&window);
    QStringList many;
    for (int i = 0; i < 5000; ++i)
        many << QStringLiteral("R%1 <r%1@x.example>").arg(i);
    RecordingHeaderDelegate delegate;
    // The thread id makes this a reply, which starts folded; the summary is worked out on folding.
    header->configure(*headerDraft(many, many.mid(0, 10), {}, QStringLiteral("t1")), &delegate);
    EXPECT_EQ(header->summaryLabel()->fullText(), QStringLiteral("dana@one.example to R0, R1, R2 & 5007 others"));
    EXPECT_EQ(header->toRecipients().size(), 5000);
    EXPECT_EQ(header->toTokenField()->tokens().size(), 5000);
    click(header->summaryButton());
    settle();
    EXPECT_TRUE(header->toPane()->isVisible());
    // Bcc has no recipients, so unfolding leaves its row closed and it has no part in the sum.
    EXPECT_EQ(header->height(),
        header->toPane()->height() + header->ccPane()->height() + header->fromPane()->height()
            + header->subjectPane()->height());
}

// Three To tokens, two broken Cc tokens and one long Bcc token make six. The three of To are
// named, which leaves the "3 others" at the end, broken tokens included.
TEST_F(RecipientsBadInputTest, NamesFromMailStayPlainTextInTheirOwnPlace)
{
    makeHeader();
    showActive(&window);
    const QString longName = QString(100000, QLatin1Char('n'));
    RecordingHeaderDelegate delegate;
    header->configure(
        *headerDraft({ QStringLiteral("<b>Eve</b> <eve@x.example>"), QStringLiteral("\"Q \"\"uoted\" <q@x.example>"),
                         QStringLiteral("\u202Egpj.exe <rtl@x.example>") },
            { QStringLiteral("<>"), QStringLiteral("<") }, { longName + QStringLiteral(" <l@x>") },
            QStringLiteral("t1")),
        &delegate);
    const QString summary = header->summaryLabel()->fullText();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("dana@one.example to ")));
    // The override is dropped and the name isolated: nothing after it is
    // reordered.
    EXPECT_TRUE(summary.contains(QStringLiteral("\u2068gpj.exe\u2069"))) << summary.left(200).toStdString();
    EXPECT_FALSE(summary.contains(QChar(0x202E)));
    EXPECT_TRUE(summary.endsWith(QStringLiteral(" & 3 others")));
    // With automatic detection a QLabel could read the <b> in a name as markup; plain text shows
    // it as letters.
    EXPECT_EQ(header->summaryLabel()->textFormat(), Qt::PlainText);
    // What shows fits the row.
    EXPECT_LE(header->summaryLabel()->sizeHint().width(), header->width());

    header->configure(*headerDraft({ longName + QStringLiteral(" <l@x>") }, {}, {}, QStringLiteral("t1")), &delegate);
    // The label cuts what it draws but keeps the whole line in fullText: the sender, " to " and
    // the 100,000 letters of the name.
    EXPECT_LT(header->summaryLabel()->text().size(), 1000);
    EXPECT_EQ(header->summaryLabel()->fullText().size(), QStringLiteral("dana@one.example to ").size() + 100000);
    EXPECT_LE(header->width(), window.width());
}

TEST_F(RecipientsBadInputTest, AHugeSubjectAndSenderAreKeptWhole)
{
    makeHeader();
    showActive(&window);
    RecordingHeaderDelegate delegate;
    auto draft = headerDraft({ QStringLiteral("a@x") });
    // This is 1,048,576 characters. A QLineEdit left at its default maximum length would cut the
    // text at 32,767.
    draft->subject = QString(1 << 20, QLatin1Char('s'));
    draft->from = QString(100000, QLatin1Char('f')) + QStringLiteral("@x.example");
    header->configure(*draft, &delegate);
    // The composer saves the subject from the field: none of it may go.
    EXPECT_EQ(header->subjectTextField()->text().size(), 1 << 20);
    EXPECT_EQ(header->fromButton()->text(), draft->from);
    settle();
    // Neither long text may push the header's minimum width past the window's.
    EXPECT_LE(header->width(), window.width());
}

TEST_F(RecipientsBadInputTest, SixtyAccountsMakeAListThatScrolls)
{
    QJsonArray accounts;
    // Ids and addresses run from 0 to 59, so box59 is the last row of the list and its index is
    // 59.
    for (int i = 0; i < 60; ++i)
        accounts.append(QJsonObject { { "id", QStringLiteral("a%1").arg(i) },
            { "email", QStringLiteral("box%1@x.example").arg(i) }, { "type", "google" } });
    // This user replaces the fixture's before the header is made, so the header takes its
    // addresses from these sixty accounts.
    signIn(QJsonDocument(QJsonObject { { "id", "u9" }, { "email", "u9@x" }, { "accounts", accounts } })
               .toJson()
               .constData());
    makeHeader();
    showActive(&window);
    EXPECT_EQ(header->fromEmails().size(), 60);
    header->setSelectedFromEmail(QStringLiteral("box59@x.example"));
    click(header->fromButton());
    settle();
    // The popover's content is changed when the From list opens; the cast gives null if another
    // controller is still in place.
    auto *list = dynamic_cast<PopoverTableViewController *>(header->popover()->contentViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->tableView()->numberOfRows(), 60);
    EXPECT_EQ(list->selectedIndex(), 59);
    // The list's height stops growing at maxRows rows, whatever the number of accounts; the rows
    // beyond are reached by scrolling.
    EXPECT_EQ(list->dataSourceDelegate()->height(),
        PopoverTableViewControllerDataSource::maxRows * (PopoverTableViewControllerDataSource::rowHeight + 2.5) + 10);
    EXPECT_GT(list->tableView()->verticalScrollBar()->maximum(), 0);
}

} // namespace
} // namespace orvanta::test
