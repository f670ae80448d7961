// The team welcome prompt over a window of its own, on the shared stores on
// a store file and the service double with the demo state: what Done shares
// and hands on for each kind of user, the row's check, a failed group save,
// and no main window.
#include "ContactsScreenFixture.h"

#include "contacts/WelcomeTeamPromptViewController.h"
#include "controls/Button.h"
#include "kit/PopoverWindowController.h"

#include "Contacts/ContactStore.h"
#include "KeyValue/KeyValueStore.h"
#include "SupportingFiles/Onboarding.h"
#include "User/Preferences.h"
#include "User/User.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/SignIn.h"
#include "support/widgets/ModalDialogs.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>

namespace orvanta::test {
namespace {

// The prompt is reached through static members: one popover, one provider of the main window and
// one opener for the onboarding. SetUp() points the hooks at this fixture's members and TearDown()
// empties them, so the tests see each call as a counter.
class WelcomeTeamPromptTest : public ContactsScreenTest {
protected:
    void SetUp() override
    {
        ContactsScreenTest::SetUp();
        mainWindow.resize(900, 700);
        showActive(&mainWindow);
        // The provider reads `main` at each call, not once here, so a test can take the window
        // away later by setting the pointer to null.
        WelcomeTeamPromptViewController::setMainWindowProvider([this]() -> QWidget * { return main; });
        WelcomeTeamPromptViewController::setOnboardingOpener([this] { ++opened; });
        overlays = Observable<StateStoreAction>(StateStore::sharedInstance())
                       .subscribeNext([this](const StateStoreAction &a) {
                           // Other actions on the bus give no payload and are passed over. Shown
                           // and removed overlays are counted apart, since a hand-over shows one
                           // without removing it.
                           if (const auto *overlay = a.payload<StateStoreAction::ToggleOverlay>())
                               overlay->shown ? ++overlaysShown : ++overlaysRemoved;
                       });
    }
    void TearDown() override
    {
        // The subscription ends before the popover closes, so nothing announced by the closing
        // reaches the counters. The popover outlives the test and must not stay open for the next
        // one; the hooks capture this fixture and are emptied for the same reason.
        overlays.dispose();
        WelcomeTeamPromptViewController::popover()->closeNow();
        WelcomeTeamPromptViewController::setMainWindowProvider({});
        WelcomeTeamPromptViewController::setOnboardingOpener({});
        ContactsScreenTest::TearDown();
    }
    // show() returns nothing, so the prompt is fetched as the popover's content. The result is
    // null if the popover holds some other controller or none, which callers assert against.
    WelcomeTeamPromptViewController *open()
    {
        WelcomeTeamPromptViewController::show(*stores);
        QCoreApplication::processEvents();
        return dynamic_cast<WelcomeTeamPromptViewController *>(
            WelcomeTeamPromptViewController::popover()->contentViewController());
    }
    void clickRow(WelcomeTeamPromptViewController *prompt)
    {
        TableView *table = prompt->tableView();
        // The row's rectangle is right only after layout. It is in the viewport's coordinates, so
        // the click goes to the viewport and not to the table.
        table->layoutSubtreeIfNeeded();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->rectOfRow(0).center());
    }
    // A pixmap does not tell its name, so the image is identified by the label's imageName
    // property. A missing cell or label gives a text that equals no image name, and the comparison
    // then fails readably.
    QString rowImage(WelcomeTeamPromptViewController *prompt)
    {
        QWidget *cell = prompt->tableView()->viewAt(0, 0);
        QLabel *image = cell ? cell->findChild<QLabel *>(QStringLiteral("checkImage")) : nullptr;
        return image ? image->property("imageName").toString() : QStringLiteral("<none>");
    }
    // The record of requests grows through the whole test, so callers that run several cases
    // compare with a count taken before. An empty bodyPart matches any body.
    int requestsWith(const QByteArray &method, const QString &path, const QString &bodyPart) const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.method == method && request.path == path && request.body.contains(bodyPart.toUtf8());
        return count;
    }
    bool until(const std::function<bool()> &condition)
    {
        // Each check first runs the event loop for 16 ms, so replies and queued work can land
        // before the condition is read.
        return waitFor([&] {
            run(16ms);
            return condition();
        });
    }

    QWidget mainWindow;
    QWidget *main = &mainWindow;
    int opened = 0;
    int overlaysShown = 0;
    int overlaysRemoved = 0;
    Disposable overlays;
};

