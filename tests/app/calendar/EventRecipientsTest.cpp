// The event form's recipients row offscreen in a window, over contacts and
// groups saved in a real store file, typing and keys through the harness on
// virtual time: one search per pause, the order and length of the list, the
// address announced, a chosen contact or group in the field, the keys while
// the list shows, and what the row reports to the form.
#include "calendar/CreateEventRecipientsTableCellView.h"
#include "calendar/CreateEventViewController.h"
#include "calendar/EditingTableView.h"
#include "controls/TokenField.h"
#include "kit/KitTableView.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "state/StateStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactGroup.h"
#include "Contacts/ContactPatchLevel.h"
#include "Drafts/DraftCalendarInvite.h"
#include "Observables/DisposeBag.h"

#include "app/calendar/EventFormFixture.h"
#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <utility>
#include <vector>

namespace orvanta::test {
namespace {

// Runs the whole event form in a window and drives its recipients row by keys sent to the token
// field. SetUp builds the form over the stores, and row() finds the row again in the form's table
// at each use. Most tests call reportTo, which makes the recorder the row's delegate and lets the
// late report of configure pass. Time stands still until the clock is advanced, so a test types,
// advances past the delay it waits for, settles the event queue and then compares.
constexpr const char *eventRecipientsUser
    = R"({"id": "u1", "email": "dana@one.example", "accounts": [{"id": "a1", "email": "dana@one.example", "type": "google"}]})";

// A personal contact, sent to daysAgo days ago (the search's order).
Contact person(const QString &email, std::optional<QString> fullName, QStringList groups = {}, int daysAgo = 1)
{
    // The id is built from the address, so saving the same address again replaces the record
    // instead of adding a second one. A daysAgo of 0 makes the contact the most recently written
    // to.
    Contact contact;
    contact.type = ContactType::personal;
    contact.patchLevel = patchLevel(ContactType::personal);
    contact.email = email;
    contact.fullName = std::move(fullName);
    contact.groups = std::move(groups);
    contact.id = QStringLiteral("p-") + email;
    contact.lastSent = TimeSource::instance().currentDateTime().addDays(-daysAgo);
    return contact;
}

ContactGroup group(const QString &id, const QString &name)
{
    ContactGroup made(name);
    made.id = id;
    return made;
}

// Every contactEmailSelected the state bus carries while it lives.
class EmailSelections {
public:
    // The callback keeps a pointer to this object, so an instance has to stay where it was made
    // for as long as it listens.
    EmailSelections()
    {
        m_bag.insert(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *selected = action.payload<StateStoreAction::ContactEmailSelected>())
                seen << selected->email;
        }));
    }
    QStringList seen;

private:
    // Declared after seen and therefore destroyed before it: the subscription ends while the list
    // it writes to still exists.
    DisposeBag m_bag;
};

class EventRecipientsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is installed before anything else is built, so that nothing made later starts
        // a timer on another one. The stores and the signed-in user have to be there before the
        // form, which is handed the stores in its constructor.
        clock = &VirtualClock::install();
        configuration = TestCoreConfiguration::configure();
        stores.make();
        signIn(eventRecipientsUser);
        form = std::make_unique<CreateEventViewController>(
            stores->calendarStore(), stores->contactStore(), stores->contactGroupStore(), stores->stateStore());
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(form->view(), 1);
        // A second widget that can take the focus, outside the form. The layout gives it to the
        // window, which deletes it.
        outside = new QLineEdit;
        layout->addWidget(outside);
        window.resize(560, 600);
        form->configure(&invite, true, &formReports);
        showActive(&window);
        settle();
        // The tests use row() unchecked through field() and list(). A failure here makes gtest
        // skip the test body, so they are not reached with a null row.
        ASSERT_TRUE(row());
    }
    void TearDown() override
    {
        // gtest runs TearDown even when SetUp stopped at its assertion, so the row may be missing
        // here.
        if (row() && row()->popover())
            row()->popover()->closeNow();
        // The form goes while the window, the stores, the invite and the recorder it was
        // configured with are all still alive. Left to the destructors, the window would go first.
        form.reset();
        signIn(nullptr);
    }
    // Three passes, because handling one event can post another that a single pass may leave in
    // the queue. The virtual clock does not move here, so timers that are not yet due stay
    // pending.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Saved in place of the records of the same ids.
    static void store(const std::vector<Contact> &contacts)
    {
        // The ASSERT macros return from the function they stand in, which is why the store helpers
        // return void.
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(contacts));
    }
    static void store(const std::vector<ContactGroup> &groups)
    {
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(groups));
    }
    // A group of n members whose name order is their number's.
    static void storeGroup(const QString &id, const QString &name, int members, const QString &prefix)
    {
        store(std::vector<ContactGroup> { group(id, name) });
        std::vector<Contact> contacts;
        for (int i = members - 1; i >= 0; --i)
            contacts.push_back(person(QStringLiteral("%1%2@x.org").arg(prefix).arg(i, 3, 10, QLatin1Char('0')),
                QStringLiteral("%1 %2").arg(prefix).arg(i, 3, 10, QLatin1Char('0')), { id }));
        store(contacts);
    }
    // Looks up column 0, row 1 of the form's table on each call, so no pointer is kept across a
    // rebuild of the row. Null once the form is gone or when another kind of view stands there.
    CreateEventRecipientsTableCellView *row() const
    {
        return form ? dynamic_cast<CreateEventRecipientsTableCellView *>(form->tableView()->viewAt(0, 1)) : nullptr;
    }
    TokenField *field() const { return row()->tokenField(); }
    ContactsSuggestionViewController *list() const { return row()->suggestionController(); }
    // A popover on its way out can still count as shown, so both states are asked.
    bool listShown() const { return row()->popover()->isShown() && !row()->popover()->isClosing(); }
    // Built from the list's items in their order, including rows that are scrolled out of sight.
    QStringList rowTexts() const
    {
        QStringList texts;
        for (const ContactItem &item : list()->items())
            texts << ContactsSuggestionViewController::rowText(item);
        return texts;
    }
    // Adds to whatever is already typed, so a test that wants a fresh query clears the field
    // first. The extra 0.01 s puts the clock just past the debounce, which runs from the last
    // keystroke.
    void typeAndPause(const QString &text)
    {
        field()->setFocus();
        type(field(), text);
        clock->advance(CreateEventRecipientsTableCellView::searchDebounceSeconds + 0.01);
        settle();
    }
    // The key goes to the field even while the list shows. No virtual time passes, so what a test
    // sees right after a press did not wait for a delay.
    void press(int key)
    {
        QTest::keyClick(field(), Qt::Key(key));
        settle();
    }
    // The row reports to reports from now on, its tokens set to these.
    void reportTo(const QStringList &recipients = {})
    {
        // Configuring reports the tokens 0.1 s later. Advancing 0.11 s brings that report in and
        // the clear drops it, so the recorder then holds nothing but what the test causes.
        row()->configure(recipients, &reports);
        clock->advance(0.11);
        settle();
        reports.reports.clear();
    }

    VirtualClock *clock = nullptr;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScreenStores stores;
    // The form is given the address of this invite and of the recorder below, so both have to
    // outlive it.
    DraftCalendarInvite invite;
    FormReports formReports;
    // Stays empty until a test makes it the row's delegate. Up to then the row reports to the
    // form.
    RowReports reports;
    std::unique_ptr<CreateEventViewController> form;
    QWidget window;
    QLineEdit *outside = nullptr;
};

