// The recipients header: which rows show in each state and how wide the Cc
// and Bcc buttons are, the summary line, the sender and the From list, the
// rows' heights and the pause after a resize, and the three lists kept in
// step with their fields.
#include "app/compose/RecipientsHeaderFixture.h"

#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/TokenField.h"
#include "kit/ControllerFactory.h"
#include "kit/LayoutConstant.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "popovers/PopoverTableViewController.h"
#include "state/StateStore.h"

#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"

#include "support/Fixtures.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <functional>

namespace orvanta::test {
namespace {

using RecipientsHeaderTest = RecipientsHeaderFixture;

// What the laid-out header shows: the rows in order summary, From, To, Cc,
// Bcc, Subject, and the widths of the Cc and Bcc buttons.
struct ShownHeader {
    // The order matters: shownHeader and the expected values in the cases fill these fields by
    // position, so swapping two of them here would compare the wrong rows without a compile error.
    bool summary, from, to, cc, bcc, subject;
    // A button is 30 wide while its row is closed or the header is folded, and 0 once its row is
    // open. The width is compared because a button shrunk to 0 need not be hidden.
    int ccWidth, bccWidth;
    bool operator==(const ShownHeader &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShownHeader. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const ShownHeader &s, std::ostream *os)
{
    *os << "summary " << s.summary << " from " << s.from << " to " << s.to << " cc " << s.cc << " bcc " << s.bcc
        << " subject " << s.subject << " widths " << s.ccWidth << "/" << s.bccWidth;
}

// isVisible is true only when the ancestors are shown too, so the window must be up before this is
// called. The widths come from the layout, so pending events must have been processed as well.
ShownHeader shownHeader(DraftRecipientsView *header)
{
    return { header->summaryPane()->isVisible(), header->fromPane()->isVisible(), header->toPane()->isVisible(),
        header->ccPane()->isVisible(), header->bccPane()->isVisible(), header->subjectPane()->isVisible(),
        header->ccButton()->width(), header->bccButton()->width() };
}

// Twelve long tokens do not fit one line of the field, so the height of a row depends on the width
// it is given.
QStringList twelveRecipients()
{
    QStringList twelve;
    for (int i = 0; i < 12; ++i)
        twelve << QStringLiteral("Recipient %1 <recipient%1@example.com>").arg(i);
    return twelve;
}

// Adds up the rows that are visible now. A hidden widget keeps its last height, so counting it
// would make the sum too large for a folded header.
int shownRowsHeight(DraftRecipientsView *header)
{
    int total = 0;
    for (int index = 0; index < header->count(); ++index) {
        if (header->widget(index)->isVisible())
            total += header->widget(index)->height();
    }
    return total;
}

// Each case makes a header of its own, brings it into a state and compares rows, button widths and
// the expanded flag. The cases share the signed-in user and the state store, which are
// process-wide, so what a case changes there has to be put back.
TEST_F(RecipientsHeaderTest, RowsAndButtonWidthsFollowEachState)
{
    const QString ann = QStringLiteral("Ann <ann@x.example>");
    const QString bob = QStringLiteral("bob@x.example");
    struct Case {
        const char *name;
        // Some of these capture ann and bob by reference, which is fine as long as the cases are
        // run inside this test.
        std::function<void(DraftRecipientsView *, RecordingHeaderDelegate &)> act;
        ShownHeader shown;
        bool expanded;
    };
    const Case cases[] = {
        { "set up, before any draft", [](DraftRecipientsView *, RecordingHeaderDelegate &) {},
            { false, true, true, false, false, true, 30, 30 }, true },
        { "a new message with a Cc, no Bcc",
            [&](DraftRecipientsView *h, RecordingHeaderDelegate &d) {
                // Without a thread id the draft is a new message and opens unfolded. Cc opens
                // because it has a token and its button goes to 0; the empty Bcc stays closed with
                // its button at 30.
                h->configure(*headerDraft({ ann }, { bob }), &d);
            },
            { false, true, true, true, false, true, 0, 30 }, true },
        { "a reply, folded; its account known",
            [&](DraftRecipientsView *h, RecordingHeaderDelegate &d) {
                // The thread id folds the header. The token in Cc does not open its row while
                // folded, and the subject is hidden because the sending account, a1, is known.
                h->configure(*headerDraft({ ann }, { bob }, {}, QStringLiteral("t1")), &d);
            },
            { true, false, false, false, false, false, 30, 30 }, false },
        { "a reply without an account id or a signed-in account",
            [&](DraftRecipientsView *h, RecordingHeaderDelegate &d) {
                // With no signed-in user and no account id in the draft, no sending account can be
                // found. The reply still folds, but the subject stays in sight beside the summary.
                signIn(nullptr);
                h->configure(*headerDraft({ ann }, {}, {}, QStringLiteral("t1"), std::nullopt), &d);
            },
            { true, false, false, false, false, true, 30, 30 }, false },
        { "a reply expanded by the summary",
            [&](DraftRecipientsView *h, RecordingHeaderDelegate &d) {
                // The token is in Bcc this time, so unfolding opens Bcc and leaves the empty Cc
                // closed: the widths are 30 and 0.
                h->configure(*headerDraft({ ann }, {}, { bob }, QStringLiteral("t1")), &d);
                click(h->summaryButton());
            },
            { false, true, true, false, true, true, 30, 0 }, true },
        { "the summary clicked during the onboarding",
            [&](DraftRecipientsView *h, RecordingHeaderDelegate &d) {
                h->configure(*headerDraft({ ann }, {}, {}, QStringLiteral("t1")), &d);
                // While this flag is set the click on the summary is ignored and the reply stays
                // folded. The flag lives in the shared store, so it is cleared before the next
                // case can see it.
                StateStore::sharedInstance().setInOnboarding(true);
                click(h->summaryButton());
                StateStore::sharedInstance().setInOnboarding(false);
            },
            { true, false, false, false, false, false, 30, 30 }, false },
        { "the Cc button on an empty Cc",
            [&](DraftRecipientsView *h, RecordingHeaderDelegate &d) {
                // Both copy lists are empty here: the row opens because the button was pressed,
                // not because there is a token to show.
                h->configure(*headerDraft({ ann }), &d);
                click(h->ccButton());
            },
            { false, true, true, true, false, true, 0, 30 }, true },
        { "the Bcc button on a folded reply",
            [&](DraftRecipientsView *h, RecordingHeaderDelegate &d) {
                h->configure(*headerDraft({ ann }, { bob }, {}, QStringLiteral("t1")), &d);
                // The handler is called directly while the header is still folded. It unfolds the
                // header as well: Cc opens for its token and Bcc because it was asked for, though
                // it is empty, so both widths are 0.
                h->bccButtonPressed();
            },
            { false, true, true, true, true, true, 0, 0 }, true },
        { "folding a new message by code",
            [&](DraftRecipientsView *h, RecordingHeaderDelegate &d) {
                h->configure(*headerDraft({ ann }, { bob }), &d);
                // Unlike the folded reply with a known account, this keeps the subject row: a new
                // message has no sending account set, and the subject is hidden only when there is
                // one.
                h->showExpanded(false);
            },
            { true, false, false, false, false, true, 30, 30 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Repeated for each case because one of them signs out, and done before the header is made
        // because the header takes its sender when it is set up.
        signIn(recipientsHeaderUser);
        QWidget holder;
        holder.resize(700, 400);
        DraftRecipientsView *view = createHeader(&holder);
        // Only the width is given. The height is left as it is, since the header works it out from
        // the rows it shows, which is checked below.
        view->resize(700, view->height());
        showActive(&holder);
        RecordingHeaderDelegate delegate;
        c.act(view, delegate);
        settle();
        EXPECT_EQ(shownHeader(view), c.shown);
        EXPECT_EQ(view->expanded(), c.expanded);
        // The header is as tall as the rows it shows.
        EXPECT_EQ(view->height(), shownRowsHeight(view));
    }
}

// Looks at a header that has been made but not yet given a draft: the sender comes from the user's
// preferences, and the recipient lists are empty.
TEST_F(RecipientsHeaderTest, SetUpTakesTheDefaultSenderAndOpensNoRow)
{
    makeHeader();
    EXPECT_TRUE(header->expanded());
    EXPECT_TRUE(header->toRecipients().isEmpty());
    EXPECT_FALSE(header->draftAccountId());
    // The fixture's preferences name a2 as the default account, so the second address is taken
    // although a1 comes first in the list.
    EXPECT_EQ(header->selectedFromEmail(), headerA2);
    EXPECT_EQ(header->fromButton()->text(), headerA2);
    EXPECT_TRUE(header->fromButton()->isEnabled());
    // The mailboxes come first and the alias after them; other tests rely on these positions as
    // row indexes 0, 1 and 2.
    EXPECT_EQ(header->fromEmails(), (QStringList { headerA1, headerA2, headerL1 }));
    // Only the To row's margin is measured, on every row.
    EXPECT_EQ(header->tokenFieldMargin(), 12);

    // Without a default account, the first address; without a user, none.
    signIn(R"({"id": "u2", "email": "x@example.com"})");
    // This user has an address of its own but no accounts. That address is not offered as a
    // sender, so the list is empty and the selected sender is an empty string. The header has no
    // parent, so the pointer owns it.
    std::unique_ptr<DraftRecipientsView> nobodys(createHeader());
    EXPECT_EQ(nobodys->selectedFromEmail(), QString());
    EXPECT_TRUE(nobodys->fromEmails().isEmpty());
    signIn(nullptr);
    std::unique_ptr<DraftRecipientsView> signedOut(createHeader());
    EXPECT_EQ(signedOut->selectedFromEmail(), QString());
    // With no addresses to offer, the press must leave the popover closed.
    signedOut->fromButtonPressed();
    EXPECT_FALSE(signedOut->popover()->isShown());
}

// Recipients are taken in the order To, Cc, Bcc. Up to three are named, with "&" before the last;
// from the fourth on, three names are followed by the count of the rest.
TEST_F(RecipientsHeaderTest, SummaryNamesTheSenderAndUpToThreeRecipients)
{
    makeHeader();
    showActive(&window);
    struct Case {
        QStringList to, cc, bcc;
        const char *summary;
    };
    // For example, three in To, one in Cc and one in Bcc make five: Ann, Bob and Cy are named and
    // 5 - 3 leaves "2 others". With four the rest is one, and the word is the singular "other".
    const Case cases[] = {
        { {}, {}, {}, "dana@one.example to " },
        { { "Ann <ann@x.example>" }, {}, {}, "dana@one.example to Ann" },
        { { "Ann <ann@x.example>" }, { "Bob <bob@x.example>" }, {}, "dana@one.example to Ann & Bob" },
        { { "Ann <ann@x.example>" }, { "Bob <bob@x.example>" }, { "Cy <cy@x.example>" },
            "dana@one.example to Ann, Bob & Cy" },
        { { "Ann <a@x>", "Bob <b@x>", "Cy <c@x>" }, { "Dee <d@x>" }, { "Eve <e@x>" },
            "dana@one.example to Ann, Bob, Cy & 2 others" },
        { { "Ann <a@x>", "Bob <b@x>", "Cy <c@x>", "Dee <d@x>" }, {}, {}, "dana@one.example to Ann, Bob, Cy & 1 other" },
        { { "ann@x.example" }, {}, {}, "dana@one.example to ann@x.example" },
        { { "\"Lee, Ann\" <ann@x.example>" }, {}, {}, "dana@one.example to Lee, Ann" },
        // Duplicates are kept; a token without a name shows as it is.
        { { "Ann <a@x>" }, { "Ann <a@x>" }, { "<>" }, "dana@one.example to Ann, Ann & <>" },
    };
    RecordingHeaderDelegate delegate;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.summary);
        // The thread id folds the header on each pass, so the summary is worked out anew for the
        // lists of this case.
        header->configure(*headerDraft(c.to, c.cc, c.bcc, QStringLiteral("t1")), &delegate);
        // fullText is compared because the text on show may be shortened to fit the row.
        EXPECT_EQ(header->summaryLabel()->fullText(), QString::fromUtf8(c.summary));
        EXPECT_EQ(header->summaryLabel()->textFormat(), Qt::PlainText);
    }

    // Worked out when folding only: a list changed while folded leaves it.
    header->setToRecipients({ QStringLiteral("Zed <z@x>") });
    EXPECT_EQ(header->summaryLabel()->fullText(), QStringLiteral("dana@one.example to Ann, Ann & <>"));
}

// The account of a reply is looked up from the draft's account id. A mailbox stands for itself, an
// alias for the mailbox that owns it, and the result also decides whether the folded reply shows
// its subject.
TEST_F(RecipientsHeaderTest, AReplysSendingAccountIsTheAliassOwner)
{
    makeHeader();
    // This is the object held by the store, not a copy, so changing its alias below changes what
    // the header finds at the next configure.
    const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser();
    struct Case {
        const char *name;
        std::optional<QString> accountId;
        bool aliasOwned;
        std::optional<QString> expected;
    };
    // The last two cases differ: an alias that is known but has no owner gives no account at all,
    // while an id that is not found falls back to a2, the default account in the fixture's
    // preferences.
    const Case cases[] = {
        { "a mailbox", QStringLiteral("a2"), true, QStringLiteral("a2") },
        { "an alias of a1", QStringLiteral("l1"), true, QStringLiteral("a1") },
        { "an alias without its owner", QStringLiteral("l1"), false, std::nullopt },
        { "an account no longer connected", QStringLiteral("gone"), true, QStringLiteral("a2") },
    };
    RecordingHeaderDelegate delegate;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's user has one alias, l1, so first() is the one the cases name. It is set on
        // each pass because the pass before leaves its value behind.
        user->aliases().first()->setAliasAccountId(
            c.aliasOwned ? std::optional<QString>(QStringLiteral("a1")) : std::nullopt);
        header->configure(
            *headerDraft({ QStringLiteral("a@x") }, {}, {}, QStringLiteral("t1"), c.accountId), &delegate);
        EXPECT_EQ(header->draftAccountId(), c.expected);
        // A reply whose account is unknown keeps its subject in sight.
        EXPECT_EQ(header->subjectPane()->isHidden(), c.expected.has_value());
    }
    // A new message has none.
    header->configure(*headerDraft({ QStringLiteral("a@x") }), &delegate);
    // headerDraft puts a1 in the account id here too, so it is the missing thread id that leaves
    // this empty.
    EXPECT_FALSE(header->draftAccountId());
}

// Opens the list from the sender button, picks a row and follows the choice to the button, the
// selected address and the delegate. It then tries indexes outside the list and a sender that is
// not in it.
TEST_F(RecipientsHeaderTest, FromListOffersTheUsersAddressesAndSetsTheChosenOne)
{
    makeHeader();
    showActive(&window);
    RecordingHeaderDelegate delegate;
    auto draft = headerDraft({ QStringLiteral("a@x") });
    // The alias is the third of the three addresses, so the list must open with index 2 selected.
    draft->from = headerL1;
    header->configure(*draft, &delegate);
    ASSERT_TRUE(header->popover());
    click(header->fromButton());
    settle();
    // The same popover also serves the contact suggestions, so its content is checked to be the
    // From list before its rows are used.
    auto *list = dynamic_cast<PopoverTableViewController *>(header->popover()->contentViewController());
    ASSERT_TRUE(list);
    ASSERT_TRUE(header->popover()->isShown());
    EXPECT_EQ(list->selectedIndex(), 2);
    KitTableView *table = list->tableView();
    ASSERT_EQ(table->numberOfRows(), 3);
    // The rows are laid out now, before their labels and rectangles are read.
    table->layoutSubtreeIfNeeded();
    QStringList rows;
    for (int row = 0; row < 3; ++row)
        rows << static_cast<QLabel *>(table->viewAt(0, row))->text();
    EXPECT_EQ(rows, (QStringList { headerA1, headerA2, headerL1 }));

    delegate.events.clear();
    // The rectangle of a row is in the table's coordinates and the click in the viewport's, so the
    // scroll offset is taken off. Without that a scrolled list would get the click on another row.
    click(table->viewport(), table->rectOfRow(1).center() - QPoint(0, table->verticalScrollBar()->value()));
    EXPECT_EQ(header->fromButton()->text(), headerA2);
    EXPECT_EQ(header->selectedFromEmail(), headerA2);
    // The whole list of events is compared: a new sender is told once and does not count as a
    // change of recipients or subject.
    EXPECT_EQ(delegate.events, QStringList { QStringLiteral("from ") + headerA2 });
    // Closing takes time on the virtual clock. The popover is already closing after the click but
    // counts as shown until closeSeconds have passed; the extra 0.05 carries the clock beyond that
    // point.
    EXPECT_TRUE(header->popover()->isClosing());
    clock->advance(PopoverWindowController::closeSeconds + 0.05);
    EXPECT_FALSE(header->popover()->isShown());

    // A row no longer among the addresses changes nothing but still closes.
    delegate.events.clear();
    // Three addresses have the indexes 0 to 2, so 3 is the first one past the end and -1 stands
    // before the beginning. Both are passed to the handler directly, as no row could be clicked
    // for them.
    header->popoverTableViewControllerIndexSelected(3);
    header->popoverTableViewControllerIndexSelected(-1);
    EXPECT_EQ(header->selectedFromEmail(), headerA2);
    EXPECT_TRUE(delegate.events.isEmpty());

    // A sender not among them shows all the same; the list starts at row 0.
    header->setSelectedFromEmail(QStringLiteral("old@gone.example"));
    EXPECT_EQ(header->fromButton()->text(), QStringLiteral("old@gone.example"));
    header->fromButtonPressed();
    // Read from the popover again instead of keeping the earlier pointer, so the controller
    // checked is the one of this opening.
    list = dynamic_cast<PopoverTableViewController *>(header->popover()->contentViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->selectedIndex(), 0);
}

TEST_F(RecipientsHeaderTest, OneAddressDisablesTheFromButtonUntilANewMessage)
{
    // Signed in before the header is made, in place of the fixture's user with three addresses;
    // setting up the header with a single one disables the button.
    signIn(R"({"id": "u3", "email": "x@example.com", "accounts": [
        {"id": "a1", "email": "solo@one.example", "type": "google"}]})");
    makeHeader();
    showActive(&window);
    EXPECT_FALSE(header->fromButton()->isEnabled());
    RecordingHeaderDelegate delegate;
    header->configure(*headerDraft({ QStringLiteral("a@x") }), &delegate);
    EXPECT_TRUE(header->fromButton()->isEnabled());
    // Enabled again, it still opens nothing for a single address.
    click(header->fromButton());
    settle();
    EXPECT_FALSE(header->popover()->isShown());
    // The popover still holds the suggestions, so the press did not even put the From list in
    // place.
    EXPECT_TRUE(dynamic_cast<ContactsSuggestionViewController *>(header->popover()->contentViewController()));
}

