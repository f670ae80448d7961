// The team creation prompt over a main window offscreen, on the process's
// stores on a store file and the service double serving the demo state (its
// own team routes where the demo answers, scripted answers elsewhere), on
// virtual time: when it shows, its steps and their failures, the requests and
// which answer counts, the invitations' checks and confirmation, the contact
// suggestions and the keys of the invitee fields.
#include "apps/CreateTeamPromptViewController.h"
#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "controls/ViewFades.h"
#include "kit/KitTableView.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "state/StateStore.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactPatchLevel.h"
#include "Observables/DisposeBag.h"
#include "Team/TeamStore.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"
#include "localservice/LocalServiceState.h"

#include "support/DemoService.h"
#include "support/Fixtures.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/OpenedLinks.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;
using Prompt = CreateTeamPromptViewController;

// Expected word for word in the confirmation step, both when no invitation was refused and when
// the invite step was skipped. A refused address replaces it with a warning line, so a change to
// the prompt's wording has to be made here too.
const QString layoutFooter
    = QStringLiteral("Your colleagues get an e-mail to join. You can invite more in Preferences > Team.");

// A user of the session: its mailboxes, the first in the team when given.
QByteArray userJson(int mailboxes, const std::optional<QString> &team = std::nullopt)
{
    QJsonArray accounts;
    for (int i = 0; i < mailboxes; ++i) {
        QJsonObject account { { "id", QStringLiteral("acct-%1").arg(i + 1) },
            { "email", QStringLiteral("first.steps%1@icloud.com").arg(i) } };
        // Without a team the key is left out altogether instead of being written empty. The cases
        // that need a user outside a team assert that user->team() is unset before they go on.
        if (team && i == 0)
            account.insert("team", *team);
        accounts.append(account);
    }
    const QJsonObject user { { "id", "demo-user" }, { "email", "first.steps@orvanta.invalid" },
        { "firstName", "Robin" }, { "accounts", accounts }, { "preferences", QJsonObject {} } };
    return QJsonDocument(user).toJson(QJsonDocument::Compact);
}

// A personal contact sent to daysAgo days ago, the search's order.
Contact storedContact(const QString &email, std::optional<QString> fullName, int daysAgo)
{
    // The id is derived from the address, so two calls with the same address give the same id. A
    // smaller daysAgo means a more recent contact, and 0 means sent to just now.
    Contact contact;
    contact.type = ContactType::personal;
    contact.patchLevel = patchLevel(ContactType::personal);
    contact.email = email;
    contact.fullName = std::move(fullName);
    contact.id = QStringLiteral("p-") + email;
    // Taken from the TimeSource and not from the system clock, so the distance in days does not
    // depend on the day the test runs.
    contact.lastSent = TimeSource::instance().currentDateTime().addDays(-daysAgo);
    return contact;
}