// Two groups and eight contacts match "ki", and seven rows are expected: both groups, then five
// contacts. Kim 0 to Kim 4 were written to 1 to 5 days ago and come in that order, Kim 5 and Kim 6
// fall past the limit, and so does the unnamed contact although it is the most recent.
TEST_F(EventRecipientsTest, OneSearchPerPauseListsGroupsThenFiveNamedContactsFirst)
{
    store(std::vector<ContactGroup> { group("g1", "Kitchen"), group("g2", "Kite team") });
    std::vector<Contact> contacts;
    // Unnamed and the most recent: still after the named ones.
    contacts.push_back(person("kit@x.org", std::nullopt, {}, 0));
    for (int i = 0; i < 7; ++i)
        contacts.push_back(person(QStringLiteral("kim%1@x.org").arg(i), QStringLiteral("Kim %1").arg(i), {}, i + 1));
    store(contacts);

    EmailSelections selections;
    field()->setFocus();
    type(field(), QStringLiteral("k"));
    clock->advance(0.1);
    type(field(), QStringLiteral("i"));
    clock->advance(0.1);
    settle();
    // The clock stands 0.2 s after "k" but 0.1 s after "i", and no list may show yet: the second
    // key started the pause anew. At 0.35 s the pause after "i" is over and one list for "ki" is
    // there.
    EXPECT_FALSE(row()->popover()->isShown());
    clock->advance(0.15);
    settle();
    ASSERT_TRUE(listShown());
    EXPECT_EQ(list()->query(), QStringLiteral("ki"));
    EXPECT_EQ(rowTexts(),
        (QStringList { "Kitchen", "Kite team", "Kim 0  kim0@x.org", "Kim 1  kim1@x.org", "Kim 2  kim2@x.org",
            "Kim 3  kim3@x.org", "Kim 4  kim4@x.org" }));
    EXPECT_EQ(list()->tableView()->selectedRow(), 0);
    // Seven rows of 42 would come to 294. The frame is expected at the list's maximum here, and at
    // the height of a single row further down.
    EXPECT_EQ(row()->popover()->frame().height(), CreateEventRecipientsTableCellView::suggestionListMaxHeight);
    // A group on top tells the bus nothing.
    EXPECT_TRUE(selections.seen.isEmpty());

    // A contact on top is announced once; the list is 42 a row.
    type(field(), QStringLiteral("m4"));
    clock->advance(0.21);
    settle();
    ASSERT_TRUE(listShown());
    EXPECT_EQ(rowTexts(), QStringList { "Kim 4  kim4@x.org" });
    EXPECT_EQ(row()->popover()->frame().height(), CreateEventRecipientsTableCellView::suggestionRowHeight);
    EXPECT_EQ(selections.seen, QStringList { "kim4@x.org" });

    // No match closes the list.
    type(field(), QStringLiteral("q"));
    // The text is now "kim4q", so the search runs and comes back empty.
    clock->advance(0.21);
    settle();
    EXPECT_FALSE(listShown());
}

TEST_F(EventRecipientsTest, ErasingTheTextClosesTheListWithoutASearch)
{
    store(std::vector<Contact> { person("zed@x.org", QStringLiteral("Zed Ray")) });
    typeAndPause(QStringLiteral("z"));
    ASSERT_TRUE(listShown());
    int searches = 0;
    DisposeBag bag;
    // Subscribed after the search for "z" has run, so the count starts at zero for what follows.
    // The bag is declared after the counter and so lets go of it first.
    bag.insert(row()->searchStream().asObservable().subscribe([&searches](const QString &) { ++searches; }));
    press(Qt::Key_Backspace);
    // Longer than the debounce, so a search that was still waiting would have been counted by now.
    clock->advance(0.3);
    settle();
    EXPECT_FALSE(listShown());
    EXPECT_EQ(searches, 0);
    EXPECT_TRUE(field()->typedText().isEmpty());
}