// Configuring a header assigns the sender before it takes over the new delegate. A sender change
// made by a draft therefore goes to the delegate of the draft before it.
TEST_F(RecipientsHeaderTest, EverySenderAssignmentTellsTheDelegateHeldAtThatMoment)
{
    makeHeader();
    RecordingHeaderDelegate first;
    RecordingHeaderDelegate second;
    auto one = headerDraft({ QStringLiteral("a@x") });
    auto two = headerDraft({ QStringLiteral("b@x") });
    two->from = headerA2;
    // No delegate is held yet when this draft's sender is assigned, so nobody is told.
    header->configure(*one, &first);
    EXPECT_TRUE(first.events.isEmpty());
    header->configure(*two, &second);
    // The second draft's sender a2 is assigned while the first delegate is still held: the first
    // hears of it, the second does not.
    EXPECT_EQ(first.events, QStringList { QStringLiteral("from ") + headerA2 });
    EXPECT_TRUE(second.events.isEmpty());
    EXPECT_EQ(header->recipientsViewDelegate(), &second);
    // An equal address is told again.
    header->setSelectedFromEmail(headerA2);
    header->setSelectedFromEmail(headerA2);
    // Two assignments of the address already selected give two events, so a delegate must bear
    // being told of a sender it knows.
    EXPECT_EQ(second.events.size(), 2);
}