// Each test gets a new fixture, with its own service double, demo state, stores and main window.
// The prompt's popover, the state store, the session and the user store are process-wide, so
// TearDown has to put them back for the next test. Helpers that return a Prompt pointer may return
// null, and the tests assert it before use.
class CreateTeamPromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The service has to be answering before the demo user signs in against it below. A fatal
        // failure in SetUp skips the test body, but GoogleTest still runs TearDown, which
        // therefore has to cope with a half-built fixture.
        state = serveDemoState(service);
        ASSERT_TRUE(state);
        configuration = TestCoreConfiguration::configure();
        stores.make();
        ASSERT_TRUE(signInDemoUser());
        demoUser = UserStore::sharedInstance().currentUser();
        // Several cases depend on the demo user being in a team already: creating another is
        // refused, and invitations go to that team.
        ASSERT_TRUE(demoUser && demoUser->team());
        mainWindow.resize(1100, 760);
        showActive(&mainWindow);
        // The lambda reads the member main at each call, so a test can take the main window away
        // by setting it to null. It captures this, which is why TearDown replaces it before the
        // fixture is destroyed.
        Prompt::setMainWindowProvider([this]() -> QWidget * { return main; });
        // Nothing is opened here. The counter lets a test tell whether the onboarding was offered,
        // how often, and at what point of virtual time.
        Prompt::setOnboardingOpener([this] { ++opened; });
    }
    void TearDown() override
    {
        // Closed without an animation and first of all, while the stores and the main window it
        // was shown with still exist.
        Prompt::popover()->closeNow();
        Prompt::setMainWindowProvider({});
        Prompt::setOnboardingOpener({});
        // The flag belongs to the whole process. A test that stops at a failed assertion may leave
        // it on, and the prompt of the next test would then not show.
        StateStore::sharedInstance().setInOnboarding(false);
        TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
        // Waited for on both sides of the clear: first for work begun while the user was still
        // there, then for what clearing the user may have started.
        EXPECT_TRUE(waitForAnalyticsIdle());
        UserStore::sharedInstance().clear();
        EXPECT_TRUE(waitForAnalyticsIdle());
    }

    Prompt *open()
    {
        // show may decline, during the onboarding or without a main window. The cast then yields
        // null as long as the popover holds no Prompt from before, so a null result is how the
        // tests see that nothing was shown.
        Prompt::show(*stores);
        run(16ms);
        return dynamic_cast<Prompt *>(Prompt::popover()->contentViewController());
    }
    // The main loop for a span of virtual time, a frame at a time.
    void run(std::chrono::milliseconds span)
    {
        // The span is rounded up to whole frames of 16 ms: run(100ms) advances 7 frames or 112 ms,
        // run(250ms) 16 frames or 256 ms, run(400ms) exactly 25 frames. Tests that bracket a delay
        // have to leave room for this. The last processEvents handles what the final advance made
        // due.
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }
    bool until(const std::function<bool()> &condition)
    {
        // Each try advances virtual time by a frame before it asks the condition. How many tries
        // an answer from the service needs is not fixed, so the virtual time spent here is not
        // either. Delays are therefore measured with run and not with until.
        return waitFor([&] {
            run(16ms);
            return condition();
        });
    }
    // The step views that show and are not on their way out.
    static QStringList shownSteps(Prompt *prompt)
    {
        // During a change of step the old view is still visible while it fades, so a fading view
        // counts as gone. The tests compare the result with a list of one name, which also fails
        // when two steps show at once or none does.
        QStringList shown;
        for (QWidget *view : std::initializer_list<QWidget *> { prompt->underlyingView(), prompt->teamNameView(),
                 prompt->inviteMembersView(), prompt->confirmationView() }) {
            if (view->isVisible() && !isFadingOut(view))
                shown << view->objectName();
        }
        return shown;
    }
    static QString shownMessage(QLabel *label)
    {
        // A hidden label, a fading one and an empty one all read as the empty string, which the
        // case tables use for "no message".
        return label->isVisible() && !isFadingOut(label) ? label->text() : QString();
    }
    void toNameStep(Prompt *prompt)
    {
        // The 400 ms let the change of step finish, so that what follows sees one step and the
        // focus in its place.
        click(prompt->createTeamButton());
        run(400ms);
    }
    void toInviteStep(Prompt *prompt)
    {
        // Goes to the invitations directly, without a create request. The team invited to is then
        // the one in the user's record, unlike after a click on Next, where it comes from the
        // service's answer.
        toNameStep(prompt);
        prompt->showInviteMembers();
        run(400ms);
    }
    void fill(Prompt *prompt, int column, const QStringList &texts)
    {
        // setText does not count as an edit by the user, so filling starts no search for contacts.
        // An empty text still takes up its row: { "x", "", "y" } fills rows 0 and 2. Rows beyond
        // the list keep what they had.
        for (int row = 0; row < texts.size(); ++row) {
            QLineEdit *field = prompt->inviteeField(column, row);
            // A fatal assertion only returns from this helper, so callers wrap the call in
            // ASSERT_NO_FATAL_FAILURE to stop the test as well.
            ASSERT_TRUE(field) << column << "," << row;
            field->setText(texts[row]);
        }
    }
    std::vector<HttpRequest> requestsTo(const QByteArray &method, const QString &start, const QString &end = {}) const
    {
        // Requests of earlier cases in the same test are included, so callers compare with a count
        // taken before. The start is only a prefix: "/service/v1/teams" alone would match the
        // invitation requests too, while the default end matches whatever path is left.
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == method && request.path.startsWith(start) && request.path.endsWith(end))
                found.push_back(request);
        }
        return found;
    }
    QStringList invitedAddresses() const
    {
        // Lists what was asked for, whether the service accepted it or not, and keeps duplicates.
        // Sorted because the order in which several invitations reach the service is not what the
        // tests check.
        QStringList emails;
        for (const HttpRequest &request : requestsTo("POST", "/service/v1/teams/", "/invites"))
            emails << QJsonDocument::fromJson(request.body).object().value("email").toString();
        emails.sort();
        return emails;
    }
    void signInAs(const std::optional<QByteArray> &json)
    {
        // No JSON signs the user out. Otherwise the user is built from the JSON alone, without a
        // request to the service.
        Session::instance().setCurrentUser(json ? std::make_shared<User>(jsonObject(json->constData())) : nullptr);
    }
    void store(const std::vector<Contact> &contacts) { ASSERT_TRUE(Cache::sharedInstance().saveBatch(contacts, true)); }
    // Eight contacts that start with "zeph" (five named, three not) and two
    // that start with "quill".
    void storeSuggestedContacts()
    {
        // Eight addresses match "zep", but the list is expected to hold five. The named ones were
        // sent to 10 to 14 days ago and the nameless ones 0 to 2 days ago, so an order by date
        // alone would put the nameless first and the row checks would fail.
        std::vector<Contact> contacts;
        for (int i = 0; i < 5; ++i)
            contacts.push_back(storedContact(
                QStringLiteral("zeph%1@harbour.example").arg(i), QStringLiteral("Zephyr %1").arg(i), 10 + i));
        // The most recent of all, yet after the named ones.
        for (int i = 0; i < 3; ++i)
            contacts.push_back(storedContact(QStringLiteral("zephnoname%1@harbour.example").arg(i), std::nullopt, i));
        // One day apart, so that quill.a is row 0 and quill.b is row 1. Later checks choose by
        // these positions.
        contacts.push_back(storedContact(QStringLiteral("quill.a@harbour.example"), QStringLiteral("Quill A"), 1));
        contacts.push_back(storedContact(QStringLiteral("quill.b@harbour.example"), QStringLiteral("Quill B"), 2));
        ASSERT_NO_FATAL_FAILURE(store(contacts));
    }
    ContactsSuggestionViewController *list(Prompt *prompt) const
    {
        // Null while the popover holds no suggestion list, in which case rowTexts returns no rows
        // instead of failing.
        return dynamic_cast<ContactsSuggestionViewController *>(prompt->suggestionsPopover()->contentViewController());
    }
    static bool suggestionsShown(Prompt *prompt)
    {
        // A popover on its way out still counts as shown, so both have to be asked to know that
        // the list is really up.
        return prompt->suggestionsPopover()->isShown() && !prompt->suggestionsPopover()->isClosing();
    }
    QStringList rowTexts(Prompt *prompt) const
    {
        QStringList texts;
        if (ContactsSuggestionViewController *shown = list(prompt)) {
            for (const ContactItem &item : shown->items())
                texts << ContactsSuggestionViewController::rowText(item);
        }
        return texts;
    }
    // Types into an invitee field as the user does and lets the pause pass.
    void typeAndPause(QLineEdit *field, const QString &text)
    {
        // Typing sends key events, which count as edits, unlike setText. The 256 ms that run makes
        // of the span are longer than the pause after which the search starts. Text already in the
        // field is kept, so "h" typed after "zep" searches for "zeph".
        field->setFocus();
        type(field, text);
        run(250ms);
    }
    Prompt *inviteStepWithSuggestions()
    {
        // Stored before the prompt opens, so that the contacts are there for the first search. A
        // null prompt is handed on for the caller to assert.
        storeSuggestedContacts();
        Prompt *prompt = open();
        if (prompt)
            toInviteStep(prompt);
        return prompt;
    }

    // Declared first, so the virtual clock is installed before the service, the stores and the
    // window are built, and their times come from it. The date is fixed to keep results the same
    // from run to run.
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC));
    ServiceDouble service;
    // Shared with the service double, which reads and changes it while it serves requests. A test
    // that touches it has to hold its mutex.
    std::shared_ptr<localservice::LocalServiceState> state;
    std::shared_ptr<TestCoreConfiguration> configuration;
    // Declared before mainWindow and so destroyed after it, because members go in reverse order.
    ScreenStores stores;
    std::shared_ptr<User> demoUser;
    QWidget mainWindow;
    // What the main window provider returns, kept apart from mainWindow so that null can stand for
    // an application without one.
    QWidget *main = &mainWindow;
    int opened = 0;
};

