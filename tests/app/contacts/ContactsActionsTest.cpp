// The contacts screen's actions over contacts of its own, on the shared
// contact stores on a real store file and the service double with the demo
// state (failures scripted in front of it): share, import, delete, select
// all, new message, add to and remove from a group, and the picker they open.
#include "ContactsScreenFixture.h"

#include "controls/Button.h"
#include "kit/Popover.h"
#include "popovers/ContactGroupPopoverViewController.h"

#include "Drafts/Draft.h"
#include "support/LogCapture.h"
#include "support/SignIn.h"
#include "support/widgets/ModalDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <mutex>

namespace orvanta::test {
namespace {

Contact ownContact(const QString &email, const QString &name, QStringList groups = {})
{
    Contact contact;
    contact.type = ContactType::personal;
    contact.patchLevel = ContactPatchLevel::personal;
    contact.email = email;
    contact.fullName = name;
    contact.groups = std::move(groups);
    contact.id = email + "-personal";
    return contact;
}

// The texts of the next modal dialog, which is closed by the button given.
struct ActionModalTexts {
    // Arms a handler for the next modal dialog, so it has to be constructed before the action that
    // opens the dialog. The handler writes into this object, so the object must stay alive until
    // the dialog has come; the tests see to that by waiting for shown() to fill inside the same
    // scope.
    explicit ActionModalTexts(const QString &button = {})
    {
        onNextModal([this, button](QWidget *dialog) {
            QString seen;
            // The texts of all labels are joined, one per line and in no promised order, so the
            // tests look for parts with contains() and don't compare the whole.
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                seen += label->text() + "\n";
            std::lock_guard lock(mutex);
            // Stored before the button is pressed, because the loop below returns from the handler
            // as soon as it has clicked.
            text = seen;
            if (!button.isEmpty()) {
                for (QPushButton *pushed : dialog->findChildren<QPushButton *>()) {
                    // Qt marks a button's shortcut letter with '&' inside its text. Without the
                    // removal a button labelled "&Ok" would not match "Ok".
                    if (pushed->text().remove('&') == button) {
                        pushed->click();
                        return;
                    }
                }
            }
            // Reached when no button was asked for or none matched. The dialog is closed all the
            // same, so that it doesn't stay open and block the test.
            dialog->close();
        });
    }
    QString shown() const
    {
        std::lock_guard lock(mutex);
        return text;
    }
    mutable std::mutex mutex;
    QString text;
};

class ContactsActionsTest : public ContactsScreenTest {
protected:
    // Without the demo contacts the list holds just the three stored in SetUp(), which the exact
    // counts and sets of addresses in the tests rely on.
    bool storesDemoContacts() const override { return false; }
    // The base comes first, since the stores and the service state used here are its work. The
    // groups and contacts are stored before the page is shown, and the final wait for three rows
    // lets each test start on a loaded list.
    void SetUp() override
    {
        ContactsScreenTest::SetUp();
        ContactGroup friends(QStringLiteral("Friends"));
        friends.id = QStringLiteral("gf");
        ASSERT_TRUE(Cache::sharedInstance().save(friends));
        {
            // The service holds the group as well, so it can be shared.
            std::lock_guard lock(state->mutex);
            state->users.at(QStringLiteral("demo-user")).contactGroups[friends.id] = friends.json();
        }
        // The data serves several tests: "ki" finds Kim and Kit but not Ana, two of the three are
        // in "gf", and Kit's name holds a comma, quotes and angle brackets, which all have a
        // meaning of their own in an address line.
        for (Contact contact : { ownContact("kim@x.io", "Kim Lee", { "gf" }), ownContact("ana@x.io", "Ana Ruiz"),
                 ownContact("kit@y.io", "Moss, Kit \"K\" <x>", { "gf" }) }) {
            // Stored here and at the service alike, as a sync leaves them.
            const QString key = localservice::DemoSeed::contactKey(QStringLiteral("demo-user"), contact.email);
            // Takes the place of the id from ownContact(). The same key is the contact's id in the
            // cache, the key in the service's map and the "id" of the record there, so both sides
            // speak of one contact.
            contact.id = key;
            ASSERT_TRUE(Cache::sharedInstance().save(contact));
            std::lock_guard lock(state->mutex);
            QJsonObject record = contact.json();
            // insert() replaces a value that is already there, so the record carries the key
            // whatever json() wrote for the id.
            record.insert(QStringLiteral("id"), key);
            state->users.at(QStringLiteral("demo-user")).contacts[key] = record;
        }
        // Gathers the drafts that are popped out, which is how the tests see that a new message
        // was opened. Subscribed before the page is shown, so no draft is missed.
        drafts = Observable<StateStoreAction>(StateStore::sharedInstance())
                     .subscribeNext([this](const StateStoreAction &a) {
                         if (const auto *popped = a.payload<StateStoreAction::DraftPoppedOut>())
                             poppedOut.push_back(popped->draft);
                     });
        showPage(1000, 600);
        ASSERT_TRUE(showsCount(3));
    }
    void TearDown() override
    {
        // The subscription's callback writes into this fixture, so it is ended before the base
        // takes down what lies beneath.
        drafts.dispose();
        ContactsScreenTest::TearDown();
    }
    // Goes straight to the page's handler and needs no row on screen. The tests can therefore tick
    // addresses that the search doesn't list, that belong to no contact, or that are empty.
    void tick(const QString &email) { page->checkBoxWasToggled(email, true); }
    // Counts over the whole test and not since the last call: later expectations include the
    // requests of earlier steps. The path needs to hold the part given, not equal it.
    int requestsTo(const QByteArray &method, const QString &pathPart) const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.method == method && request.path.contains(pathPart);
        return count;
    }
    // Runs until the condition holds (a frame at a time).
    bool until(const std::function<bool()> &condition)
    {
        return waitFor([&] {
            run(16ms);
            return condition();
        });
    }
    // Reads the keys alone: an address counts as ticked by being in the page's map. The sorted set
    // frees the tests from the order of ticking.
    std::set<QString> ticked() const
    {
        std::set<QString> emails;
        for (const auto &[email, on] : page->selectedEmails())
            emails.insert(email);
        return emails;
    }