TEST_F(EventRecipientsTest, AChosenContactTakesThePlaceOfTheTypedTextAndOfItsAddressOnly)
{
    struct Case {
        const char *name;
        QStringList tokens;
        Contact contact;
        QString typed;
        QStringList expected;
    };
    const std::vector<Case> cases {
        { "named, an earlier token of its address replaced", { "zoe@x.org", "Other <o@x.org>" },
            person("zoe@x.org", QStringLiteral("Zoe Park")), "Zo", { "Other <o@x.org>", "Zoe Park <zoe@x.org>" } },
        { "without a name, the bare address", {}, person("solo@x.org", std::nullopt), "so", { "solo@x.org" } },
        { "ann beside joann", { "Jo <joann@x.org>" }, person("ann@x.org", QStringLiteral("Ann Lee")), "ann",
            { "Jo <joann@x.org>", "Ann Lee <ann@x.org>" } },
        { "joann beside ann", { "Ann Lee <ann@x.org>" }, person("joann@x.org", QStringLiteral("Jo")), "jo",
            { "Ann Lee <ann@x.org>", "Jo <joann@x.org>" } },
        { "a comma in the name stays one recipient", {}, person("jane@x.org", QStringLiteral("Doe, Jane")), "jan",
            { "Doe, Jane <jane@x.org>" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Cache::sharedInstance().saveBatch(std::vector<Contact> { c.contact }));
        reportTo(c.tokens);
        typeAndPause(c.typed);
        ASSERT_TRUE(listShown());
        press(Qt::Key_Return);
        EXPECT_EQ(field()->tokens(), c.expected);
        EXPECT_TRUE(field()->typedText().isEmpty());
        EXPECT_EQ(row()->recipients(), c.expected);
        ASSERT_FALSE(reports.reports.isEmpty());
        EXPECT_EQ(reports.reports.last(), QStringLiteral("recipients ") + c.expected.join(u'|'));
        EXPECT_FALSE(listShown());
        // Lets whatever this case still has on a timer run out before the next one starts.
        clock->advance(0.3);
        settle();
    }
}

// The limit lies between the two groups: 101 members are refused as a whole, with a message and
// nothing added, while 100 members all become tokens.
TEST_F(EventRecipientsTest, AGroupOfAHundredAddsEachMemberAndOneMoreIsRefused)
{
    storeGroup("g1", "Hundred", 100, "h");
    storeGroup("g2", "Crowd", 101, "c");
    reportTo();
    typeAndPause(QStringLiteral("crow"));
    ASSERT_EQ(rowTexts(), QStringList { "Crowd" });
    QString text;
    // The answer is set up before the key is pressed, because a modal box holds up the press until
    // somebody answers it.
    answerNextMessageBox(QStringLiteral("Ok"),
        [&text](QMessageBox *box) { text = box->text() + QLatin1Char('|') + box->informativeText(); });
    press(Qt::Key_Return);
    EXPECT_EQ(text,
        QStringLiteral("You can't send to that many people at once!|If you're sending to more than 100 people at "
                       "once, try sending a Campaign instead!"));
    EXPECT_TRUE(field()->tokens().isEmpty());
    EXPECT_TRUE(reports.reports.isEmpty());
    clock->advance(0.3);
    settle();

    // Clears what is left of "crow". The next text would otherwise be added to it and match no
    // group.
    field()->setTypedText(QString());
    typeAndPause(QStringLiteral("hund"));
    ASSERT_EQ(rowTexts(), QStringList { "Hundred" });
    press(Qt::Key_Return);
    const QStringList tokens = field()->tokens();
    // Stops the test here on a wrong count, since first() and last() need a list that is not
    // empty.
    ASSERT_EQ(tokens.size(), 100);
    EXPECT_EQ(tokens.first(), QStringLiteral("h 000 <h000@x.org>"));
    EXPECT_EQ(tokens.last(), QStringLiteral("h 099 <h099@x.org>"));
    EXPECT_EQ(row()->recipients(), tokens);
    EXPECT_FALSE(listShown());
}

TEST_F(EventRecipientsTest, ADeletedTokenReportsTheHeightThenTheShorterList)
{
    reportTo({ "a@x.org", "b@x.org", "c@x.org" });
    field()->setFocus();
    // With no text typed, Backspace deletes the last token. The clock is not advanced before the
    // comparison, so a removal is reported at once, unlike an added token.
    press(Qt::Key_Backspace);
    EXPECT_EQ(field()->tokens(), (QStringList { "a@x.org", "b@x.org" }));
    EXPECT_EQ(reports.reports,
        (QStringList { QStringLiteral("height %1").arg(field()->intrinsicHeight() + row()->padding()),
            "recipients a@x.org|b@x.org" }));
}

TEST_F(EventRecipientsTest, TypedTokensReachTheListOnceTheFieldHoldsThem)
{
    reportTo();
    field()->setFocus();
    // The comma ends the text and makes it a token right away, while the report waits for
    // appendDelaySeconds. The recorder is therefore still empty two lines on.
    type(field(), QStringLiteral("pat@x.org,"));
    EXPECT_EQ(field()->tokens(), QStringList { "pat@x.org" });
    EXPECT_TRUE(reports.reports.isEmpty());
    clock->advance(CreateEventRecipientsTableCellView::appendDelaySeconds + 0.005);
    settle();
    EXPECT_EQ(reports.reports,
        (QStringList {
            QStringLiteral("height %1").arg(field()->intrinsicHeight() + row()->padding()), "recipients pat@x.org" }));
    EXPECT_EQ(row()->recipients(), QStringList { "pat@x.org" });
}

TEST_F(EventRecipientsTest, KeysWhileTheListShowsAndWithout)
{
    // Sent 1, 2 and 3 days ago, so the rows are Lia One, Lia Two and Lia Three, with row 0
    // selected when the list opens.
    store(std::vector<Contact> { person("lia@x.org", QStringLiteral("Lia One"), {}, 1),
        person("lib@x.org", QStringLiteral("Lia Two"), {}, 2),
        person("lic@x.org", QStringLiteral("Lia Three"), {}, 3) });
    struct Case {
        const char *name;
        QList<int> keys;
        int selectedRow; // -1: the list is closed
        QStringList tokens;
        QString typed;
        bool fieldFocused;
    };
    // Traced from row 0: three Downs go to 1, then 2, and stay at 2. Down and Return take row 1,
    // Lia Two, while Tab takes row 0 and also gives up the focus. Escape leaves the typed text
    // alone. Backspace turns "li" into "l" and the list stays open without waiting for the next
    // search.
    const std::vector<Case> cases {
        { "Up on row 0 stays", { Qt::Key_Up }, 0, {}, "li", true },
        { "Down to the last row stays", { Qt::Key_Down, Qt::Key_Down, Qt::Key_Down }, 2, {}, "li", true },
        { "Left and Right are swallowed", { Qt::Key_Down, Qt::Key_Left, Qt::Key_Right }, 1, {}, "li", true },
        { "Return adds and closes", { Qt::Key_Down, Qt::Key_Return }, -1, { "Lia Two <lib@x.org>" }, "", true },
        { "Tab adds and moves on", { Qt::Key_Tab }, -1, { "Lia One <lia@x.org>" }, "", false },
        { "Escape closes", { Qt::Key_Escape }, -1, {}, "li", true },
        { "Backspace at two characters keeps the list", { Qt::Key_Backspace }, 0, {}, "l", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reportTo();
        // reportTo resets the tokens but not the typed text, and the Escape case, for one, leaves
        // "li" behind.
        field()->setTypedText(QString());
        typeAndPause(QStringLiteral("li"));
        ASSERT_TRUE(listShown());
        for (int key : c.keys)
            press(key);
        EXPECT_EQ(listShown(), c.selectedRow >= 0);
        if (c.selectedRow >= 0) {
            EXPECT_EQ(list()->tableView()->selectedRow(), c.selectedRow);
        }
        EXPECT_EQ(field()->tokens(), c.tokens);
        EXPECT_EQ(field()->typedText(), c.typed);
        EXPECT_EQ(field()->hasFocus(), c.fieldFocused);
        // Some cases end with the list open, and it must not still be there when the next one
        // starts.
        if (row()->popover()->isShown())
            row()->popover()->closeNow();
        clock->advance(0.3);
        settle();
    }

    // Backspace at one character closes the list and still deletes it.
    reportTo();
    field()->setTypedText(QString());
    typeAndPause(QStringLiteral("l"));
    ASSERT_TRUE(listShown());
    press(Qt::Key_Backspace);
    EXPECT_FALSE(listShown());
    EXPECT_TRUE(field()->typedText().isEmpty());

    // With no list every key is the field's own: Left moves nothing away,
    // Return makes the typed text a token.
    reportTo();
    field()->setFocus();
    type(field(), QStringLiteral("zz@x.org"));
    ASSERT_FALSE(listShown());
    // Without a list the field itself handles Return, and the token is there without any wait.
    press(Qt::Key_Return);
    EXPECT_EQ(field()->tokens(), QStringList { "zz@x.org" });
}

TEST_F(EventRecipientsTest, ConfigureShowsTheTokensAtOnceAndReportsThemLater)
{
    const QStringList three { "a@x.org", "Bo <b@x.org>", "c@x.org" };
    row()->configure(three, &reports);
    EXPECT_EQ(field()->tokens(), three);
    // The field shows the three tokens before any time passes. The report is checked from both
    // sides of its 0.1 s delay: nothing at 0.09 s, height and list at 0.11 s.
    clock->advance(0.09);
    settle();
    EXPECT_TRUE(reports.reports.isEmpty());
    clock->advance(0.02);
    settle();
    EXPECT_EQ(reports.reports,
        (QStringList { QStringLiteral("height %1").arg(field()->intrinsicHeight() + row()->padding()),
            "recipients a@x.org|Bo <b@x.org>|c@x.org" }));
}

} // namespace
} // namespace orvanta::test