// A flag that is false leaves its key out altogether instead of sending an empty value. firstName
// is what gives the new group its name, Dana's Contacts.
QByteArray userJson(bool team, bool firstName, bool synced)
{
    QJsonObject account { { "id", "acct-1" }, { "email", "demo@orvanta.invalid" } };
    if (team)
        account.insert("team", "team-porthaven");
    if (synced)
        account.insert("mailSynced", "2026-11-30T08:00:00.000Z");
    QJsonObject user { { "id", "demo-user" }, { "email", "demo@orvanta.invalid" }, { "lastName", "Demo" },
        { "accounts", QJsonArray { account } }, { "preferences", QJsonObject {} } };
    if (firstName)
        user.insert("firstName", "Dana");
    return QJsonDocument(user).toJson(QJsonDocument::Compact);
}

} // namespace

TEST_F(WelcomeTeamPromptTest, DoneSharesWhatTheUserHasAndHandsOverOnlyToADueOnboarding)
{
    const QString groupName = QStringLiteral("Dana's Contacts 12/01");
    // The three results follow from separate conditions. The preference needs the tick and a team
    // id, the group needs the tick and a first name, and the hand-over needs a synced account and
    // an onboarding record whose first message is unsent. So a user without a team id still gets
    // the group, and an unticked row still hands over.
    const struct {
        const char *name;
        bool untick;
        bool signedIn, team, firstName, synced;
        std::optional<bool> sendMessage; // none: no onboarding record
        bool preference, group, handOver;
    } cases[] = {
        { "the row as it opens", false, true, true, true, true, false, true, true, true },
        { "the row unticked", true, true, true, true, true, false, false, false, true },
        { "no team id", false, true, false, true, true, false, false, true, true },
        { "no first name", false, true, true, false, true, false, true, false, true },
        { "not synced", false, true, true, true, false, false, true, true, false },
        { "the first message sent", false, true, true, true, true, true, true, true, false },
        { "no onboarding record", false, true, true, true, true, std::nullopt, true, true, false },
        { "nobody signed in", false, false, false, false, false, false, false, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // signIn() is given a pointer into this array, so the array is kept in a variable for the
        // rest of the case. A null pointer stands for nobody signed in.
        const QByteArray json = userJson(c.team, c.firstName, c.synced);
        signIn(c.signedIn ? json.constData() : nullptr);
        std::optional<Onboarding> record;
        if (c.sendMessage) {
            record.emplace();
            record->sendMessage = *c.sendMessage;
        }
        UserStore::setOnboarding(record);
        // The last case's answer is stored as it lands: its absence marks
        // when this case's own answer has been taken in.
        KeyValueStore::sharedInstance().remove(Onboarding::key());
        // Taken before the prompt opens, because requests and overlay counts add up over the
        // cases.
        const int groupsBefore = requestsWith("POST", "/service/v1/contactGroups", groupName);
        const int onboardingBefore = requestsWith("PATCH", "/service/v1/me/onboarding", "\"teamSharePrompt\":true");
        const int openedBefore = opened;
        const int removedBefore = overlaysRemoved;
        const int shownBefore = overlaysShown;

        WelcomeTeamPromptViewController *prompt = open();
        ASSERT_TRUE(prompt);
        EXPECT_EQ(overlaysShown, shownBefore + 1);
        if (c.untick)
            clickRow(prompt);
        click(prompt->doneButton());
        // Opening the onboarding and removing the overlay happen within the click, so they are
        // checked without waiting; the requests below arrive later.
        EXPECT_EQ(opened, openedBefore + (c.handOver ? 1 : 0));
        EXPECT_EQ(overlaysRemoved, removedBefore + (c.handOver ? 0 : 1)) << "the overlay stays for the onboarding";
        if (record) {
            // The flag is already set in the local record here, before the service has answered
            // the PATCH.
            EXPECT_TRUE(UserStore::onboarding() && UserStore::onboarding()->teamSharePrompt);
            EXPECT_TRUE(until([&] {
                return requestsWith("PATCH", "/service/v1/me/onboarding", "\"teamSharePrompt\":true")
                    == onboardingBefore + 1;
            }));
            // Its answer replaces the record when it lands, so the next case
            // starts after that.
            EXPECT_TRUE(
                until([] { return KeyValueStore::sharedInstance().get<Onboarding>(Onboarding::key()).has_value(); }));
            // The stored answer is followed by a drain of the sync queue, so no work of this case
            // is left to overwrite the next one's record.
            EXPECT_TRUE(drain(Queue::Sync));
        }
        if (c.group) {
            EXPECT_TRUE(until(
                [&] { return requestsWith("POST", "/service/v1/contactGroups", groupName) == groupsBefore + 1; }));
        }
        // Some cases expect that nothing is sent, which no condition can wait for. The pause gives
        // an unwanted or second request time to appear before the counts are compared.
        run(500ms);
        if (const std::shared_ptr<User> user = UserStore::sharedInstance().currentUser()) {
            ASSERT_TRUE(user->preferences());
            // The preference holds the team's id when contacts are shared and stays unset
            // otherwise, not empty.
            EXPECT_EQ(user->preferences()->settings().defaultShareContacts,
                c.preference ? std::optional<QString>("team-porthaven") : std::nullopt);
        }
        EXPECT_EQ(requestsWith("POST", "/service/v1/contactGroups", groupName), groupsBefore + (c.group ? 1 : 0));
        if (!record) {
            // The empty body part counts PATCH requests of every content. In the case without a
            // record six earlier cases have sent one each, so the count must still be 6.
            EXPECT_EQ(requestsWith("PATCH", "/service/v1/me/onboarding", ""), onboardingBefore);
        }
    }
}

TEST_F(WelcomeTeamPromptTest, SharedContactsAllLandInTheNewGroup)
{
    const QByteArray json = userJson(true, true, true);
    signIn(json.constData());
    WelcomeTeamPromptViewController *prompt = open();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->teamNameLabel()->text(), "to Team Porthaven Studio!");
    click(prompt->doneButton());
    ASSERT_TRUE(until([&] { return requestsWith("POST", "/service/v3/contacts/upload", "") == 1; }));
    const size_t personal = ContactStore::instance().fetch(ContactType::personal).size();
    // Without this the comparison below could hold as 0 == 0 before anything was uploaded.
    ASSERT_GT(personal, 0u);
    ASSERT_TRUE(until([&] {
        // The service double works on the same records, so each look holds the mutex, and releases
        // it on return so that the service can go on between two looks.
        std::lock_guard lock(state->mutex);
        const localservice::UserRecords &demo = state->users.at("demo-user");
        QString id;
        for (const auto &[key, group] : demo.contactGroups)
            if (group.value("name").toString() == "Dana's Contacts 12/01")
                id = key;
        // Until the group exists its id is empty and the count stays 0, which differs from
        // `personal`, so the wait goes on. It ends when as many contacts carry the group's id as
        // there are personal ones in the local store.
        size_t members = 0;
        for (const auto &[key, contact] : demo.contacts)
            members += !id.isEmpty() && contact.value("groups").toArray().contains(QJsonValue(id));
        return members == personal;
    }));
}