TEST_F(CreateTeamPromptTest, ItShowsOverTheMainWindowOnlyOutsideTheOnboarding)
{
    // The order matters. The two cases that must not show come first, while the popover holds no
    // prompt yet. After the last one it does, and open() would return that prompt even if show had
    // declined.
    const struct {
        const char *name;
        bool inOnboarding;
        bool mainWindow;
        bool shown;
    } cases[] = {
        { "during the onboarding", true, true, false },
        { "without a main window", false, false, false },
        { "over the main window", false, true, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StateStore::sharedInstance().setInOnboarding(c.inOnboarding);
        main = c.mainWindow ? &mainWindow : nullptr;
        // A prompt that shows comes with a new popover controller, and one that declines leaves
        // the old one in place. Comparing the pointers therefore tells whether show did anything.
        PopoverWindowController *before = Prompt::popover();
        Prompt *prompt = open();
        EXPECT_EQ(Prompt::popover() != before, c.shown);
        EXPECT_EQ(bool(prompt), c.shown);
        EXPECT_EQ(Prompt::popover()->isShown(), c.shown);
        // Reset here so that the flag of one case cannot decide the next.
        StateStore::sharedInstance().setInOnboarding(false);
    }
    Prompt *prompt = dynamic_cast<Prompt *>(Prompt::popover()->contentViewController());
    ASSERT_TRUE(prompt);
    PopoverWindow *window = Prompt::popover()->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(Prompt::popover()->frame().size(), QSize(Prompt::width, Prompt::height));
    // The frame is compared with the main window's own rect, so both are in that window's
    // coordinates. The tolerance of 2 absorbs the rounding of the centre when a size is odd.
    EXPECT_LE((Prompt::popover()->frame().center() - mainWindow.rect().center()).manhattanLength(), 2);
    EXPECT_EQ(shownSteps(prompt), QStringList { "underlyingView" });
    EXPECT_TRUE(prompt->skipButton()->isVisible());
    EXPECT_TRUE(prompt->closeCommandClosesMainWindow());
    // It stays centred as the main window is resized.
    mainWindow.resize(1300, 900);
    run(100ms);
    EXPECT_EQ(Prompt::popover()->frame().size(), QSize(Prompt::width, Prompt::height));
    EXPECT_LE((Prompt::popover()->frame().center() - mainWindow.rect().center()).manhattanLength(), 2);

    // Neither a click beside it nor Escape away from the invitee fields
    // closes it.
    click(&mainWindow, QPoint(5, 5));
    // Long enough for a close to run to its end, so a prompt that had begun to close would be gone
    // by the check.
    run(400ms);
    EXPECT_TRUE(Prompt::popover()->isShown());
    toNameStep(prompt);
    // Escape has to arrive at a field that really has the focus, or the check would pass without
    // testing anything.
    ASSERT_TRUE(prompt->teamNameTextField()->hasFocus());
    pressKey(prompt->teamNameTextField(), Key::escape);
    run(400ms);
    EXPECT_TRUE(Prompt::popover()->isShown());
    EXPECT_FALSE(Prompt::popover()->isClosing());
    EXPECT_EQ(opened, 0);
}

TEST_F(CreateTeamPromptTest, SkipClosesItAndOffersTheOnboardingAFractionLater)
{
    for (const bool nameStep : { false, true }) {
        SCOPED_TRACE(nameStep ? "in the name step" : "in the introduction");
        // The counter goes on over both rounds, so each one measures from its own start.
        const int before = opened;
        Prompt *prompt = open();
        ASSERT_TRUE(prompt);
        if (nameStep)
            toNameStep(prompt);
        click(prompt->skipButton());
        // Brackets the delay: after 256 ms nothing has been offered, and after 112 ms more, 368 ms
        // from the click, it has been offered once.
        run(250ms);
        EXPECT_EQ(opened, before);
        run(100ms);
        EXPECT_EQ(opened, before + 1);
        EXPECT_FALSE(Prompt::popover()->isShown());
    }
}

TEST_F(CreateTeamPromptTest, LearnMoreOpensTheTeamsArticleTheEnvironmentNames)
{
    OpenedLinks links({ "https", "http" });
    Prompt *prompt = open();
    ASSERT_TRUE(prompt);
    // Set only after the prompt is open, so the click itself has to read it. Once it is removed,
    // the second click on the same prompt falls back to the default address. Removing it also
    // keeps it from later tests in this process.
    qputenv("ORVANTA_TEAMS_HELP_URL", QByteArray("http://127.0.0.1:9/account-web/help/teams"));
    click(prompt->learnMoreButton());
    qunsetenv("ORVANTA_TEAMS_HELP_URL");
    click(prompt->learnMoreButton());
    ASSERT_EQ(links.opened.size(), 2u);
    EXPECT_EQ(links.opened[0], QUrl("http://127.0.0.1:9/account-web/help/teams"));
    EXPECT_EQ(links.opened[1], QUrl("https://help.orvanta.invalid/teams"));
    EXPECT_EQ(shownSteps(prompt), QStringList { "underlyingView" });
}

TEST_F(CreateTeamPromptTest, NextChecksThenCreatesTheTeamAndShowsWhatTheServiceSays)
{
    // none means the prompt has to refuse by itself, without a request. demo leaves the request to
    // the demo's own route, and the other three script a reply for the case.
    enum class Answer { none, demo, refusedAsMarkup, serverError, created };
    // Far longer than a team name would be, to show that the prompt neither cuts it nor refuses it
    // by itself. The service decides.
    const QString longName(10000, QLatin1Char('n'));
    const QString worldName = QStringLiteral("צוות הנמל 🚢");
    const struct {
        const char *name;
        std::optional<QByteArray> user; // none: the demo user as the service has it
        // Takes precedence over user. An empty user alone means the demo user, so signing out
        // needs a flag of its own.
        bool nobody;
        QString typed;
        bool byReturn;
        Answer answer;
        // The first case has neither an account nor a name and expects the message about the
        // account, which fixes the order of the checks. A name of three blanks passes the check
        // for an empty name and is refused by the service instead.
        QString message; // empty: none
        bool invite;
    } cases[] = {
        { "nobody signed in and no name", std::nullopt, true, QString(), false, Answer::none,
            "No account found, please try again!", false },
        { "a user without a mailbox", userJson(0), false, "Harbour Crew", false, Answer::none,
            "No account found, please try again!", false },
        { "an empty name", userJson(1), false, QString(), false, Answer::none, "You must enter a Team name!", false },
        { "a name of blanks, sent", userJson(1), false, "   ", false, Answer::demo, "Give the team a name.", false },
        { "a mailbox in a team already", std::nullopt, false, "Harbour Crew", true, Answer::demo,
            "This mailbox is in a team already.", false },
        { "a long name refused in markup", userJson(1), false, longName, false, Answer::refusedAsMarkup,
            "<b>Too long</b>", false },
        { "the service failing", userJson(1), false, "Harbour Crew", false, Answer::serverError,
            "Server error, please try again.", false },
        { "right-to-left text and emoji, created", userJson(1), false, worldName, false, Answer::created, QString(),
            true },
        { "created by Return", userJson(1), false, "Harbour Crew", true, Answer::created, QString(), true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.nobody)
            signInAs(std::nullopt);
        else if (c.user)
            signInAs(*c.user);
        else
            Session::instance().setCurrentUser(demoUser);
        // Stays empty where the demo answers or nothing is sent, and there is then no scripted
        // call to verify at the end of the case.
        std::optional<ServiceExpectation> route;
        if (c.answer == Answer::refusedAsMarkup)
            route = service.expect("POST", "/service/v1/teams").reply(400, R"({"errors":{"name":"<b>Too long</b>"}})");
        else if (c.answer == Answer::serverError)
            route = service.expect("POST", "/service/v1/teams").reply(500, R"({"message":"down"})");
        else if (c.answer == Answer::created)
            route = service.expect("POST", "/service/v1/teams")
                        .reply(200, R"({"id":"team-harbour","name":"Harbour Crew","admins":["demo-user"]})");
        // The log line is demanded only when a request was sent and came back refused or failed.
        // The prompt's own checks send nothing, and a created team is no failure.
        const bool fails = c.answer != Answer::none && c.answer != Answer::created;
        ExpectLog logged("orvanta.system", "The team could not be created", fails);
        ExpectLog refused("", "v1/teams", false);
        const size_t before = requestsTo("POST", "/service/v1/teams").size();

        Prompt *prompt = open();
        ASSERT_TRUE(prompt);
        toNameStep(prompt);
        EXPECT_TRUE(prompt->teamNameTextField()->hasFocus());
        // The long name and the Hebrew one, recognised by its first letter, are set in one go. The
        // others are typed key by key. An empty name types nothing and leaves the field as it
        // opened.
        if (c.typed.size() > 100 || c.typed.contains(QChar(0x05E6)))
            prompt->teamNameTextField()->setText(c.typed);
        else
            type(prompt->teamNameTextField(), c.typed);
        if (c.byReturn)
            pressKey(prompt->teamNameTextField(), Key::return_);
        else
            click(prompt->nextButton());

        if (c.answer == Answer::none) {
            // Gives a request that should not be made the time to show up before the count is
            // compared.
            run(400ms);
            EXPECT_EQ(requestsTo("POST", "/service/v1/teams").size(), before);
        } else {
            // The request has to have arrived before its body is read, since back() on an empty
            // list is undefined.
            ASSERT_TRUE(until([&] { return requestsTo("POST", "/service/v1/teams").size() == before + 1; }));
            const QJsonObject body
                = QJsonDocument::fromJson(requestsTo("POST", "/service/v1/teams").back().body).object();
            // Neither trimmed nor shortened: the three blanks and the 10000 letters arrive
            // unchanged.
            EXPECT_EQ(body.value("name").toString(), c.typed) << "sent as typed";
            // The team is made for the user's first mailbox, acct-1 for a user built here.
            EXPECT_EQ(body.value("account").toString(),
                c.user ? QStringLiteral("acct-1") : demoUser->accounts().first()->id());
            // A refusal is waited for by its message. A created team brings none, so such a case
            // does not wait for one.
            ASSERT_TRUE(until([&] { return !shownMessage(prompt->teamNameErrorLabel()).isEmpty() || c.invite; }));
            run(400ms);
        }
        EXPECT_EQ(shownMessage(prompt->teamNameErrorLabel()), c.message);
        // With rich text, the refusal "<b>Too long</b>" would appear in bold without its tags. As
        // plain text, what the service says is shown character by character.
        EXPECT_EQ(prompt->teamNameErrorLabel()->textFormat(), Qt::PlainText);
        if (c.invite) {
            EXPECT_EQ(shownSteps(prompt), QStringList { "inviteMembersView" });
            // Once the team exists, the general Skip button goes. The invite step is left through
            // its own buttons.
            EXPECT_FALSE(prompt->skipButton()->isVisible());
            ASSERT_TRUE(prompt->inviteeField(0, 0));
            EXPECT_TRUE(prompt->inviteeField(0, 0)->hasFocus());
        } else {
            EXPECT_EQ(shownSteps(prompt), QStringList { "teamNameView" });
            EXPECT_TRUE(prompt->skipButton()->isVisible());
            EXPECT_TRUE(prompt->teamNameTextField()->hasFocus()) << "the focus stays";
        }
        if (route)
            EXPECT_TRUE(service.verify());
    }
}

TEST_F(CreateTeamPromptTest, OnlyTheLastOfSeveralNextsIsAnswered)
{
    signInAs(userJson(1));
    // Atomic because the handler may run on another thread than the test.
    std::atomic<int> calls = 0;
    // held keeps the replies back until release, so all five requests are open at the same time.
    // Calls 1 to 4 would create the team, and call 5 refuses the name with "Taken.".
    ServiceExpectation route
        = service.expect("POST", "/service/v1/teams").times(5).held().handle([&calls](const HttpRequest &) {
              // Every answer but the last would move the prompt on.
              if (++calls < 5)
                  return HttpReply::json(200, QJsonObject { { "id", "team-early" }, { "name", "Harbour Crew" } });
              // The last answer differs from the others in what it shows, so the outcome tells
              // which one was taken: the message in the name step, or the invite step.
              return HttpReply::json(400, QJsonObject { { "errors", QJsonObject { { "name", "Taken." } } } });
          });
    ExpectLog logged("orvanta.system", "The team could not be created");
    ExpectLog refused("", "v1/teams", false);
    Prompt *prompt = open();
    ASSERT_TRUE(prompt);
    toNameStep(prompt);
    type(prompt->teamNameTextField(), QStringLiteral("Harbour Crew"));
    for (int i = 0; i < 5; ++i) {
        // Waiting for each request to reach the service before the next click fixes their order,
        // so that the fifth call is the one from the last click.
        click(prompt->nextButton());
        ASSERT_TRUE(until([&] { return route.calls() == i + 1; })) << i;
    }
    route.release();
    ASSERT_TRUE(until([&] { return !shownMessage(prompt->teamNameErrorLabel()).isEmpty(); }));
    // Time for an earlier answer to move the prompt on, if one still counted.
    run(600ms);
    EXPECT_EQ(shownMessage(prompt->teamNameErrorLabel()), "Taken.");
    EXPECT_EQ(shownSteps(prompt), QStringList { "teamNameView" });
}

TEST_F(CreateTeamPromptTest, InviteMoreAddsOneColumnAndFocusesItsTopField)
{
    Prompt *prompt = open();
    ASSERT_TRUE(prompt);
    toInviteStep(prompt);
    KitTableView *table = prompt->tableView();
    ASSERT_EQ(table->columnCount(), 1);
    // Taken before the click, because the new column is expected to get half of the table's width
    // as it was with a single column.
    const int width = table->width();
    click(prompt->inviteMoreButton());
    run(50ms);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->columnIndex("column"), 1);
    EXPECT_EQ(table->columnWidth(1), width / 2);
    // The accessor returns null once the button has been used, so there can be no third column.
    EXPECT_FALSE(prompt->inviteMoreButton()) << "the button goes";
    // Every field of both columns is on screen and paints.
    for (int column = 0; column < 2; ++column) {
        for (int row = 0; row < Prompt::rows; ++row) {
            QLineEdit *field = prompt->inviteeField(column, row);
            ASSERT_TRUE(field) << column << "," << row;
            EXPECT_TRUE(field->isVisible()) << column << "," << row;
            // Visible is not enough: a widget whose updates are switched off still counts as
            // visible but does not paint.
            EXPECT_TRUE(field->updatesEnabled()) << column << "," << row;
        }
    }
    ASSERT_TRUE(prompt->inviteeField(1, 0));
    EXPECT_TRUE(prompt->inviteeField(1, 0)->hasFocus());
    // Adding a column leaves the number of rows as it was. The new fields stand beside the old
    // ones.
    EXPECT_EQ(table->numberOfRows(), Prompt::rows);
}

