// The suggestion list under a recipient field, over contacts and groups in a
// real store file: one search per pause in typing, the rows and the list's
// height, the address announced, the keys while the list shows, a chosen
// contact in place of the typed text, and a group's members added.
#include "app/compose/RecipientsHeaderFixture.h"

#include "controls/Button.h"
#include "controls/TokenField.h"
#include "kit/KitTableView.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactTableCellView.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "popovers/PopoverTableViewController.h"
#include "state/StateStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactPatchLevel.h"
#include "Observables/DisposeBag.h"

#include "support/widgets/ModalDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>

#include <utility>
#include <vector>

namespace orvanta::test {
namespace {

// A personal contact, sent to daysAgo days ago (the search's order).
Contact suggestionContact(const QString &email, std::optional<QString> fullName, QStringList groups = {},
    std::optional<int> daysAgo = std::nullopt)
{
    Contact contact;
    contact.type = ContactType::personal;
    // The patch level belongs to the contact type, so both are set from ContactType::personal;
    // change them together.
    contact.patchLevel = patchLevel(ContactType::personal);
    contact.email = email;
    contact.fullName = std::move(fullName);
    contact.groups = std::move(groups);
    // Derived from the address, so two contacts with the same address would also share an id.
    // Tests give each contact its own address.
    contact.id = QStringLiteral("p-") + email;
    // Without daysAgo the contact has no last-sent time. Otherwise it is counted back from the
    // current time: 0 is now and 3 is three days ago, so smaller numbers rank first in the search.
    if (daysAgo)
        contact.lastSent = TimeSource::instance().currentDateTime().addDays(-*daysAgo);
    return contact;
}

ContactGroup suggestionGroup(const QString &id, const QString &name)
{
    ContactGroup group(name);
    // Contacts refer to a group by this id in their own groups list; the group itself holds no
    // members.
    group.id = id;
    return group;
}

// Each test starts from the header of a new message and fills the store itself. The helpers follow
// the user's path, from typing through the pause to the list, and look the list up through the
// popover each time, because the popover's content can be replaced during a test.
class RecipientSuggestionsTest : public RecipientsHeaderFixture {
protected:
    void SetUp() override
    {
        RecipientsHeaderFixture::SetUp();
        showNewMessageHeader(delegate);
    }
    // The two overloads differ in the element type alone, so callers spell out the vector type
    // instead of passing bare braces. A failed ASSERT leaves this helper and marks the test
    // failed, but the test itself runs on.
    static void store(const std::vector<Contact> &contacts)
    {
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(contacts, true));
    }
    static void store(const std::vector<ContactGroup> &groups)
    {
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(groups, true));
    }
    // Types into the field and lets the pause pass.
    void typeAndPause(TokenField *field, const QString &text)
    {
        field->setFocus();
        type(field, text);
        // Moves the test's clock a hundredth of a second past the debounce so that the search is
        // due. The text is added to what the field already holds, so a second call searches for
        // the longer text.
        clock->advance(DraftRecipientsView::searchDebounceSeconds + 0.01);
        settle();
    }
    ContactsSuggestionViewController *list() const
    {
        // Null when the popover holds another controller, such as the From list; callers check for
        // that or assert listShown() first.
        return dynamic_cast<ContactsSuggestionViewController *>(header->popover()->contentViewController());
    }
    // A popover on its way out can still report itself as shown, so one that is closing counts as
    // gone.
    bool listShown() const { return header->popover()->isShown() && !header->popover()->isClosing(); }
    // Gives an empty list both when there is no suggestion list and when it has no rows, so tests
    // that need the difference check listShown() as well.
    QStringList rowTexts() const
    {
        QStringList texts;
        if (list()) {
            for (const ContactItem &item : list()->items())
                texts << ContactsSuggestionViewController::rowText(item);
        }
        return texts;
    }
    // Pushes a key to the field as the user presses it.
    void press(QWidget *widget, int key)
    {
        // The key goes to the field and not to the table, so the tests cover how the header hands
        // keys on to the list.
        QTest::keyClick(widget, Qt::Key(key));
        settle();
    }

    // The header is given its address, and tests read the calls it recorded from events.
    RecordingHeaderDelegate delegate;
};