TEST_F(WelcomeTeamPromptTest, TheRowTogglesItsCheckAndIsNeverSelected)
{
    WelcomeTeamPromptViewController *prompt = open();
    ASSERT_TRUE(prompt);
    prompt->tableView()->layoutSubtreeIfNeeded();
    EXPECT_EQ(rowImage(prompt), "green-check");
    // The row opens ticked, so three clicks take it off, on and off again. The prompt keeps this
    // in its own selectedRows(), while the table's selection stays empty throughout.
    const char *images[] = { "gray-check", "green-check", "gray-check" };
    for (const char *image : images) {
        clickRow(prompt);
        EXPECT_EQ(rowImage(prompt), image);
        EXPECT_TRUE(prompt->tableView()->selectedRowIndexes().empty());
        EXPECT_EQ(prompt->selectedRows().at(0), QString(image) == "green-check");
    }
    EXPECT_FALSE(prompt->escapeCloses());
}

TEST_F(WelcomeTeamPromptTest, AFailedGroupSaveIsTold)
{
    // This one answer stands in for the demo state's, so the group save fails while the rest of
    // the service works as usual.
    service.expect("POST", "/service/v1/contactGroups").reply(500, R"({"message":"down"})");
    ExpectLog logged("orvanta.system", "v1/contactGroups");
    const QByteArray json = userJson(true, true, true);
    signIn(json.constData());
    UserStore::setOnboarding(Onboarding());
    WelcomeTeamPromptViewController *prompt = open();
    ASSERT_TRUE(prompt);
    QString shown;
    // Registered before the click, since the dialog appears as a result of it. The handler must
    // close the dialog, or the modal loop would hold the test.
    onNextModal([&](QWidget *dialog) {
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            shown += label->text() + "\n";
        dialog->close();
    });
    click(prompt->doneButton());
    ASSERT_TRUE(until([&] { return !shown.isEmpty(); }));
    EXPECT_TRUE(shown.contains("Error creating Group")) << shown.toStdString();
    // Contacts are uploaded only into a saved group; the pause gives a wrong upload time to show
    // before its absence is checked.
    run(300ms);
    EXPECT_EQ(requestsWith("POST", "/service/v3/contacts/upload", ""), 0);
}

TEST_F(WelcomeTeamPromptTest, NoMainWindowShowsNothingAtAll)
{
    main = nullptr;
    PopoverWindowController *before = WelcomeTeamPromptViewController::popover();
    // The popover is shared and may still hold the content of an earlier prompt, so the test
    // compares with what was there instead of expecting null.
    ViewController *content = before->contentViewController();
    WelcomeTeamPromptViewController::show(*stores);
    EXPECT_EQ(WelcomeTeamPromptViewController::popover(), before);
    EXPECT_EQ(before->contentViewController(), content);
    EXPECT_EQ(overlaysShown, 0);
}

} // namespace orvanta::test