TEST_F(CreateTeamPromptTest, DoneChecksTheAddressesAndSendsThemToTheRightTeam)
{
    // The demo team is the demo's own; the service's routes of the others
    // are scripted: team-harbour's refuses b and d, team-down's fails.
    enum class Team { demo, harbour, down, created, none };
    // Decides by the first letter of the address: a@ and c@ are accepted, b@ and d@ refused. One
    // batch can thus mix both outcomes across two columns.
    service.allow("POST", "/service/v1/teams/team-harbour/*").handle([](const HttpRequest &request) {
        const QString email = QJsonDocument::fromJson(request.body).object().value("email").toString();
        if (email.startsWith('b') || email.startsWith('d'))
            return HttpReply::json(400, QJsonObject { { "errors", QJsonObject { { "email", "No." } } } });
        return HttpReply::json(200, QJsonObject { { "id", "m-" + email }, { "email", email } });
    });
    service.allow("POST", "/service/v1/teams/team-down/*").reply(500, R"({"message":"down"})");
    // A warning sign, the selector that asks for its emoji form, and a space. It begins the
    // confirmation's footer when only some of the addresses were refused.
    const QString warning = QStringLiteral("\u26A0\uFE0F ");
    const struct {
        const char *name;
        Team team;
        // Fields are read down the first column and then down the second. With "b" in the first
        // and "a" in the second the message names "b, a", so the order is that of the fields and
        // not of the alphabet. One invalid address holds back the valid ones as well.
        QStringList first;
        QStringList second; // empty: one column
        QString message; // the invite step's line; empty: none
        // Holds refused addresses too, since it lists requests and not successes. Identical
        // addresses are each sent: three fields with the same text make three requests.
        QStringList sent; // sorted
        // With some addresses refused, the step still moves on and the footer names them. Only
        // when none gets through does the prompt stay and show a message instead.
        QString footer; // empty: no confirmation
    } cases[] = {
        { "nothing typed", Team::demo, {}, {}, "You must enter at least one email!", {}, {} },
        { "one invalid address", Team::demo, { "kim@harbour.example", "kim" }, {}, "kim isn't a valid email address!",
            {}, {} },
        { "two invalid, column by column", Team::demo, { "kim@harbour.example", "", "b" }, { "a" },
            "b, a aren't valid email addresses!", {}, {} },
        { "two addresses in one field", Team::demo, { "kim@harbour.example, lee@harbour.example" }, {},
            "kim@harbour.example, lee@harbour.example isn't a valid email address!", {}, {} },
        { "no team anywhere", Team::none, { "kim@harbour.example" }, {}, "Error fetching teamId. Please try again!", {},
            {} },
        { "every address refused", Team::demo, { "demo@orvanta.invalid" }, {},
            "demo@orvanta.invalid is in the team already.", { "demo@orvanta.invalid" }, {} },
        { "the service failing", Team::down, { "kim@harbour.example" }, {}, "Server error, please try again.",
            { "kim@harbour.example" }, {} },
        { "one refused of three", Team::demo, { "kim@harbour.example", "demo@orvanta.invalid", "lee@harbour.example" },
            {}, {}, { "demo@orvanta.invalid", "kim@harbour.example", "lee@harbour.example" },
            warning + "demo@orvanta.invalid couldn't be invited. Please try again in Preferences > Team." },
        { "two refused, named column by column", Team::harbour, { "a@harbour.example", "b@harbour.example" },
            { "d@harbour.example", "c@harbour.example" }, {},
            { "a@harbour.example", "b@harbour.example", "c@harbour.example", "d@harbour.example" },
            warning
                + "b@harbour.example, d@harbour.example couldn't be invited. Please try again in Preferences > "
                  "Team." },
        { "all invited", Team::demo, { "kim@harbour.example" }, {}, {}, { "kim@harbour.example" }, layoutFooter },
        { "the same address in every field, all sent", Team::demo,
            { "sam@harbour.example", "sam@harbour.example", "sam@harbour.example" }, {}, {},
            { "sam@harbour.example", "sam@harbour.example", "sam@harbour.example" }, layoutFooter },
        { "the team just made, not yet in the user record", Team::created, { "kim@harbour.example" }, {}, {},
            { "kim@harbour.example" }, layoutFooter },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A message together with requests means that no invitation succeeded. A message without
        // requests comes from the prompt's own checks, and a partial refusal has no message, so
        // neither demands the log line.
        const bool fails = !c.message.isEmpty() && !c.sent.isEmpty();
        ExpectLog logged("orvanta.system", "No invitation could be sent", fails);
        ExpectLog refused("", "invites", false);
        {
            // The service may be reading the members from another thread. The block ends the lock
            // before the prompt opens, because the demo's routes need the state to answer.
            std::lock_guard lock(state->mutex);
            // Those a case before invited are no members for this one.
            std::vector<QJsonObject> &members = state->teams.at("team-porthaven").members;
            std::erase_if(members, [](const QJsonObject &member) {
                return member.value("email").toString().endsWith("@harbour.example");
            });
        }
        // Taken before the prompt opens, because the double keeps the requests of the earlier
        // cases.
        const QStringList sentBefore = invitedAddresses();
        const size_t invitesBefore = requestsTo("POST", "/service/v1/teams/", "/invites").size();

        Prompt *prompt = nullptr;
        // Here the team is really created through Next, so its id is known only from the service's
        // reply. Neither the signed-in user nor the one /me returns names a team, so an invitation
        // that reaches team-harbour must have used the id in the reply.
        if (c.team == Team::created) {
            // The user record, read again, names no team yet.
            service.allow("GET", "/service/v1/me").reply(200, userJson(1).constData());
            signInAs(userJson(1));
            service.expect("POST", "/service/v1/teams").reply(200, R"({"id":"team-harbour","name":"Harbour Crew"})");
            prompt = open();
            ASSERT_TRUE(prompt);
            toNameStep(prompt);
            type(prompt->teamNameTextField(), QStringLiteral("Harbour Crew"));
            click(prompt->nextButton());
            ASSERT_TRUE(until([&] { return shownSteps(prompt) == QStringList { "inviteMembersView" }; }));
            run(400ms);
        } else {
            // The invite step is reached without a create request here, so the team in the user's
            // record decides where the invitations go, or that there is nowhere to send them.
            if (c.team == Team::none)
                signInAs(userJson(1));
            else if (c.team == Team::harbour)
                signInAs(userJson(1, QStringLiteral("team-harbour")));
            else if (c.team == Team::down)
                signInAs(userJson(1, QStringLiteral("team-down")));
            else
                Session::instance().setCurrentUser(demoUser);
            prompt = open();
            ASSERT_TRUE(prompt);
            toInviteStep(prompt);
        }
        // The second column has no fields until the button is clicked, so the click and the short
        // wait have to come before the fill.
        if (!c.second.isEmpty()) {
            click(prompt->inviteMoreButton());
            run(50ms);
            ASSERT_NO_FATAL_FAILURE(fill(prompt, 1, c.second));
        }
        ASSERT_NO_FATAL_FAILURE(fill(prompt, 0, c.first));
        // Checks the starting point of both cases: with a team already in the record, the
        // invitation would find its team there and the case would prove nothing.
        if (c.team == Team::created || c.team == Team::none) {
            ASSERT_TRUE(UserStore::sharedInstance().currentUser());
            ASSERT_FALSE(UserStore::sharedInstance().currentUser()->team());
        }
        click(prompt->doneButton());
        if (c.sent.isEmpty()) {
            run(400ms);
        } else {
            // First the requests, then their outcome. The count includes repeated addresses, and
            // the outcome is either a message in the step or the confirmation.
            ASSERT_TRUE(until([&] { return invitedAddresses().size() == sentBefore.size() + c.sent.size(); }));
            ASSERT_TRUE(until([&] {
                return !shownMessage(prompt->inviteErrorLabel()).isEmpty()
                    || shownSteps(prompt) == QStringList { "confirmationView" };
            }));
            run(400ms);
        }
        // Takes away one entry for each earlier request. removeOne and not removeAll, because the
        // same address is invited in several cases: with kim sent twice before and once now, one
        // kim is left. Removal keeps the sorted order.
        QStringList sent = invitedAddresses();
        for (const QString &earlier : sentBefore)
            sent.removeOne(earlier);
        EXPECT_EQ(sent, c.sent);
        if (c.team == Team::created) {
            const std::vector<HttpRequest> invited = requestsTo("POST", "/service/v1/teams/", "/invites");
            ASSERT_EQ(invited.size(), invitesBefore + 1);
            EXPECT_EQ(invited.back().path, "/service/v1/teams/team-harbour/invites");
        }
        EXPECT_EQ(shownMessage(prompt->inviteErrorLabel()), c.message);
        if (c.footer.isEmpty()) {
            EXPECT_EQ(shownSteps(prompt), QStringList { "inviteMembersView" });
        } else {
            EXPECT_EQ(shownSteps(prompt), QStringList { "confirmationView" });
            EXPECT_EQ(prompt->confirmationFooterLabel()->text(), c.footer);
        }
        // A confirmation would otherwise stay up for its five seconds and reach into the next
        // case.
        Prompt::popover()->closeNow();
    }
}

