// The Team pane over the demo state: a member sees the service's team
// manager page, signed in by the session cookie; a teamless user creates a
// team in the form; the team store's events bring or refresh the page; the
// page's confirmations become native questions, asked only for Orvanta's
// own pages.
#include "PreferencesFixture.h"

#include "controls/Spinner.h"
#include "preferences/PreferencesTeamViewController.h"

#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "Base/Network/SessionToken.h"
#include "Base/Network/StagingMode.h"
#include "Observables/ImmediateErrorObservable.h"
#include "User/Account.h"

#include "support/ForwardingAPI.h"
#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/OpenedLinks.h"
#include "support/widgets/PageScript.h"
#include "support/widgets/Screenshot.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QTimer>
#include <QWebEngineView>

#include <atomic>
#include <map>
#include <mutex>

namespace orvanta::test {
namespace {

// The tests drive the pane through its widgets and judge it by the requests the service double
// recorded, by the error label, and by what a script reads in the loaded page. The order matters:
// the user, the team and the staging flag are settled first, then makePane() builds and shows the
// pane, since the pane picks form or page from the state it finds. Both paths are compared whole,
// so a load of "/account-web/links" is not counted as a load of the team page.
const QString teamsPath = QStringLiteral("/service/v1/teams");
const QString accountWebPath = QStringLiteral("/account-web/");

// The cookies of a request by name.
std::map<QString, QString> cookiesOf(const HttpRequest &request)
{
    std::map<QString, QString> cookies;
    // Splitting at the first '=' keeps later ones in the value: "a=b=c" gives "a" with "b=c". A
    // piece with no '=' or with nothing before it is skipped, so an empty header gives an empty
    // map, and a name sent twice keeps its last value.
    for (const QByteArray &pair : request.header("Cookie").split(';')) {
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0)
            cookies[QString::fromUtf8(pair.left(equals).trimmed())] = QString::fromUtf8(pair.mid(equals + 1).trimmed());
    }
    return cookies;
}

// Closes every application-modal dialog that comes while it lives, noting
// its text: a question that must not be asked is seen, and the test goes on.
class UnexpectedModals {
public:
    UnexpectedModals()
    {
        // A modal dialog runs its own event loop, in which this timer still fires, so the dialog
        // can be closed from here while the code that opened it is waiting. A message box is noted
        // by its informative text, which is where the pane puts the question; other dialogs by
        // their window title.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                seen << (box ? box->informativeText() : modal->windowTitle());
                modal->close();
            }
        });
        m_timer.start(20);
    }
    QStringList seen;

private:
    // Declared after the list, so it is destroyed first and no tick can write to a list that is
    // gone.
    QTimer m_timer;
};

class PreferencesTeamTest : public PreferencesTest {
protected:
    void TearDown() override
    {
        // The flag is global to the program, and a failed ASSERT leaves a test before its own
        // reset, so it is put back here for the tests that follow.
        IsStagingMode = false;
        // The window goes before the pane whose view lies in its layout, and the pane before the
        // store it was given by reference.
        window.reset();
        pane.reset();
        ownTeams.reset();
        PreferencesTest::TearDown();
    }

    // Without a store the pane gets the fixture's own. A second call in one test replaces the pane
    // and its window, the old window going first. The appearance calls are made by hand around
    // showing the window, because no container does it here.
    void makePane(TeamStore *teams = nullptr)
    {
        window.reset();
        pane = std::make_unique<PreferencesTeamViewController>(
            stores->userStore(), teams ? *teams : stores->teamStore());
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        pane->viewWillAppear();
        layout->addWidget(pane->view());
        window->resize(820, 600);
        showActive(window.get());
        pane->viewDidAppear();
        run(50ms);
    }