TEST_F(RecipientSuggestionsTest, OneSearchPerPauseGroupsFirstThenFiveNamedContacts)
{
    store(std::vector<ContactGroup> {
        suggestionGroup("g1", "Kitchen"), suggestionGroup("g2", "Kids club"), suggestionGroup("g3", "Kite team") });
    std::vector<Contact> contacts;
    // The number doubles as the days since the last mail, so Kim 0 is the most recent and Kim 8
    // the oldest.
    for (int i = 0; i < 9; ++i)
        contacts.push_back(
            suggestionContact(QStringLiteral("kim%1@x.org").arg(i), QStringLiteral("Kim %1").arg(i), {}, i));
    // Unnamed, and the most recent of all: still after the named ones.
    contacts.push_back(suggestionContact(QStringLiteral("kit@x.org"), std::nullopt, {}, 0));
    // An empty name has to count as no name, just like the null one above.
    contacts.push_back(suggestionContact(QStringLiteral("kix@x.org"), QString(), {}, 0));
    store(contacts);

    // Set up before the first key, so the check for an empty record also covers the moment when
    // the list opens on a group.
    HeaderEmailSelections selections;
    header->toTokenField()->setFocus();
    type(header->toTokenField(), QStringLiteral("k"));
    clock->advance(0.1);
    type(header->toTokenField(), QStringLiteral("i"));
    clock->advance(0.1);
    settle();
    EXPECT_FALSE(header->popover()->isShown());
    // The last key was 0.1 seconds ago at the check above, though the first was 0.2 ago. This step
    // brings the pause after the last key to 0.25, which is enough: the second key started the
    // wait again.
    clock->advance(0.15);
    settle();
    ASSERT_TRUE(listShown());
    EXPECT_EQ(header->activeTokenField(), header->toTokenField());
    EXPECT_EQ(list()->query(), QStringLiteral("ki"));
    // Three groups in the order they were stored, not by name, then five of the eleven contacts.
    // Kim 5 to Kim 8 and both unnamed ones are cut.
    EXPECT_EQ(rowTexts(),
        (QStringList { "Kitchen", "Kids club", "Kite team", "Kim 0  kim0@x.org", "Kim 1  kim1@x.org",
            "Kim 2  kim2@x.org", "Kim 3  kim3@x.org", "Kim 4  kim4@x.org" }));
    // Eight rows of 42 would ask for 336; the height expected is the fixed maximum.
    EXPECT_EQ(header->popover()->frame().height(), DraftRecipientsView::suggestionListMaxHeight);
    EXPECT_EQ(header->popover()->frame().width(), header->toTokenField()->width());
    EXPECT_GE(header->popover()->frame().top(), header->toTokenField()->mapTo(&window, QPoint(0, 0)).y());
    EXPECT_EQ(list()->tableView()->selectedRow(), 0);
    // The first row is a group: nothing announced.
    EXPECT_TRUE(selections.seen.empty());

    // One contact alone: one row, 42 high, announced once.
    type(header->toTokenField(), QStringLiteral("m3"));
    // The field now reads "kim3", which matches a single contact.
    clock->advance(DraftRecipientsView::searchDebounceSeconds + 0.01);
    settle();
    EXPECT_EQ(rowTexts(), QStringList { "Kim 3  kim3@x.org" });
    EXPECT_EQ(header->popover()->frame().height(), DraftRecipientsView::suggestionRowHeight);
    // No key was pressed to select it: a contact that lands on the highlighted first row is
    // announced by the search itself.
    EXPECT_EQ(selections.seen, (std::vector<std::pair<QString, bool>> { { "kim3@x.org", false } }));

    // Nothing found closes it; so does an emptied field.
    type(header->toTokenField(), QStringLiteral("q"));
    // "kim3q" matches nobody, and a search without rows closes the list instead of leaving an
    // empty one.
    clock->advance(DraftRecipientsView::searchDebounceSeconds + 0.01);
    settle();
    EXPECT_FALSE(listShown());
}

TEST_F(RecipientSuggestionsTest, UnnamedContactsShowWhenFewerThanFiveHaveNames)
{
    // The unnamed contact is the more recent one, yet it comes second: names go before recency,
    // and unnamed contacts fill the places left.
    store(std::vector<Contact> { suggestionContact("ola@x.org", std::nullopt, {}, 0),
        suggestionContact("oli@x.org", QStringLiteral("Oli Berg"), {}, 3) });
    typeAndPause(header->toTokenField(), QStringLiteral("ol"));
    EXPECT_EQ(rowTexts(), (QStringList { "Oli Berg  oli@x.org", "ola@x.org" }));
}