// A plain TEST, not one on the fixture, whose set-up leaves the controllers registered. Without
// the suggestion list the header has no popover, and what uses it must do without.
TEST(RecipientsHeaderWithoutListsTest, NoSuggestionListMeansNoPopoverAndNoFromList)
{
    // Registration is process-wide and never undone; every test runs in a
    // process of its own under CTest.
    if (ControllerFactory::hasController(
            ContactsSuggestionViewController::storyboard(), ContactsSuggestionViewController::identifier()))
        GTEST_SKIP() << "the controllers were registered earlier in this process";
    // Declared before the holder, so the configuration is still there when the holder and the
    // header in it are destroyed.
    const std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    signIn(recipientsHeaderUser);
    QWidget holder;
    DraftRecipientsView *bare = DraftRecipientsView::create(UserStore::sharedInstance(), ContactStore::instance(),
        ContactGroupStore::instance(), StateStore::sharedInstance(), &holder);
    showActive(&holder);
    EXPECT_FALSE(bare->popover());
    // The popover is null here, so the press must return without touching it.
    bare->fromButtonPressed();
    // The completion request still stores its text and offers nothing.
    EXPECT_TRUE(bare->completionsForSubstring(*bare->toTokenField(), QStringLiteral("a"), 0).isEmpty());
    EXPECT_EQ(bare->substring(), QStringLiteral("a"));
    EXPECT_EQ(bare->activeTokenField(), bare->toTokenField());
    // There is no fixture to sign out at the end. The skip above comes before the sign-in, so it
    // leaves nothing to undo.
    signIn(nullptr);
}