    // The demo state as a user in no team has it, the user read again.
    void leaveTeam()
    {
        {
            // The lock covers the edit alone; the block ends before the refresh, so the state's
            // mutex is not held while the test waits for the answer.
            std::lock_guard lock(state->mutex);
            localservice::UserRecords *user = state->userByEmail(QStringLiteral("demo@orvanta.invalid"));
            QJsonArray accounts = user->user.value("accounts").toArray();
            // Qt's JSON values are copies, so each changed account is put back into the array, and
            // the array back into the user, or the edit would be lost.
            for (qsizetype i = 0; i < accounts.size(); ++i) {
                QJsonObject account = accounts.at(i).toObject();
                account.remove("team");
                accounts.replace(i, account);
            }
            user->user["accounts"] = accounts;
            state->teams.clear();
        }
        Outcome<std::shared_ptr<User>> user;
        user.subscribe(UserStore::sharedInstance().refresh());
        ASSERT_TRUE(user.waitForEnd());
        ASSERT_FALSE(UserStore::sharedInstance().currentUser()->team());
        // The team store keeps a current team of its own, apart from the user's, so it is emptied
        // too.
        TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
    }

    std::vector<HttpRequest> pageLoads() const
    {
        std::vector<HttpRequest> loads;
        for (const HttpRequest &request : service.requests()) {
            // The path holds no query; the query is read from the request by itself.
            if (request.method == "GET" && request.path == accountWebPath)
                loads.push_back(request);
        }
        return loads;
    }
    std::vector<QJsonObject> creations() const
    {
        std::vector<QJsonObject> sent;
        for (const HttpRequest &request : service.requests()) {
            // Every creation that reached the service counts, refused and dropped ones too, so a
            // size that grows by one also shows that nothing was sent twice. A body that is no
            // JSON object is listed as an empty one.
            if (request.method == "POST" && request.path == teamsPath)
                sent.push_back(request.json.toObject());
        }
        return sent;
    }
    bool until(const std::function<bool()> &condition)
    {
        // Events run before each look at the condition, so it is first tested after a turn of the
        // loop. It may be called many times and must bear repeating.
        return waitFor([&] {
            run(16ms);
            return condition();
        });
    }
    // isHidden() is true for a widget hidden itself, while isVisible() also needs its parents
    // shown; so this holds only when the form was put away and the page is really on screen.
    bool pageShown() const { return pane->scrollView()->isHidden() && pane->webViewContainerView()->isVisible(); }
    // What the page's script sees, once the page has loaded.
    QVariant page(const QString &script)
    {
        // The application world shares the document with the page but not its script variables, so
        // these scripts read elements and data attributes. The result comes asynchronously, and
        // the callback keeps events running until it does.
        return pageValue(pane->webView()->page(), script, QWebEngineScript::ApplicationWorld, [this] { run(16ms); });
    }
    bool teamPageReady()
    {
        return until([&] {
            // The team page is loaded with a query, so an address without one is not yet that page
            // and no script is run in it.
            return pane->webView()->url().hasQuery()
                && page(QStringLiteral("!!document.getElementById('members')")).toBool();
        });
    }
    // Chooses the account anew at each call, the first one by default, so a selection made earlier
    // does not last through it.
    void create(const QString &name, int account = 0)
    {
        pane->teamNameTextField()->setText(name);
        pane->teamAdminEmailPopUpButton()->setCurrentIndex(account);
        click(pane->createTeamButton());
    }
    QString shownError() const { return pane->errorLabel()->text(); }

    // Members are destroyed in reverse, so this order gives the same sequence as TearDown():
    // window, pane, store.
    std::unique_ptr<TeamStore> ownTeams;
    std::unique_ptr<PreferencesTeamViewController> pane;
    std::unique_ptr<QWidget> window;
};