    Disposable drafts;
    std::vector<std::shared_ptr<Draft>> poppedOut;
};

} // namespace

// Goes through three states in turn: no group shown, a group but no team, and a group with a team.
// Just the last may reach the service, so the count of share requests stays at 0 until then.
TEST_F(ContactsActionsTest, ShareActsOnlyOnAShownGroupAndTellsWhyItFailed)
{
    click(page->shareButton());
    page->shareButtonPressed();
    // A request sent by mistake needs time to arrive. Counting at once would find 0 even if the
    // page had sent one.
    run(200ms);
    EXPECT_EQ(requestsTo("POST", "/share"), 0) << "all contacts: nothing to share";

    showGroup("gf");
    ASSERT_TRUE(showsCount(2));
    TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
    {
        ActionModalTexts alert;
        page->shareButtonPressed();
        ASSERT_TRUE(until([&] { return !alert.shown().isEmpty(); }));
        EXPECT_TRUE(alert.shown().contains("Error sharing group.")) << alert.shown().toStdString();
        EXPECT_TRUE(alert.shown().contains("We had a problem sharing this contact group right now. Please try again "
                                           "later! Error: "))
            << alert.shown().toStdString();
        EXPECT_TRUE(alert.shown().contains("User does not have team")) << alert.shown().toStdString();
    }
    EXPECT_EQ(requestsTo("POST", "/share"), 0);

    // The team is joined on both sides: at the service, which handles the request, and in the
    // local store, whose lack of a team caused the error above.
    joinTeamAtTheService();
    TeamStore::sharedInstance().setCurrentTeam(porthaven());
    showGroup("gf");
    ASSERT_TRUE(until([&] { return page->shareView()->isVisible(); }));
    click(page->shareButton());
    // The share view goes away once the share has succeeded, so waiting for that also ensures the
    // answer has come before the service's state is read below.
    ASSERT_TRUE(until([&] { return !page->shareView()->isVisible(); }));
    EXPECT_EQ(requestsTo("POST", "v1/contactGroups/gf/share"), 1);
    std::lock_guard lock(state->mutex);
    EXPECT_EQ(state->users.at("demo-user").contactGroups.at("gf").value("team").toString(), porthaven().id);
}