TEST_F(RecipientSuggestionsTest, KeysWhileTheListShows)
{
    store(std::vector<ContactGroup> { suggestionGroup("g1", "Pals") });
    store(std::vector<Contact> { suggestionContact("pat@x.org", QStringLiteral("Pat One"), {}, 1),
        suggestionContact("pia@x.org", QStringLiteral("Pia Two"), {}, 2),
        suggestionContact("pol@x.org", QStringLiteral("Pol Three"), {}, 3) });
    // The field starts with one finished token, so the typed "p" has to be told apart from it when
    // searching.
    header->configure(*headerDraft({ "zed@x.org" }), &delegate);
    TokenField *to = header->toTokenField();
    typeAndPause(to, QStringLiteral("p"));
    ASSERT_TRUE(listShown());
    KitTableView *table = list()->tableView();
    ASSERT_EQ(table->numberOfRows(), 4);

    HeaderEmailSelections selections;
    // Up at the top stays; Down walks, announcing contacts, and stops at the end.
    press(to, Qt::Key_Up);
    EXPECT_EQ(table->selectedRow(), 0);
    for (int i = 0; i < 5; ++i)
        press(to, Qt::Key_Down);
    EXPECT_EQ(table->selectedRow(), 3);
    EXPECT_EQ(selections.seen.size(), 5u);
    EXPECT_EQ(selections.seen.back(), std::make_pair(QStringLiteral("pol@x.org"), false));
    press(to, Qt::Key_Up);
    EXPECT_EQ(table->selectedRow(), 2);
    EXPECT_EQ(selections.seen.back(), std::make_pair(QStringLiteral("pia@x.org"), false));

    // Left and Right are taken while the list shows, and only then.
    using Command = DraftRecipientsView::TextCommand;
    // True means the header has used up the command, so the cursor in the field does not move.
    EXPECT_TRUE(header->doCommandBySelector(to, Command::moveLeft));
    EXPECT_TRUE(header->doCommandBySelector(to, Command::moveRight));
    press(to, Qt::Key_Right);
    EXPECT_TRUE(listShown());
    EXPECT_EQ(to->typedText(), QStringLiteral("p"));
    // Escape and Backspace are left to the field after their effect.
    EXPECT_FALSE(header->doCommandBySelector(to, Command::deleteBackward));
    EXPECT_TRUE(listShown());

    // Escape closes it.
    press(to, Qt::Key_Escape);
    EXPECT_FALSE(listShown());

    EXPECT_FALSE(header->doCommandBySelector(to, Command::moveLeft));
    // Lets the closing run to its end, so the next search opens the popover afresh and not in the
    // middle of going away.
    clock->advance(PopoverWindowController::closeSeconds + 0.05);

    // Return without a highlighted row takes the first: here the group,
    // whose members are none; the list closes.
    typeAndPause(to, QStringLiteral("a"));
    ASSERT_TRUE(listShown());
    // The list selects its first row by itself, so the highlight has to be removed to reach the
    // fallback.
    list()->tableView()->deselectAll();
    press(to, Qt::Key_Return);
    EXPECT_FALSE(listShown());
    // Return on a group ends the addressing even if it added nobody: the focus goes to the subject
    // and the header folds.
    EXPECT_TRUE(header->subjectTextField()->hasFocus());
    EXPECT_FALSE(header->expanded());
}

TEST_F(RecipientSuggestionsTest, BackspaceClosesTheListOnlyAtOneCharacterOrNone)
{
    store(std::vector<Contact> { suggestionContact("rae@x.org", QStringLiteral("Rae Ash"), {}, 1) });
    TokenField *to = header->toTokenField();
    typeAndPause(to, QStringLiteral("ra"));
    ASSERT_TRUE(listShown());
    // What counts is the text before the key deletes: "ra" has two characters, so the list stays;
    // at the next press "r" has one, so it closes. No new search runs in between, as the clock
    // stands still.
    press(to, Qt::Key_Backspace);
    EXPECT_TRUE(listShown());
    EXPECT_EQ(to->typedText(), QStringLiteral("r"));
    press(to, Qt::Key_Backspace);
    EXPECT_FALSE(listShown());
    EXPECT_TRUE(to->typedText().isEmpty());
}