TEST_F(PreferencesTeamTest, AMemberSeesTheTeamPageSignedInByTheCookieOfTheModesHost)
{
    const struct {
        const char *name;
        bool staging;
        const char *cookie;
    } cases[] = {
        { "production", false, "authToken" },
        { "staging", true, "stagingAuthToken" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        IsStagingMode = row.staging;
        // Loads add up over the rows, so each row waits for one more than it found: 0 to 1, then 1
        // to 2.
        const size_t before = pageLoads().size();
        makePane();
        ASSERT_TRUE(until([&] { return pageLoads().size() == before + 1; }));
        const HttpRequest load = pageLoads().back();
        EXPECT_EQ(load.queryItem(QStringLiteral("inAppTeamManager")), QStringLiteral("true"));
        const std::map<QString, QString> cookies = cookiesOf(load);
        // Asserted first because at() throws for a name that is missing; the whole header is
        // printed to show what came instead.
        ASSERT_TRUE(cookies.count(QString::fromLatin1(row.cookie))) << load.header("Cookie").toStdString();
        EXPECT_EQ(cookies.at(QString::fromLatin1(row.cookie)), SessionToken::read().value_or(QString()));
        run(400ms);
        EXPECT_TRUE(pageShown());
        IsStagingMode = false;
    }
    // The page names the team and its members.
    ASSERT_TRUE(teamPageReady());
    // This reads the page left by the last row, the staging one.
    EXPECT_EQ(page(QStringLiteral("document.getElementById('team').textContent")).toString(),
        QStringLiteral("Porthaven Studio"));
    EXPECT_EQ(page(QStringLiteral("document.querySelectorAll('button.remove').length")).toInt(), 3);
    EXPECT_TRUE(creations().empty());
}

TEST_F(PreferencesTeamTest, ATeamlessUserSeesTheFormAndNothingLoadsUntilATeamIsMade)
{
    leaveTeam();
    makePane();
    // Time for a wrong load to turn up, since the checks below are of things that must not happen.
    run(400ms);
    EXPECT_TRUE(pane->scrollView()->isVisible());
    EXPECT_TRUE(pane->webViewContainerView()->isHidden());
    EXPECT_TRUE(pageLoads().empty());
    // One item per account, aliases left out, in the accounts' order.
    QStringList listed;
    for (int i = 0; i < pane->teamAdminEmailPopUpButton()->count(); ++i)
        listed << pane->teamAdminEmailPopUpButton()->itemText(i);
    EXPECT_EQ(listed, QStringList({ "dana.demo@gmail.invalid", "dana@mail.orvanta.invalid" }));

    pane->teamNameTextField()->setText(QStringLiteral("Harbour Lights"));
    // The second item, the account whose id "imap" is expected in the creation below.
    pane->teamAdminEmailPopUpButton()->setCurrentIndex(1);
    run(100ms);
    saveScreenshot(window.get(), QStringLiteral("preferences-team-form"));

    // A creation brings the page without any event of the team store.
    click(pane->createTeamButton());
    // Looked at before any wait, as the answer would stop the spinner again.
    ASSERT_TRUE(pane->progressIndicator()->isAnimating());
    ASSERT_TRUE(until([&] { return !pageLoads().empty(); }));
    EXPECT_FALSE(pane->progressIndicator()->isAnimating());
    EXPECT_TRUE(shownError().isEmpty());
    ASSERT_EQ(creations().size(), 1u);
    EXPECT_EQ(creations().front().value("name").toString(), QStringLiteral("Harbour Lights"));
    // The menu shows addresses, but the account's id is what is sent.
    EXPECT_EQ(creations().front().value("account").toString(), QStringLiteral("imap"));
    run(400ms);
    EXPECT_TRUE(pageShown());
    ASSERT_TRUE(teamPageReady());
    EXPECT_EQ(page(QStringLiteral("document.getElementById('team').textContent")).toString(),
        QStringLiteral("Harbour Lights"));
}

TEST_F(PreferencesTeamTest, TheCreationSendsTheNameAsTypedAndShowsEveryFailurePlainly)
{
    leaveTeam();
    makePane();
    // The service's own refusal of a name of spaces, which goes as typed.
    std::optional<ExpectLog> refused;
    // Held in an optional so that it can end before the table, where each row sets an expectation
    // of its own. Until the handler below is installed, the double's own team creation answers.
    refused.emplace(QStringLiteral("orvanta.system"), QStringLiteral("v1/teams"));
    create(QStringLiteral("   "));
    EXPECT_TRUE(pane->progressIndicator()->isAnimating());
    ASSERT_TRUE(until([&] { return !shownError().isEmpty(); }));
    EXPECT_EQ(shownError(), QStringLiteral("Give the team a name."));
    ASSERT_EQ(creations().size(), 1u);
    EXPECT_EQ(creations().back().value("name").toString(), QStringLiteral("   "));
    EXPECT_FALSE(pane->progressIndicator()->isAnimating());
    refused.reset();

    std::mutex mutex;
    HttpReply next = HttpReply::empty(500);
    // The handler reads the reply under a mutex, as the rows change it while the service may be
    // answering. Both are captured by reference and live to the end of the test.
    service.allow("POST", teamsPath).handle([&](const HttpRequest &) {
        std::lock_guard lock(mutex);
        return next;
    });
    // Ten thousand characters, compared whole below both in the request and in the field, so a
    // name cut short on the way would show.
    const QString long_(10'000, QLatin1Char('n'));
    // The account index moves between the rows to show that the chosen one is sent. The third row
    // answers with status 200, yet counts as a failure because its body is a page and not a team.
    const struct {
        const char *name;
        QString teamName;
        int account;
        HttpReply reply;
        QString error;
    } cases[] = {
        { "errors with markup, word for word", QStringLiteral("Lights"), 0,
            HttpReply::json(400, QJsonObject { { "errors", QJsonObject { { "name", "<b>Taken</b> &amp; gone" } } } }),
            QStringLiteral("<b>Taken</b> &amp; gone") },
        { "server failure", QStringLiteral("Lights"), 1, HttpReply::json(500, QJsonObject {}),
            QStringLiteral("Server error, please try again.") },
        { "a page instead of the team", QString::fromUtf8("فريق الميناء"), 1,
            HttpReply::raw(200, "<html><body>busy</body></html>", "text/html"),
            QStringLiteral("Server error, please try again.") },
        { "the connection dropped", long_, 0, HttpReply::drop(), QStringLiteral("Server error, please try again.") },
    };
    // In the order of the menu's items, so a row's index finds the id expected in the request.
    const QString accountIds[] = { QStringLiteral("google"), QStringLiteral("imap") };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        {
            std::lock_guard lock(mutex);
            next = row.reply;
        }
        // Three rows expect the same sentence; with the old text left in place the wait below
        // would end at once on the error of the row before.
        pane->errorLabel()->clear();
        const size_t before = creations().size();
        ExpectLog failed(QStringLiteral("orvanta.system"), QStringLiteral("v1/teams"), false);
        create(row.teamName, row.account);
        EXPECT_TRUE(pane->progressIndicator()->isAnimating());
        ASSERT_TRUE(until([&] { return !shownError().isEmpty(); }));
        EXPECT_EQ(shownError(), row.error);
        // text() returns the markup unchanged in either format, so the comparison above cannot
        // tell whether it is shown word for word; the format decides that.
        EXPECT_EQ(pane->errorLabel()->textFormat(), Qt::PlainText);
        EXPECT_FALSE(pane->progressIndicator()->isAnimating());
        ASSERT_EQ(creations().size(), before + 1);
        EXPECT_EQ(creations().back().value("name").toString(), row.teamName);
        EXPECT_EQ(creations().back().value("account").toString(), accountIds[row.account]);
        // The form stays as it was.
        EXPECT_EQ(pane->teamNameTextField()->text(), row.teamName);
        EXPECT_EQ(pane->teamAdminEmailPopUpButton()->currentIndex(), row.account);
        run(400ms);
        EXPECT_FALSE(pageShown());
    }
    // Holds for the whole test: none of the five failed creations loaded the page.
    EXPECT_TRUE(pageLoads().empty());
}

TEST_F(PreferencesTeamTest, NothingIsSentWithoutANameAnAccountOrAUser)
{
    leaveTeam();
    makePane();
    // An empty name is told, the spinner never starts.
    create(QString());
    // The message is there as soon as the click returns; no request is waited for.
    EXPECT_EQ(shownError(), QStringLiteral("Please enter a Team name."));
    EXPECT_FALSE(pane->progressIndicator()->isAnimating());

    // An index that names no account sends nothing.
    pane->teamNameTextField()->setText(QStringLiteral("Lights"));
    // An index of -1 clears the selection. The name is filled in and the button clicked directly,
    // because create() would choose the first account again.
    pane->teamAdminEmailPopUpButton()->setCurrentIndex(-1);
    click(pane->createTeamButton());
    EXPECT_FALSE(pane->progressIndicator()->isAnimating());

    // Signed out, a press changes nothing, the error before included.
    create(QString());
    Session::instance().setCurrentUser(nullptr);
    // Name and account are both valid here, so the missing user is the one thing left to stop the
    // press. The message seen afterwards is that of the empty name before it.
    create(QStringLiteral("Lights"));
    EXPECT_EQ(shownError(), QStringLiteral("Please enter a Team name."));
    EXPECT_FALSE(pane->progressIndicator()->isAnimating());
    run(300ms);
    // One check for all the presses above, after time enough for a request to arrive.
    EXPECT_TRUE(creations().empty());
}

TEST_F(PreferencesTeamTest, WithoutAccountsThereIsNothingToChooseAndNothingIsSent)
{
    leaveTeam();
    {
        std::lock_guard lock(state->mutex);
        // leaveTeam() has already read the user with its accounts, so the user is read a second
        // time after they are emptied.
        state->userByEmail(QStringLiteral("demo@orvanta.invalid"))->user["accounts"] = QJsonArray();
    }
    Outcome<std::shared_ptr<User>> user;
    user.subscribe(UserStore::sharedInstance().refresh());
    ASSERT_TRUE(user.waitForEnd());
    makePane();
    EXPECT_EQ(pane->teamAdminEmailPopUpButton()->count(), 0);
    // The menu is empty, so choosing index 0 leaves its current index at -1.
    create(QStringLiteral("Lights"));
    run(300ms);
    EXPECT_TRUE(creations().empty());
    EXPECT_FALSE(pane->progressIndicator()->isAnimating());
}

// A service client whose team creation fails with no service answer.
class CreationFailsPlainly : public ForwardingAPI {
public:
    using ForwardingAPI::ForwardingAPI;
    Observable<std::optional<QJsonValue>> request(HTTPMethod method, const QString &url,
        const std::optional<QJsonObject> &parameters, const Scheduler &queue) const override
    {
        // The url is relative to the service, without the "/service/" that teamsPath carries.
        // Creation alone fails, before any request is sent; everything else is forwarded, so the
        // pane otherwise works as usual.
        if (method == HTTPMethod::post && url == QLatin1String("v1/teams"))
            return ImmediateErrorObservable<std::optional<QJsonValue>>(
                Error(ErrorCategory::Permanent, QStringLiteral("the body could not be made")))
                .observeOn(Scheduler::serial(Queue::Sync));
        return ForwardingAPI::request(method, url, parameters, queue);
    }
};

TEST_F(PreferencesTeamTest, AFailureThatIsNoServiceErrorShowsTheFixedSentence)
{
    leaveTeam();
    TeamStore::Dependencies dependencies = TeamStore::Dependencies::standard();
    // Only the client is replaced; the store's other dependencies stay the standard ones.
    dependencies.api = std::make_shared<CreationFailsPlainly>();
    // Kept in the fixture because the pane uses it for as long as it lives.
    ownTeams = std::make_unique<TeamStore>(dependencies);
    makePane(ownTeams.get());
    create(QStringLiteral("Lights"));
    ASSERT_TRUE(until([&] { return !shownError().isEmpty(); }));
    // A different sentence from the one for a server failure: this error never came from the
    // service, so there is no answer to quote.
    EXPECT_EQ(shownError(), QStringLiteral("Error creating Team. Please try again!"));
    EXPECT_FALSE(pane->progressIndicator()->isAnimating());
}

TEST_F(PreferencesTeamTest, OnlyTheLastOfTwoPressesChangesThePane)
{
    leaveTeam();
    makePane();
    // The first request is refused and the second succeeds; both answers
    // come together, after the second press.
    std::atomic<int> calls { 0 };
    // Both answers are held until release(). The counter gives the first request to arrive the
    // refusal and the second the team; it is atomic because the handler need not run on the test's
    // thread.
    ServiceExpectation creation = service.expect("POST", teamsPath).times(2).held().handle([&](const HttpRequest &) {
        if (calls++ == 0)
            return HttpReply::json(400, QJsonObject { { "errors", QJsonObject { { "name", "first refused" } } } });
        return HttpReply::json(200, QJsonObject { { "id", "team-new" }, { "name", "Lights" } });
    });
    create(QStringLiteral("Lights"));
    // The first creation must have arrived before the second press, or the counter could give the
    // refusal to the wrong one.
    ASSERT_TRUE(until([&] { return creations().size() == 1; }));
    create(QStringLiteral("Lights"));
    ASSERT_TRUE(until([&] { return creations().size() == 2; }));
    creation.release();
    ASSERT_TRUE(until([&] { return !pageLoads().empty(); }));
    // Leaves time for the first press's refusal to appear in the label, or to disturb the page, if
    // it were still listened to.
    run(500ms);
    EXPECT_TRUE(shownError().isEmpty());
    EXPECT_FALSE(pane->progressIndicator()->isAnimating());
    EXPECT_TRUE(pageShown());
}

TEST_F(PreferencesTeamTest, NewAlwaysLoadsThePageAndReplacesTheForm)
{
    leaveTeam();
    makePane();
    // The first round replaces the form, the second loads again with the page already showing. The
    // event alone does it: nothing was created, and leaveTeam() removed the teams from the state.
    for (size_t loads = 1; loads <= 2; ++loads) {
        TeamStore::sharedInstance().emit(TeamStoreAction::new_(QStringLiteral("team-porthaven")));
        ASSERT_TRUE(until([&] { return pageLoads().size() == loads; }));
        run(400ms);
        EXPECT_TRUE(pageShown());
    }
    // The form does not come back, whatever follows.
    pane->viewWillAppear();
    // The pane is shown a second time, as when its category is chosen again; the user still has no
    // team, so the form would return if the choice were made afresh.
    pane->viewDidAppear();
    run(400ms);
    EXPECT_TRUE(pageShown());
}

TEST_F(PreferencesTeamTest, UpdatedReloadsOnlyWhileAnotherCategoryShowsAndComingBackClearsAnError)
{
    makeContainer();
    appear(900);
    choose(PreferenceCategory::Team);
    run(100ms);
    auto *team = container->teamViewController();
    ASSERT_TRUE(team && team->view()->isVisible());
    // From here the loads are counted in total: 1 after opening, still 1 after an update on
    // screen, 2 after one behind General, 3 after one with the preferences away.
    ASSERT_TRUE(until([&] { return pageLoads().size() == 1; }));

    // On screen the page being used is left alone.
    TeamStore::sharedInstance().emit(TeamStoreAction::updated(QStringLiteral("team-porthaven")));
    // Nothing is to be waited for when no load should come, so a fixed time passes before the
    // count is read.
    run(500ms);
    EXPECT_EQ(pageLoads().size(), 1u);

    // Behind another category it is brought up to date.
    choose(PreferenceCategory::General);
    run(100ms);
    // The case means nothing unless the pane is really off screen when the event comes.
    ASSERT_FALSE(team->view()->isVisible());
    TeamStore::sharedInstance().emit(TeamStoreAction::updated(QStringLiteral("team-porthaven")));
    ASSERT_TRUE(until([&] { return pageLoads().size() == 2; }));

    // And with the whole preferences away.
    choose(PreferenceCategory::Team);
    run(100ms);
    // Team is the chosen category here, so it is the absence of the preferences, not of the
    // category, that lets the page reload.
    disappear();
    host->hide();
    TeamStore::sharedInstance().emit(TeamStoreAction::updated(QStringLiteral("team-porthaven")));
    ASSERT_TRUE(until([&] { return pageLoads().size() == 3; }));

    // An error shown earlier is gone when the pane comes back.
    host->show();
    // Called directly because the page stands where the form's button was. The name field was
    // never filled, so the empty name's message is set even though the form is hidden.
    team->createTeam();
    ASSERT_EQ(team->errorLabel()->text(), QStringLiteral("Please enter a Team name."));
    appear(900);
    // Going away and back makes the pane appear anew, which is what clears the message.
    choose(PreferenceCategory::General);
    choose(PreferenceCategory::Team);
    run(100ms);
    EXPECT_TRUE(team->errorLabel()->text().isEmpty());
}

TEST_F(PreferencesTeamTest, ThePagesQuestionsAreAskedAsOrvantaAndAnsweredByTheButton)
{
    makePane();
    ASSERT_TRUE(teamPageReady());
    const struct {
        const char *button;
        const char *answer;
    } cases[] = { { "Ok", "true" }, { "Cancel", "false" } };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.button);
        QString title;
        QString asked;
        // The answer must be arranged before the click: the page's confirm() does not return until
        // the box is closed.
        answerNextMessageBox(QString::fromLatin1(row.button), [&](QMessageBox *box) {
            title = box->text();
            asked = box->informativeText();
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
        });
        // Run without waiting for a result, since the click ends only once the question is
        // answered. Index 1 is the second of the three remove buttons, the member named in the
        // question below.
        pane->webView()->page()->runJavaScript(QStringLiteral("document.querySelectorAll('button.remove')[1].click()"));
        // The page writes down what confirm() returned, so this shows that the button's answer
        // reached the script; "|| ''" makes a missing value an empty string.
        ASSERT_TRUE(until([&] {
            return page(QStringLiteral("document.getElementById('answer').dataset.confirmed || ''")).toString()
                == QLatin1String(row.answer);
        }));
        EXPECT_EQ(title, QStringLiteral("Orvanta"));
        EXPECT_EQ(asked, QStringLiteral("Remove iris.marlow@orvanta-demo.invalid from Porthaven Studio?"));
        // Cleared so that the answer a row reads was written in that row.
        page(QStringLiteral("delete document.getElementById('answer').dataset.confirmed"));
    }
}