// The import first creates a group and uploads contacts into it afterwards. Refusing the first
// step lets one test look at the name that was sent, the alert, the button's recovery and the
// absence of an upload.
TEST_F(ContactsActionsTest, TheImportGroupIsNamedAfterTheFirstNameAndAFailedSaveGivesTheButtonBack)
{
    QStringList names;
    service.allow("POST", "/service/v1/contactGroups").handle([&names](const HttpRequest &request) {
        names << request.json.toObject().value("name").toString();
        return HttpReply::json(500, QJsonObject { { "message", "down" } });
    });
    const struct {
        const char *name;
        const char *user; // JSON; null: nobody signed in
        QString group;
    } cases[] = {
        { "the demo user: the first name alone", "", "Dana's Address Book 12/01" },
        { "no first name", R"({"id":"demo-user","email":"demo@orvanta.invalid","lastName":"Demo"})",
            "Address Book 12/01" },
        { "nobody signed in", nullptr, "Address Book 12/01" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Three kinds of user are told apart here. An empty string fails both halves, so the user
        // from the set-up stays; JSON passes the second half and signs that user in; null passes
        // the first and is handed on, leaving nobody signed in.
        if (!c.user || *c.user)
            signIn(c.user);
        ExpectLog logged("orvanta.system", "v1/contactGroups");
        ActionModalTexts alert;
        click(page->importContactsButton());
        // Read right after the click and before until() runs any frames: once the refusal has been
        // handled, the button is back to "  Import".
        EXPECT_EQ(page->importContactsButton()->text(), "  Importing...");
        EXPECT_FALSE(page->importContactsButton()->isEnabled());
        ASSERT_TRUE(until([&] { return !alert.shown().isEmpty(); }));
        EXPECT_TRUE(alert.shown().contains("Error importing contacts")) << alert.shown().toStdString();
        EXPECT_TRUE(alert.shown().contains("There was an issue importing your contacts. Please try again later! "
                                           "Error: "))
            << alert.shown().toStdString();
        EXPECT_EQ(page->importContactsButton()->text(), "  Import");
        EXPECT_TRUE(page->importContactsButton()->isEnabled());
        EXPECT_FALSE(page->importContactsProgressIndicator()->isAnimating());
        // last() must not be called on an empty list, so the test stops here if no name came. The
        // list grows over the cases, and its last entry belongs to the current one.
        ASSERT_FALSE(names.isEmpty());
        EXPECT_EQ(names.last(), c.group);
    }
    EXPECT_EQ(requestsTo("POST", "v3/contacts/upload"), 0) << "no import started";
}

TEST_F(ContactsActionsTest, DeleteAsksFirstAndOkSendsOneRequestPerRecord)
{
    tick("kim@x.io");
    tick("ana@x.io");
    {
        ActionModalTexts alert("Cancel");
        click(page->deleteButton());
        ASSERT_TRUE(until([&] { return !alert.shown().isEmpty(); }));
        EXPECT_TRUE(alert.shown().contains("Delete Contacts?"));
    }
    // Time for a wrongly sent delete to arrive, after which both the requests and the ticks must
    // be as they were before the question.
    run(200ms);
    EXPECT_EQ(requestsTo("DELETE", "v2/contacts/"), 0);
    EXPECT_EQ(ticked(), std::set<QString>({ "ana@x.io", "kim@x.io" }));

    {
        ActionModalTexts alert("Ok");
        click(page->deleteButton());
        ASSERT_TRUE(until([&] { return !alert.shown().isEmpty(); }));
    }
    // Checked before any wait for the requests: the selection is cleared by the confirmation and
    // not by the service's answers. The two ticks then make two DELETE requests, leaving Kit as
    // the one row.
    EXPECT_TRUE(page->selectedEmails().empty()) << "the ticks go at once";
    ASSERT_TRUE(until([&] { return requestsTo("DELETE", "v2/contacts/") == 2; }));
    EXPECT_TRUE(showsCount(1));
    EXPECT_EQ(rows(), QStringList({ "kit@y.io" }));
}

TEST_F(ContactsActionsTest, SelectAllTicksEachListedAddressOnceAndClearingDropsUnlistedTicks)
{
    // Pressing twice with the box checked shows that ticks are kept by address: the second round
    // finds the same three and the count stays 3, not 6. setChecked() doesn't emit clicked(), so
    // the handler is called by hand.
    for (int press = 0; press < 2; ++press) {
        page->selectAllCheckBox()->setChecked(true);
        page->selectAllCheckboxButtonPressed();
    }
    EXPECT_EQ(ticked(), std::set<QString>({ "ana@x.io", "kim@x.io", "kit@y.io" }));
    EXPECT_EQ(page->selectedEmails().size(), 3u);
    EXPECT_EQ(page->resultsNumberLabel()->text(), "3 selected");
    run(400ms);
    EXPECT_TRUE(page->deleteButton()->isVisible());

    type(page->searchField(), QStringLiteral("ki"));
    run(500ms);
    ASSERT_TRUE(showsCount(2));
    tick("ana@x.io"); // not listed in this search
    click(page->selectAllCheckBox());
    // This second click is the clearing one. It has to empty the whole selection, including Ana,
    // whom the search for "ki" has left out of the list.
    click(page->selectAllCheckBox());
    EXPECT_TRUE(page->selectedEmails().empty()) << "listed or not";
    run(400ms);
    EXPECT_FALSE(page->deleteButton()->isVisible());
}

TEST_F(ContactsActionsTest, NewMessageRefusesMoreThanAHundredTicksAndCountsTicksWithoutAContact)
{
    tick("kit@y.io");
    tick(""); // no contact: it counts, and adds nobody
    // Makes p000 to p098, which with Kit and the empty address gives 1 + 1 + 99 = 101 ticks, one
    // above the limit.
    for (int i = 0; i < 99; ++i)
        tick(QStringLiteral("p%1@z.io").arg(i, 3, 10, QLatin1Char('0')));
    ASSERT_EQ(page->selectedEmails().size(), 101u);
    {
        ActionModalTexts alert;
        click(page->newMessageButton());
        ASSERT_TRUE(until([&] { return !alert.shown().isEmpty(); }));
        EXPECT_TRUE(alert.shown().contains("You can't send to that many people at once!"));
        EXPECT_TRUE(alert.shown().contains(
            "If you're sending to more than 100 people at once, try sending a Campaign instead!"));
    }
    run(200ms);
    EXPECT_TRUE(poppedOut.empty());

    // With p000 gone exactly 100 ticks are left, which is still allowed. The draft gets 99
    // recipients, as the empty address takes up a place in the count but yields nobody.
    page->checkBoxWasToggled(QStringLiteral("p000@z.io"), false);
    click(page->newMessageButton());
    ASSERT_TRUE(until([&] { return !poppedOut.empty(); }));
    ASSERT_EQ(poppedOut.size(), 1u);
    const QStringList to = poppedOut[0]->to;
    EXPECT_EQ(to.size(), 99);
    // Kit is a stored contact, so the draft must carry the name in the form that formatRecipient()
    // gives it, commas and quotes included, and not the bare address.
    EXPECT_TRUE(to.contains(Contact(ownContact("kit@y.io", "Moss, Kit \"K\" <x>")).formatRecipient()));
    // The numbers are padded to three digits, so this text can't also be found inside another
    // address of the series.
    EXPECT_EQ(to.filter("p098@z.io").size(), 1);
    EXPECT_FALSE(to.contains(""));
    EXPECT_EQ(page->selectedEmails().size(), 100u) << "the ticks stay";
}

TEST_F(ContactsActionsTest, AddingJoinsOneByOneUpToTwentyFiveAndUploadsOnceAbove)
{
    ContactGroup partners(QStringLiteral("Partners"));
    partners.id = QStringLiteral("gp");
    ASSERT_TRUE(Cache::sharedInstance().save(partners));
    {
        std::lock_guard lock(state->mutex);
        state->users.at(QStringLiteral("demo-user")).contactGroups[partners.id] = partners.json();
    }
    // The add button opens the picker at itself.
    tick("kim@x.io");
    click(page->addToGroupButton());
    ASSERT_TRUE(page->popover());
    EXPECT_TRUE(page->popover()->isShown());
    EXPECT_TRUE(dynamic_cast<ContactGroupPopoverViewController *>(page->popover()->contentViewController()));
    // Kim was ticked just to open the picker. Left in, she would make 26 with the addresses below
    // and push the first half over the limit.
    page->checkBoxWasToggled("kim@x.io", false);

    for (int i = 0; i < 25; ++i)
        tick(QStringLiteral("a%1@z.io").arg(i));
    // Stands in for a choice in the picker, which is still open from the click above and has to
    // close with it.
    page->contactGroupWasSelected(partners);
    EXPECT_FALSE(page->popover()->isShown());
    ASSERT_TRUE(until([&] { return requestsTo("POST", "/apply") == 25; }));
    EXPECT_EQ(requestsTo("POST", "v3/contacts/upload"), 0);
    EXPECT_EQ(page->selectedEmails().size(), 25u);

    // 26 others, none kept at the group's level yet.
    for (int i = 0; i < 25; ++i)
        page->checkBoxWasToggled(QStringLiteral("a%1@z.io").arg(i), false);
    for (int i = 0; i < 26; ++i)
        tick(QStringLiteral("b%1@z.io").arg(i));
    // 26 ticks are one more than the limit of 25, so all of them go in a single upload.
    page->contactGroupWasSelected(partners);
    ASSERT_TRUE(until([&] { return requestsTo("POST", "v3/contacts/upload") == 1; }));
    run(500ms);
    // The 25 are those of the first half, since the count runs over the whole test. The wait
    // before it gives any further request time to show up.
    EXPECT_EQ(requestsTo("POST", "/apply"), 25) << "no request one by one";
    EXPECT_EQ(page->selectedEmails().size(), 26u);
    // 25 joined one by one and 26 by the upload make 51 members. The state is polled, and its lock
    // is taken anew for each look and released between them, so that the service can go on
    // writing.
    EXPECT_TRUE(until([&] {
        std::lock_guard lock(state->mutex);
        int members = 0;
        for (const auto &[key, record] : state->users.at("demo-user").contacts)
            members += record.value("groups").toArray().contains(QJsonValue("gp"));
        return members == 51;
    }));
}

TEST_F(ContactsActionsTest, AFailedRemovalKeepsTheTicks)
{
    showGroup("gf");
    ASSERT_TRUE(showsCount(2));
    // One request: a failure ends the others before their answers, which
    // is not what is looked at here.
    tick("kim@x.io");
    {
        service.allow("POST", "/service/v2/contacts/*").reply(500, R"({"message":"down"})");
        ExpectLog logged("orvanta.system", "apply");
        ActionModalTexts alert;
        click(page->removeFromGroupButton());
        ASSERT_TRUE(until([&] { return !alert.shown().isEmpty(); }));
        EXPECT_TRUE(alert.shown().contains("Error removing from group")) << alert.shown().toStdString();
        // Runs on after the alert, so that a late clearing of the ticks or a second attempt would
        // still be noticed.
        run(200ms);
        EXPECT_EQ(ticked(), std::set<QString>({ "kim@x.io" }));
        EXPECT_EQ(requestsTo("POST", "/apply"), 1);
    }
}

TEST_F(ContactsActionsTest, RemovalClearsTheTicksOnlyOnceEveryContactHasLeft)
{
    tick("kim@x.io");
    click(page->removeFromGroupButton());
    run(300ms);
    EXPECT_EQ(requestsTo("POST", "/apply"), 0) << "all contacts: no group to leave";
    EXPECT_EQ(page->selectedEmails().size(), 1u);

    showGroup("gf");
    ASSERT_TRUE(showsCount(2));
    tick("kim@x.io");
    tick("kit@y.io");
    click(page->removeFromGroupButton());
    // The counts below are read as soon as the ticks are gone. Clearing them after the first of
    // the two answers would leave a contact in "gf" at the service and fail the loop at the end.
    ASSERT_TRUE(until([&] { return page->selectedEmails().empty(); }));
    EXPECT_EQ(requestsTo("POST", "/apply"), 2);
    std::lock_guard lock(state->mutex);
    for (const auto &[key, record] : state->users.at("demo-user").contacts)
        EXPECT_FALSE(record.value("groups").toArray().contains(QJsonValue("gf"))) << key.toStdString();
}

} // namespace orvanta::test