TEST_F(RecipientSuggestionsTest, ReturnTakesTheHighlightedContactInPlaceOfTheTypedText)
{
    store(std::vector<Contact> { suggestionContact("ann@x.org", QStringLiteral("Ann Lee"), {}, 1),
        suggestionContact("anna@x.org", QStringLiteral("Lee, Anna"), {}, 2) });
    // The field holds another form of Ann's address and an address that
    // contains hers.
    header->configure(*headerDraft({ "ANN@x.org ", "joann@x.org" }), &delegate);
    TokenField *to = header->toTokenField();
    // "an" matches both contacts; Ann was written to more recently, so hers is the highlighted
    // row.
    typeAndPause(to, QStringLiteral("an"));
    ASSERT_TRUE(listShown());
    delegate.events.clear();
    press(to, Qt::Key_Return);
    EXPECT_EQ(to->tokens(), (QStringList { "joann@x.org", "Ann Lee <ann@x.org>" }));
    EXPECT_TRUE(to->typedText().isEmpty());
    EXPECT_EQ(header->toRecipients(), to->tokens());
    // Removing the old form, dropping the typed text and adding the token reach the delegate as
    // one change.
    EXPECT_EQ(delegate.events, QStringList { "changed" });
    EXPECT_FALSE(listShown());

    // A name with a comma stays one token and one recipient.
    typeAndPause(to, QStringLiteral("anna"));
    ASSERT_TRUE(listShown());
    press(to, Qt::Key_Return);
    EXPECT_EQ(to->tokens().last(), QStringLiteral("Lee, Anna <anna@x.org>"));
    // The recipients are as many as the tokens, so the comma in "Lee, Anna" did not split the
    // entry in two.
    EXPECT_EQ(header->toRecipients(), to->tokens());

    // Return with an empty row list is the field's own: the typed text ends.
    typeAndPause(to, QStringLiteral("anna"));
    ASSERT_TRUE(listShown());
    // Empties the rows while the popover stays up, a state in which Return has no first row to
    // fall back on.
    list()->update({});
    press(to, Qt::Key_Return);
    EXPECT_TRUE(to->typedText().isEmpty());
}

TEST_F(RecipientSuggestionsTest, TabTakesTheContactThenMovesTheFocusOn)
{
    store(std::vector<Contact> { suggestionContact("ty@x.org", QStringLiteral("Ty Moe"), {}, 1) });
    header->ccButtonPressed();
    TokenField *to = header->toTokenField();
    typeAndPause(to, QStringLiteral("ty"));
    ASSERT_TRUE(listShown());
    press(to, Qt::Key_Tab);
    EXPECT_EQ(to->tokens(), QStringList { "Ty Moe <ty@x.org>" });
    EXPECT_FALSE(listShown());
    // Choosing a contact does not use up the Tab: it still moves the focus, and the check is that
    // it left the To field, not where it went.
    EXPECT_FALSE(to->hasFocus());
}

TEST_F(RecipientSuggestionsTest, AContactWithoutANameIsItsAddressAndNoFieldMeansNothing)
{
    store(std::vector<Contact> { suggestionContact("solo@x.org", std::nullopt, {}, 1) });
    TokenField *cc = header->ccTokenField();
    header->ccButtonPressed();
    typeAndPause(cc, QStringLiteral("so"));
    ASSERT_TRUE(listShown());
    ASSERT_EQ(list()->items().size(), 1u);
    // The mouse chooses a contact: it goes in and the list closes.
    KitTableView *table = list()->tableView();
    // The table is a scrolling view, so the click goes to its viewport, where the row's rectangle
    // is measured.
    click(table->viewport(), table->rectOfRow(0).center());
    settle();
    // The token is the bare address, with no empty name and no angle brackets around it.
    EXPECT_EQ(cc->tokens(), QStringList { "solo@x.org" });
    EXPECT_EQ(header->ccRecipients(), QStringList { "solo@x.org" });
    EXPECT_FALSE(listShown());
}