TEST_F(PreferencesTeamTest, OtherSitesNeitherLoadInThePaneNorAskQuestions)
{
    // Another host: the same double reached by another name.
    const QString elsewhere = QStringLiteral("http://localhost:%1").arg(service.port());
    // The frame's origin may not touch this document, so it posts its answer as a message and the
    // listener puts it in a data attribute, where page() can read it.
    service.allow("GET", "/account-web/links")
        .reply(HttpReply::raw(200,
            QStringLiteral(
                "<html><body><a id=\"out\" href=\"%1/elsewhere/page\">out</a>"
                "<iframe id=\"frame\" src=\"%1/elsewhere/frame\"></iframe><script>"
                "window.addEventListener('message', function (e) { document.body.dataset.frameAnswer = e.data; });"
                "</script></body></html>")
                .arg(elsewhere)
                .toUtf8(),
            "text/html"));
    // A refused confirmation returns false to the script, posted as the text "false"; that differs
    // from the empty string read while no answer has come.
    service.allow("GET", "/elsewhere/frame")
        .reply(HttpReply::raw(200,
            "<html><body><script>parent.postMessage(String(confirm('Trust this site?')), '*');</script></body></html>",
            "text/html"));
    // Answered if asked for, so a navigation that got through would succeed and be seen in the
    // address and in the requests.
    service.allow("GET", "/elsewhere/page").reply(HttpReply::raw(200, "<html><body>away</body></html>", "text/html"));
    // These three are in place before the page is loaded, as the frame asks its question during
    // the load.
    OpenedLinks links({ QStringLiteral("http"), QStringLiteral("https") });
    UnexpectedModals modals;
    LogCapture log;

    makePane();
    ASSERT_TRUE(teamPageReady());
    // The team page's own host, so this page may load in the pane; only its frame and its link
    // lead elsewhere.
    const QUrl own = service.url(QStringLiteral("/account-web/links"));
    pane->webView()->load(own);
    ASSERT_TRUE(
        until([&] { return page(QStringLiteral("document.body.dataset.frameAnswer || ''")).toString() == u"false"; }));
    EXPECT_TRUE(log.contains(QStringLiteral("a confirmation of localhost was refused")));

    page(QStringLiteral("document.getElementById('out').click()"));
    // The link is handed to the desktop instead of being followed in the pane.
    ASSERT_TRUE(until([&] { return !links.opened.empty(); }));
    EXPECT_EQ(links.opened.front(), QUrl(elsewhere + QStringLiteral("/elsewhere/page")));
    // Time for a navigation to begin if one were coming, before the pane's address is compared.
    run(300ms);
    EXPECT_EQ(pane->webView()->url(), own);
    EXPECT_TRUE(modals.seen.isEmpty()) << modals.seen.join(" | ").toStdString();
    // The address could stay the same while the page was still fetched, so the recorded requests
    // are searched as well.
    for (const HttpRequest &request : service.requests())
        EXPECT_NE(request.path, QStringLiteral("/elsewhere/page"));
}

} // namespace
} // namespace orvanta::test