// A row is as tall as its field needs at the field's current width, plus the margin. The test
// measures the same twelve tokens in a wide and in a narrow window.
TEST_F(RecipientsHeaderTest, RowsAreAsTallAsTheirTokensAtTheHeadersWidth)
{
    makeHeader();
    showActive(&window);
    const QStringList twelve = twelveRecipients();
    RecordingHeaderDelegate delegate;
    header->configure(*headerDraft(twelve, twelve), &delegate);
    settle();

    // The expected height is asked of the field at the moment of the call, so the same function
    // serves both window widths.
    const auto expectedHeight
        = [&](TokenField *field) { return field->heightForWidth(field->width()) + int(header->tokenFieldMargin()); };
    window.resize(800, 600);
    settle();
    // Assigning the list measures its row at once. The resize alone would not do here, as it waits
    // for a pause on the virtual clock and this test never moves that clock.
    header->setToRecipients(twelve);
    const int at800 = header->toPane()->height();
    EXPECT_EQ(at800, expectedHeight(header->toTokenField()));
    // The measured height is kept in the row's constraint; the pane must have taken on the same
    // number.
    EXPECT_EQ(header->toPaneHeightConstraint()->constant(), at800);

    window.resize(400, 600);
    settle();
    header->setToRecipients(twelve);
    const int at400 = header->toPane()->height();
    EXPECT_EQ(at400, expectedHeight(header->toTokenField()));
    // At half the window's width the tokens wrap onto more lines.
    EXPECT_GT(at400, at800);
    // The field's height does not depend on the row it was squeezed into.
    EXPECT_EQ(header->toTokenField()->height(), at400 - 12);
    EXPECT_EQ(header->height(), shownRowsHeight(header));
}