class RecipientGroupsTest : public RecipientSuggestionsTest {
protected:
    // A group of n members, named so that their name order is their number's.
    void storeGroup(const QString &id, const QString &name, int members, const QString &prefix)
    {
        store(std::vector<ContactGroup> { suggestionGroup(id, name) });
        std::vector<Contact> contacts;
        // Stored from the last number to the first, so members that come out in name order must
        // have been sorted. The numbers are padded to three digits, 7 becoming 007, so that text
        // order and number order agree.
        for (int i = members - 1; i >= 0; --i)
            contacts.push_back(
                suggestionContact(QStringLiteral("%1%2@x.org").arg(prefix).arg(i, 3, 10, QLatin1Char('0')),
                    QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QLatin1Char('0')), { id }));
        store(contacts);
    }
};

TEST_F(RecipientGroupsTest, AHundredMembersAreAddedInNameOrderAndTheHeaderFolds)
{
    // The largest group that is accepted; the next test takes one more.
    storeGroup("g1", "Hundred", 100, "h");
    TokenField *to = header->toTokenField();
    // The members are called "h 000" and so on, so "hund" finds the group and none of them.
    typeAndPause(to, QStringLiteral("hund"));
    ASSERT_EQ(rowTexts(), QStringList { "Hundred" });
    press(to, Qt::Key_Return);
    const QStringList tokens = to->tokens();
    ASSERT_EQ(tokens.size(), 100);
    EXPECT_EQ(tokens.first(), QStringLiteral("h 000 <h000@x.org>"));
    EXPECT_EQ(tokens.last(), QStringLiteral("h 099 <h099@x.org>"));
    EXPECT_TRUE(std::is_sorted(tokens.begin(), tokens.end()));
    EXPECT_EQ(header->toRecipients(), tokens);
    EXPECT_TRUE(header->subjectTextField()->hasFocus());
    EXPECT_FALSE(header->expanded());
    EXPECT_FALSE(listShown());
}

TEST_F(RecipientGroupsTest, AHundredAndOneMembersAreRefusedWithAnAlert)
{
    storeGroup("g1", "Crowd", 101, "c");
    TokenField *to = header->toTokenField();
    typeAndPause(to, QStringLiteral("crow"));
    ASSERT_TRUE(listShown());
    QString text;
    // Set up before the key, because the alert appears while press() is still running and has to
    // be answered from inside it. Both of its texts are copied out for the check afterwards.
    answerNextMessageBox(QStringLiteral("Ok"),
        [&text](QMessageBox *box) { text = box->text() + QLatin1Char('|') + box->informativeText(); });
    press(to, Qt::Key_Return);
    EXPECT_EQ(text,
        QStringLiteral("You can't send to that many people at once!|If you're sending to more than 100 people at "
                       "once, try sending a Campaign instead!"));
    // The refusal is whole: not even the first hundred are added, and the header stays open for
    // another choice.
    EXPECT_TRUE(to->tokens().isEmpty());
    EXPECT_TRUE(header->expanded());
}

TEST_F(RecipientGroupsTest, AMouseChoiceLeavesTheListOpenAndOnlyThatGroupsMembersCome)
{
    storeGroup("g1", "Team", 2, "a");
    // The id g10 begins with g1, so a lookup that matched part of an id would bring the b members
    // into the first group.
    storeGroup("g10", "Team ten", 2, "b");
    TokenField *to = header->toTokenField();
    typeAndPause(to, QStringLiteral("team"));
    ASSERT_EQ(rowTexts(), (QStringList { "Team", "Team ten" }));
    KitTableView *table = list()->tableView();
    click(table->viewport(), table->rectOfRow(0).center());
    settle();
    EXPECT_EQ(to->tokens(), (QStringList { "a 000 <a000@x.org>", "a 001 <a001@x.org>" }));
    EXPECT_FALSE(header->expanded());
    // Unlike Return on a group, or a click on a contact, a click on a group leaves the list up,
    // although the header folds.
    EXPECT_TRUE(listShown());
}