TEST_F(CreateTeamPromptTest, AnEditInAnInviteeFieldTakesTheInviteMessageAway)
{
    Prompt *prompt = open();
    ASSERT_TRUE(prompt);
    toInviteStep(prompt);
    click(prompt->doneButton());
    run(400ms);
    ASSERT_EQ(shownMessage(prompt->inviteErrorLabel()), "You must enter at least one email!");
    // The third field, although nothing in the message points to it: an edit in a single field is
    // enough to take the line away.
    QLineEdit *field = prompt->inviteeField(0, 2);
    ASSERT_TRUE(field);
    click(field);
    type(field, QStringLiteral("k"));
    run(400ms);
    // isHidden holds only after the fade has ended and the label has been hidden, which the 400 ms
    // allow for.
    EXPECT_TRUE(prompt->inviteErrorLabel()->isHidden());
    // A text set by the program is no edit.
    click(prompt->doneButton());
    run(400ms);
    ASSERT_EQ(shownMessage(prompt->inviteErrorLabel()), "k isn't a valid email address!");
    // The field now holds a valid address, yet the message stays. It goes with an edit by the user
    // and not with the text becoming right.
    field->setText(QStringLiteral("kim@harbour.example"));
    run(400ms);
    EXPECT_EQ(shownMessage(prompt->inviteErrorLabel()), "k isn't a valid email address!");
}