// A resize does not measure the rows immediately: a wait starts, and a further resize starts it
// over. Once it has run out, the visible rows are measured for the last width.
TEST_F(RecipientsHeaderTest, AResizeMeasuresTheShownRowsOnceItHasPaused)
{
    makeHeader();
    showActive(&window);
    const QStringList twelve = twelveRecipients();
    RecordingHeaderDelegate delegate;
    // To shown, Bcc shown, Cc hidden though it has tokens.
    header->configure(*headerDraft(twelve, {}, twelve), &delegate);
    header->setCcRecipients(twelve);
    settle();
    // Lets any wait left by showing the window run out, so the heights noted next are settled
    // ones.
    clock->advance(1.0);
    const int toAt800 = header->toPane()->height();
    // Read from the constraint, because a hidden pane is not laid out and its own height says
    // nothing certain.
    const int ccAt800 = header->ccPaneHeightConstraint()->constant();
    const int bccAt800 = header->bccPane()->height();

    // Each step stops 0.15 s after its resize. The three add up to 0.45 s without a measurement,
    // which shows that each resize starts the wait again.
    for (int width : { 700, 550, 400 }) {
        window.resize(width, 600);
        settle();
        clock->advance(0.15);
        // Still resizing: nothing measured yet.
        EXPECT_EQ(header->toPane()->height(), toAt800);
        EXPECT_EQ(header->bccPane()->height(), bccAt800);
    }
    // The last resize is now 0.15 + 0.06 = 0.21 s ago, which is past the wait, so To and Bcc are
    // measured at the width of 400.
    clock->advance(0.06);
    const int toAt400 = header->toPane()->height();
    EXPECT_GT(toAt400, toAt800);
    // The 12 is the margin that tokenFieldMargin gives.
    EXPECT_EQ(toAt400, header->toTokenField()->heightForWidth(header->toTokenField()->width()) + 12);
    EXPECT_EQ(
        header->bccPane()->height(), header->bccTokenField()->heightForWidth(header->bccTokenField()->width()) + 12);
    EXPECT_GT(header->bccPane()->height(), bccAt800);
    // A hidden row keeps its height until it is assigned again.
    EXPECT_EQ(header->ccPaneHeightConstraint()->constant(), ccAt800);
    EXPECT_EQ(header->height(), shownRowsHeight(header));
}