TEST_F(RecipientGroupsTest, AccentsAreIgnoredAndMembersWithoutAddressesAddNothing)
{
    store(std::vector<ContactGroup> { suggestionGroup("g1", "Events") });
    header->toTokenField()->setFocus();
    // Built by hand with its text and no key code, as the letter is not one of the plain keys that
    // press() can send.
    QKeyEvent accented(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("é"));
    QApplication::sendEvent(header->toTokenField(), &accented);
    clock->advance(DraftRecipientsView::searchDebounceSeconds + 0.01);
    settle();
    ASSERT_TRUE(listShown());
    EXPECT_EQ(rowTexts(), QStringList { "Events" });

    // Straight to the delegate, as the list does: a member with no address.
    Contact hollow = suggestionContact(QString(), QStringLiteral("No Address"), { "g1" });
    // This contact was not stored, so the header's own handling of an empty address is what is
    // tested.
    header->suggestedContactSelected(SuggestedContact(hollow));
    EXPECT_TRUE(header->toTokenField()->tokens().isEmpty());
}

TEST_F(RecipientSuggestionsTest, AHugeBookScrollsInAListThatStaysItsHeight)
{
    std::vector<ContactGroup> groups;
    for (int i = 0; i < 10000; ++i)
        groups.push_back(suggestionGroup(QStringLiteral("g%1").arg(i), QStringLiteral("Mob %1").arg(i)));
    store(groups);
    std::vector<Contact> contacts;
    // The names carry markup and a character that turns the writing direction, both of which must
    // come through as plain text. The last mail is spread over 300 days.
    for (int i = 0; i < 50000; ++i)
        contacts.push_back(suggestionContact(
            QStringLiteral("mo%1@x.org").arg(i), QStringLiteral("<b>Mo</b> \u202E%1").arg(i), {}, i % 300));
    store(contacts);
    typeAndPause(header->toTokenField(), QStringLiteral("mo"));
    ASSERT_TRUE(listShown());
    // The 10,000 groups are not limited, while the contacts are cut to five: 10,005 rows.
    EXPECT_EQ(list()->items().size(), 10005u);
    EXPECT_EQ(header->popover()->frame().height(), DraftRecipientsView::suggestionListMaxHeight);
    EXPECT_GT(list()->tableView()->verticalScrollBar()->maximum(), 0);
    // Names are plain text in the rows and in the token.
    auto *cell = dynamic_cast<ContactTableCellView *>(list()->tableView()->viewAt(0, 0));
    ASSERT_TRUE(cell);
    for (const QLabel *label : { cell->nameLabel(), cell->emailLabel(), cell->noNameLabel() })
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    for (int i = 0; i < 10000; i += 2500)
        list()->tableView()->scrollRowToVisible(i);
    // Rows 0 to 9999 are groups, so 10000 is the first contact. Return on it adds a single token.
    list()->tableView()->selectRowIndexes({ 10000 }, false);
    press(header->toTokenField(), Qt::Key_Return);
    ASSERT_EQ(header->toTokenField()->tokens().size(), 1);
    // Just the start of the name is compared: 167 contacts were last written to on day 0, so which
    // of them comes first is left open.
    EXPECT_TRUE(header->toTokenField()->tokens().first().startsWith(QStringLiteral("<b>Mo</b> \u202E")));
}

TEST_F(RecipientSuggestionsTest, AfterTheFromListTypingMakesANewSuggestionList)
{
    store(std::vector<Contact> { suggestionContact("fay@x.org", QStringLiteral("Fay Ek"), {}, 1) });
    // The suggestion list is in the popover from the start, before anything is typed, and the From
    // button then puts its own list in that place.
    ContactsSuggestionViewController *first = list();
    ASSERT_TRUE(first);
    click(header->fromButton());
    settle();
    ASSERT_TRUE(dynamic_cast<PopoverTableViewController *>(header->popover()->contentViewController()));
    // While the From list is in the popover, the keys are not taken.
    EXPECT_FALSE(header->doCommandBySelector(header->toTokenField(), DraftRecipientsView::TextCommand::moveDown));
    // Closes without the wait for closeSeconds that the keys test needs after Escape.
    header->popover()->closeNow();
    typeAndPause(header->toTokenField(), QStringLiteral("fa"));
    ASSERT_TRUE(list());
    // A list made anew has to be given the header as its delegate again, or choosing a row would
    // reach nobody.
    EXPECT_EQ(list()->delegate(), header);
    EXPECT_EQ(rowTexts(), QStringList { "Fay Ek  fay@x.org" });
    EXPECT_TRUE(listShown());
}

} // namespace
} // namespace orvanta::test