TEST_F(CreateTeamPromptTest, TheConfirmationClosesFiveSecondsLaterAndTheOnboardingFollows)
{
    Prompt *prompt = open();
    ASSERT_TRUE(prompt);
    toInviteStep(prompt);
    // No address is asked for or sent on this way, and the confirmation shows the same footer as
    // after a full success.
    click(prompt->skipInviteButton());
    run(400ms);
    EXPECT_EQ(shownSteps(prompt), QStringList { "confirmationView" });
    EXPECT_EQ(prompt->confirmationFooterLabel()->text(), layoutFooter);
    // Brackets the five seconds from the click: 400 ms and 4512 ms make 4912, just before the
    // close, and 160 ms more make 5072, just after it.
    run(4500ms);
    EXPECT_TRUE(Prompt::popover()->isShown());
    EXPECT_FALSE(Prompt::popover()->isClosing());
    run(150ms);
    EXPECT_TRUE(Prompt::popover()->isClosing());
    // The onboarding waits for the close, as it does after Skip: not yet offered as the prompt
    // begins to close, and offered 304 ms later.
    EXPECT_EQ(opened, 0);
    run(300ms);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(Prompt::popover()->isShown());
}

TEST_F(CreateTeamPromptTest, SuggestionsFollowAPauseInTypingAndFillTheField)
{
    Prompt *prompt = inviteStepWithSuggestions();
    ASSERT_TRUE(prompt);
    QLineEdit *field = prompt->inviteeField(0, 0);
    ASSERT_TRUE(field && field->hasFocus());

    // Three quick keystrokes: no search until the pause after the last.
    for (const char *key : { "z", "e", "p" }) {
        type(field, QString::fromLatin1(key));
        // Each wait is 112 ms, so the third check comes 336 ms after the first key. That is longer
        // than the pause, and the list is still not there, so each key has to start the pause
        // anew.
        run(100ms);
        EXPECT_FALSE(prompt->suggestionsPopover()->isShown()) << key;
    }
    // Now 272 ms after the last key, which is past the pause.
    run(150ms);
    ASSERT_TRUE(suggestionsShown(prompt));
    EXPECT_EQ(prompt->activeTextField(), field);
    EXPECT_EQ(list(prompt)->query(), "zep");
    // Five of the eight matches, the named ones in order of their last mail. The three nameless
    // ones are more recent but have no place in the list.
    EXPECT_EQ(rowTexts(prompt).size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(rowTexts(prompt)[i].contains(QStringLiteral("Zephyr %1").arg(i)))
            << rowTexts(prompt)[i].toStdString();
    EXPECT_EQ(list(prompt)->tableView()->selectedRowIndexes(), std::set<int> { 0 });
    // Five rows of 42 make 210, and the two rows further down make 84. The height follows the
    // number of matches.
    EXPECT_EQ(prompt->suggestionsPopover()->frame().height(), 210);

    // Two matches: two rows' height.
    QLineEdit *second = prompt->inviteeField(0, 1);
    click(second);
    typeAndPause(second, QStringLiteral("quill"));
    ASSERT_TRUE(suggestionsShown(prompt));
    EXPECT_EQ(prompt->activeTextField(), second);
    EXPECT_EQ(rowTexts(prompt).size(), 2);
    EXPECT_EQ(prompt->suggestionsPopover()->frame().height(), 84);

    // A chosen contact replaces the whole text and starts no search.
    ASSERT_TRUE(list(prompt)->shouldSelectRow(1));
    EXPECT_EQ(second->text(), "quill.b@harbour.example");
    // Longer than the pause, so a search started by the replaced text would have brought the list
    // back.
    run(400ms);
    EXPECT_FALSE(suggestionsShown(prompt));

    // No match, or the text emptied, closes the list.
    typeAndPause(second, QStringLiteral("x"));
    EXPECT_FALSE(suggestionsShown(prompt));
    click(field);
    typeAndPause(field, QStringLiteral("h"));
    ASSERT_TRUE(suggestionsShown(prompt));
    EXPECT_EQ(list(prompt)->query(), "zeph");
    // Emptying the field is an edit like the others: the list stays until the pause has passed and
    // only then closes.
    pressKey(field, Key::a, { KeyModifier::command });
    pressKey(field, Key::extendedDelete);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(suggestionsShown(prompt)) << "until the pause";
    run(250ms);
    EXPECT_FALSE(suggestionsShown(prompt));
}

TEST_F(CreateTeamPromptTest, AnInviteeFieldsKeysAreTakenFromItOnlyAsTheyShouldBe)
{
    Prompt *prompt = inviteStepWithSuggestions();
    ASSERT_TRUE(prompt);
    QLineEdit *field = prompt->inviteeField(0, 1);
    ASSERT_TRUE(field);
    const struct {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool shown;
        // Whether the key is one of the field's commands at all. Letters and keys with Ctrl are
        // not, and go to the field as usual.
        bool command;
        // Whether doCommand keeps the key from the field. Arrows and Return are taken only while
        // the list shows, Tab and Shift+Tab in both states, Backspace and Escape in neither,
        // though these two act on the list as well.
        bool consumed;
    } cases[] = {
        { "Backspace, shown", Qt::Key_Backspace, {}, true, true, false },
        { "Backspace", Qt::Key_Backspace, {}, false, true, false },
        { "Escape, shown", Qt::Key_Escape, {}, true, true, false },
        { "Escape", Qt::Key_Escape, {}, false, true, false },
        { "Left, shown", Qt::Key_Left, {}, true, true, true },
        { "Left", Qt::Key_Left, {}, false, true, false },
        { "Right, shown", Qt::Key_Right, {}, true, true, true },
        { "Right", Qt::Key_Right, {}, false, true, false },
        { "Up, shown", Qt::Key_Up, {}, true, true, true },
        { "Up", Qt::Key_Up, {}, false, true, false },
        { "Down, shown", Qt::Key_Down, {}, true, true, true },
        { "Down", Qt::Key_Down, {}, false, true, false },
        { "Return, shown", Qt::Key_Return, {}, true, true, true },
        { "Return", Qt::Key_Return, {}, false, true, false },
        { "Enter, shown", Qt::Key_Enter, Qt::KeypadModifier, true, true, true },
        { "Tab, shown", Qt::Key_Tab, {}, true, true, true },
        { "Tab", Qt::Key_Tab, {}, false, true, true },
        { "Shift+Tab, shown", Qt::Key_Backtab, Qt::ShiftModifier, true, true, true },
        { "Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, false, true, true },
        { "a letter", Qt::Key_A, {}, true, false, false },
        { "Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, true, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty field, because an earlier one may have put a chosen
        // address into it or moved the focus away.
        field->clear();
        click(field);
        typeAndPause(field, QStringLiteral("zep"));
        ASSERT_TRUE(suggestionsShown(prompt));
        if (!c.shown) {
            // The list is closed but the text stays, so the two cases of a key differ only in
            // whether the list shows.
            prompt->suggestionsPopover()->closeNow();
            ASSERT_FALSE(prompt->suggestionsPopover()->isShown());
        }
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        const std::optional<InviteeFieldCommand> command = inviteeFieldCommandOf(event);
        EXPECT_EQ(command.has_value(), c.command);
        // Only a key that maps to a command has an answer from doCommand. For the others, consumed
        // in the table is not checked.
        if (command)
            EXPECT_EQ(prompt->doCommand(field, *command), c.consumed);
        prompt->suggestionsPopover()->closeNow();
        run(50ms);
    }
    // Escape came up twice, with and without the list, each time with text in the field, and
    // neither closed the prompt.
    EXPECT_TRUE(Prompt::popover()->isShown());
}

TEST_F(CreateTeamPromptTest, TheListsKeysMoveTheHighlightChooseAndStayInTheColumn)
{
    Prompt *prompt = inviteStepWithSuggestions();
    ASSERT_TRUE(prompt);
    // Declared before the bag, so the subscription ends before the list it writes to is destroyed.
    std::vector<std::pair<QString, bool>> announced;
    DisposeBag bag;
    bag.insert(StateStore::sharedInstance().subscribe([&announced](const StateStoreAction &action) {
        // The payload is null for actions of another kind, which are passed over.
        if (const auto *selected = action.payload<StateStoreAction::ContactEmailSelected>())
            announced.emplace_back(selected->email, selected->force);
    }));
    QLineEdit *top = prompt->inviteeField(0, 0);
    QLineEdit *middle = prompt->inviteeField(0, 1);
    QLineEdit *bottom = prompt->inviteeField(0, 2);
    ASSERT_TRUE(top && middle && bottom);
    typeAndPause(top, QStringLiteral("zeph"));
    ASSERT_TRUE(suggestionsShown(prompt));
    KitTableView *rows = list(prompt)->tableView();

    // Up and Down stay within the rows; each move announces its address.
    pressKey(top, Key::up);
    EXPECT_EQ(rows->selectedRow(), 0);
    for (int i = 0; i < 6; ++i)
        pressKey(top, Key::down);
    EXPECT_EQ(rows->selectedRow(), 4);
    pressKey(top, Key::up);
    EXPECT_EQ(rows->selectedRow(), 3);
    // One Up, six Down and one Up make 8, so a key that cannot move the highlight announces its
    // address as well.
    ASSERT_EQ(announced.size(), 8u);
    EXPECT_EQ(announced.front(), std::pair(QStringLiteral("zeph0@harbour.example"), false));
    EXPECT_EQ(announced.back(), std::pair(QStringLiteral("zeph3@harbour.example"), false));
    EXPECT_EQ(top->cursorPosition(), 4) << "the arrows never reach the field while the list shows";

    // Return takes the highlighted row and moves down.
    pressKey(top, Key::return_);
    // The highlighted row decides, not the first one, and the text typed so far is replaced as a
    // whole.
    EXPECT_EQ(top->text(), "zeph3@harbour.example");
    EXPECT_TRUE(middle->hasFocus());
    run(400ms);
    EXPECT_FALSE(suggestionsShown(prompt));

    // With no row highlighted, the first.
    typeAndPause(middle, QStringLiteral("quill"));
    ASSERT_TRUE(suggestionsShown(prompt));
    // Takes away the highlight the list begins with, to reach the case where Return has no row to
    // go by.
    list(prompt)->tableView()->deselectAll();
    pressKey(middle, Key::return_);
    EXPECT_EQ(middle->text(), "quill.a@harbour.example");
    EXPECT_TRUE(bottom->hasFocus());

    // Tab and Shift+Tab move within the column and never leave it.
    pressKey(bottom, Key::tab);
    EXPECT_TRUE(bottom->hasFocus());
    pressKey(bottom, Key::tab, { KeyModifier::shift });
    EXPECT_TRUE(middle->hasFocus());
    // Arriving by Shift+Tab selects the whole text, so typing then replaces it.
    EXPECT_EQ(middle->selectedText(), middle->text());
    pressKey(middle, Key::tab, { KeyModifier::shift });
    EXPECT_TRUE(top->hasFocus());
    pressKey(top, Key::tab, { KeyModifier::shift });
    EXPECT_TRUE(top->hasFocus());
    pressKey(top, Key::tab);
    EXPECT_TRUE(middle->hasFocus());

    // Without the list, Return is the field's own: nothing moves.
    run(400ms);
    ASSERT_FALSE(suggestionsShown(prompt));
    pressKey(middle, Key::return_);
    EXPECT_TRUE(middle->hasFocus());
    EXPECT_EQ(middle->text(), "quill.a@harbour.example");
    EXPECT_EQ(top->text(), "zeph3@harbour.example");
}

TEST_F(CreateTeamPromptTest, EscapeBackspaceAndTheSideArrowsWithTheListShowing)
{
    Prompt *prompt = inviteStepWithSuggestions();
    ASSERT_TRUE(prompt);
    QLineEdit *top = prompt->inviteeField(0, 0);
    QLineEdit *middle = prompt->inviteeField(0, 1);
    QLineEdit *bottom = prompt->inviteeField(0, 2);
    ASSERT_TRUE(top && middle && bottom);

    // Left and Right are held while the list shows, the field's after.
    typeAndPause(top, QStringLiteral("zep"));
    ASSERT_TRUE(suggestionsShown(prompt));
    // The cursor stays at 3, the end of "zep". Once the list has gone, the same key moves it to 2.
    pressKey(top, Key::left);
    EXPECT_EQ(top->cursorPosition(), 3);
    // Escape with text closes the list alone.
    pressKey(top, Key::escape);
    run(400ms);
    EXPECT_FALSE(suggestionsShown(prompt));
    EXPECT_TRUE(Prompt::popover()->isShown());
    EXPECT_FALSE(Prompt::popover()->isClosing());
    pressKey(top, Key::left);
    EXPECT_EQ(top->cursorPosition(), 2);

    // Backspace on the last character closes the list; the deletion stands.
    click(middle);
    typeAndPause(middle, QStringLiteral("z"));
    ASSERT_TRUE(suggestionsShown(prompt));
    // Acts on the one letter left. The list begins to close at once instead of after the pause,
    // and the key still reaches the field, which does the deleting.
    pressKey(middle, Key::delete_);
    EXPECT_TRUE(middle->text().isEmpty());
    EXPECT_TRUE(prompt->suggestionsPopover()->isClosing());

    // Escape in a field emptied while the list still shows closes the prompt
    // too, and offers no onboarding.
    run(400ms);
    click(bottom);
    typeAndPause(bottom, QStringLiteral("zep"));
    ASSERT_TRUE(suggestionsShown(prompt));
    // Deleting the selection this way is not the Backspace command, so the list waits for the
    // pause. That gives an empty field with the list still up, the state in which Escape is tried.
    pressKey(bottom, Key::a, { KeyModifier::command });
    pressKey(bottom, Key::extendedDelete);
    ASSERT_TRUE(bottom->text().isEmpty());
    ASSERT_TRUE(suggestionsShown(prompt));
    pressKey(bottom, Key::escape);
    EXPECT_TRUE(Prompt::popover()->isClosing());
    // Well past the 368 ms within which Skip has offered the onboarding, so a counter still at 0
    // means that it is not offered here at all.
    run(800ms);
    EXPECT_FALSE(Prompt::popover()->isShown());
    EXPECT_EQ(opened, 0);
}

} // namespace
} // namespace orvanta::test