// The lists follow their fields by two ways. A text change looks for a list longer than its field,
// in the order To, Cc, Bcc, shortens the first one it finds and stops; the end of editing copies
// the three fields into their lists.
TEST_F(RecipientsHeaderTest, ATextChangeShortensOnlyTheFirstListLongerThanItsField)
{
    makeHeader();
    showActive(&window);
    RecordingHeaderDelegate delegate;
    const QString a = QStringLiteral("a@x"), b = QStringLiteral("b@x"), c = QStringLiteral("c@x"),
                  d = QStringLiteral("d@x");
    header->configure(*headerDraft({ a, b }, { c, d }), &delegate);
    header->toTokenField()->setFocus();
    // Cc shows one token fewer than its list, set by code.
    header->ccTokenField()->setTokens({ c });
    delegate.events.clear();

    // The key removes b, so To has one token against two in its list and is shortened. The search
    // stops there: Cc also has one token against two, yet keeps both.
    pressKey(header->toTokenField(), Key::delete_);
    EXPECT_EQ(header->toTokenField()->tokens(), QStringList { a });
    EXPECT_EQ(header->toRecipients(), QStringList { a });
    EXPECT_EQ(header->ccRecipients(), (QStringList { c, d }));
    EXPECT_TRUE(delegate.events.contains(QStringLiteral("changed")));

    // Typing shortens no list of its own; the Cc list, next in line, is
    // brought back at the next change. The composer is told each time.
    delegate.events.clear();
    // At the first letter To is already in step, so the search goes on to Cc and cuts it to c. The
    // second letter finds nothing to shorten, but the composer is told for both.
    type(header->toTokenField(), QStringLiteral("zo"));
    EXPECT_EQ(header->toRecipients(), QStringList { a });
    EXPECT_EQ(header->ccRecipients(), QStringList { c });
    EXPECT_EQ(delegate.events.count(QStringLiteral("changed")), 2);

    // The end of editing brings all three lists in step, untold.
    delegate.events.clear();
    // Setting tokens by code leaves the list as it was. Here the field becomes longer than its
    // list, which a text change would not correct, so the list waits for the end of editing.
    header->toTokenField()->setTokens({ a, b, c });
    // Moving the focus to the subject ends the editing of the To field.
    header->subjectTextField()->setFocus();
    EXPECT_EQ(header->toRecipients(), (QStringList { a, b, c }));
    EXPECT_EQ(header->ccRecipients(), QStringList { c });
    EXPECT_TRUE(header->bccRecipients().isEmpty());
    EXPECT_TRUE(delegate.events.isEmpty());

    // A subject typed tells it; one set by code does not.
    type(header->subjectTextField(), QStringLiteral("x"));
    EXPECT_EQ(delegate.events, QStringList { QStringLiteral("changed") });
    header->subjectTextField()->setText(QStringLiteral("by code"));
    EXPECT_EQ(delegate.events.size(), 1);
}

// What is typed into a recipient field goes out on the search stream, and the header remembers the
// text and the field it came from. The request itself returns no completions.
TEST_F(RecipientsHeaderTest, CompletionRequestsFeedTheSearchStreamAndOfferNothing)
{
    makeHeader();
    showActive(&window);
    QStringList searched;
    // The subscription writes into searched, so it is declared after it and ends before it.
    const Disposable subscription
        = header->searchStream().asObservable().subscribe([&](const QString &text) { searched << text; });
    // Cc is closed at first; its row has to be open before the field can take the typing.
    header->ccButtonPressed();
    type(header->ccTokenField(), QStringLiteral("an"));
    // The stream carries the whole text after each letter, not the letter alone.
    EXPECT_EQ(searched, (QStringList { QStringLiteral("a"), QStringLiteral("an") }));
    EXPECT_EQ(header->activeTokenField(), header->ccTokenField());
    EXPECT_EQ(header->substring(), QStringLiteral("an"));
    EXPECT_TRUE(header->ccTokenField()->completions().isEmpty());
    // An empty text closes the popover and is not searched.
    pressKey(header->ccTokenField(), Key::delete_);
    pressKey(header->ccTokenField(), Key::delete_);
    // The first press leaves "a", which is searched again as the third text. The second leaves an
    // empty text, which is stored but not sent, so the count stays at three.
    EXPECT_EQ(searched.size(), 3);
    EXPECT_EQ(header->substring(), QString());
    EXPECT_FALSE(header->popover()->isShown());
}

} // namespace
} // namespace orvanta::test
