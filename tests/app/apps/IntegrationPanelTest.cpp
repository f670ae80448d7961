// The integration panel offscreen over the real stores, the virtual clock
// and the service double serving the demo state (whose records page is the
// local service's), the demo user signed in: its faces by the integration's
// status, the page it asks for and the cookie it sends, and the connect road.
#include "apps/IntegrationViewController.h"
#include "apps/WebPanelPage.h"
#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "state/StateStore.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Network/SessionToken.h"
#include "Base/Network/StagingMode.h"
#include "Integrations/IntegrationStore.h"
#include "Observables/DisposeBag.h"
#include "Team/TeamStore.h"
#include "User/Session/UserStore.h"
#include "localservice/LocalServiceState.h"

#include "support/DemoService.h"
#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/QtPrinters.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/PageScript.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QWebEngineView>

#include <chrono>
#include <memory>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// Requests are told apart by this prefix, so calls to the service for teams, integrations or
// sign-in never enter the page counts. Paths are compared still percent-encoded.
const QString recordsPrefix = QStringLiteral("/apps-web/v1/salesforce/");

Contact contactOf(const QString &email)
{
    Contact contact;
    contact.email = email;
    return contact;
}

// A list of one entry with the status put in at %1. The team is the same one connectOnService()
// writes under, so the list and the service's record speak of one integration.
QString integrationsBody(const QString &status)
{
    return QStringLiteral(R"([{"type": "salesforce", "status": "%1", "team": "team-porthaven"}])").arg(status);
}

// Each test gets its own service, stores and host window. A usual round is setIntegrations(),
// makePanel(), configure() and then cleanup(). The list has to be in the store before the panel is
// built, because the tests look at the face a panel takes from a list already there.
class IntegrationPanelTest : public ::testing::Test {
protected:
    // The order matters: the demo state must be served before anything signs in, and the stores
    // are made before the sign-in that fills them. The panel itself is left to each test.
    void SetUp() override
    {
        state = serveDemoState(service);
        ASSERT_TRUE(state);
        configuration = TestCoreConfiguration::configure();
        stores.make();
        ASSERT_TRUE(signInDemoUser());
        // The current team arrives after the sign-in through the Sync queue, so the queue is
        // drained at each poll; waiting without draining could run out with the team still queued.
        ASSERT_TRUE(waitFor([this] {
            drain(Queue::Sync);
            return stores->teamStore().currentTeam().has_value();
        }));
        // Stands in for the shell: the address to open travels as a team store action, and the
        // connect tests read what was collected here. The bag keeps the subscription alive for the
        // whole test.
        bag.insert(stores->teamStore().subscribe([this](const TeamStoreAction &action) {
            if (action.kind() == TeamStoreAction::Case::salesforceAuthentication)
                addresses.push_back(action.url());
        }));
        // The host is really shown because isVisible() is true only when every ancestor is visible
        // too; in a hidden host all the visibility checks would read false. The top widget ends at
        // y = 100 and is what the panel is constrained with.
        host.resize(320, 640);
        top = new QWidget(&host);
        top->setGeometry(0, 60, 320, 40);
        showActive(&host);
    }
    // The panel goes first, while the stores it was given still exist. Deferred deletes are then
    // flushed by hand, so widgets released with deleteLater() do not linger into the sign-out.
    // Analytics is awaited on both sides of the clear, since signing out may itself cause work.
    void TearDown() override
    {
        // Tests that reset their own panel, and a setup that stopped early, arrive here with none.
        if (panel)
            panel->cleanup();
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(waitForAnalyticsIdle());
        UserStore::sharedInstance().clear();
        EXPECT_TRUE(waitForAnalyticsIdle());
    }

    // The store's list as the service gives it; none at all: the store reset.
    void setIntegrations(const std::optional<QString> &body)
    {
        if (!body) {
            stores->integrationStore().reset();
            return;
        }
        // A fatal assertion in here leaves only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        service.allow("GET", "/service/v1/integrations").reply(200, body->toUtf8());
        Outcome<Integrations> fetched;
        fetched.subscribe(stores->integrationStore().getIntegrations(true));
        ASSERT_TRUE(fetched.waitForEnd());
        // The fetch ending does not mean its followers have run: queued work is drained and events
        // are processed before a panel is built on the list.
        ASSERT_TRUE(drain(Queue::Sync));
        run(20ms);
    }
    // The service's own record says connected, so its page answers.
    void connectOnService()
    {
        // The state is shared with the service that answers requests, so it is changed under its
        // mutex. This record decides what the records page answers; the list from
        // setIntegrations() decides which face the panel shows.
        std::lock_guard lock(state->mutex);
        state->integrations[QStringLiteral("team-porthaven")][QStringLiteral("salesforce")]
            = QJsonObject { { "type", "salesforce" }, { "status", "ok" }, { "team", "team-porthaven" } };
    }
    void makePanel()
    {
        panel = std::make_unique<IntegrationViewController>(
            IntegrationType::salesforce, stores->integrationStore(), stores->teamStore(), stores->stateStore());
        panel->constrainWithContainerView(&host, top);
        run(20ms);
    }
    // Returns copies of everything asked since the test began. The count only grows, so tests that
    // load more than once compare it with a number taken beforehand.
    std::vector<HttpRequest> recordRequests() const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.path.startsWith(recordsPrefix))
                found.push_back(request);
        }
        return found;
    }
    // The script's result comes back through the event loop, hence the run at each poll. While a
    // page is still loading it may have no body, and the empty string then simply counts as not
    // yet.
    bool pageShows(const QString &text)
    {
        return waitFor([&] {
            run(16ms);
            return pageValue(panel->webView()->page(), QStringLiteral("document.body ? document.body.innerText : ''"))
                .toString()
                .contains(text);
        });
    }
    // Moves virtual time in whole 16 ms steps, handling events before each step, so spans round
    // up: 20 ms becomes two steps (32 ms) and 250 ms becomes sixteen (256 ms). The last pass
    // handles what the final step made due.
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }

    // Declared first, so the virtual clock is in place before the service and the stores below are
    // constructed.
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC));
    ServiceDouble service;
    std::shared_ptr<localservice::LocalServiceState> state;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScreenStores stores;
    QWidget host;
    // Owned by the host as its Qt parent, never deleted here.
    QWidget *top = nullptr;
    std::unique_ptr<IntegrationViewController> panel;
    DisposeBag bag;
    std::vector<QUrl> addresses;
};

struct FaceCase {
    const char *name;
    std::optional<QString> integrations; // the service's list; none: no list
    // True when the web page is expected for a contact. It also holds with no entry or no list at
    // all: only a first entry with a status other than ok brings up the connect face.
    bool connected;
};

// Each row takes a fresh panel through its whole life: a contact, no contact, then cleanup.
TEST_F(IntegrationPanelTest, TheFaceFollowsTheStatusOfTheFirstSalesforceIntegration)
{
    const std::vector<FaceCase> cases {
        { "ok", integrationsBody("ok"), true },
        { "invalid", integrationsBody("invalid"), false },
        { "ready", integrationsBody("ready"), false },
        { "disabled", integrationsBody("disabled"), false },
        { "absent", QStringLiteral("[]"), true },
        { "noList", std::nullopt, true },
        // Two entries: the first decides.
        { "firstOfTwoReady",
            QStringLiteral(R"([{"type": "salesforce", "status": "ready"}, {"type": "salesforce", "status": "ok"}])"),
            false },
        { "firstOfTwoOk",
            QStringLiteral(R"([{"type": "salesforce", "status": "ok"}, {"type": "salesforce", "status": "invalid"}])"),
            true },
    };
    // Done once for all rows, so the service would answer the page even in the unconnected ones;
    // that no request comes there is the panel's own decision.
    connectOnService();
    for (const FaceCase &row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(setIntegrations(row.integrations));
        makePanel();
        // Earlier rows have left their requests in the service, so this row counts from here.
        const size_t before = recordRequests().size();

        panel->configure(contactOf(QStringLiteral("kira.novak@tailspin.invalid")));
        run(250ms);
        if (row.connected) {
            EXPECT_TRUE(panel->webView()->isVisible());
            // The request travels in real time, outside the virtual 250 ms, and so is awaited
            // rather than checked at once.
            ASSERT_TRUE(waitFor([&] { return recordRequests().size() == before + 1; }));
            EXPECT_TRUE(pageShows(QStringLiteral("Tailspin Toys annual renewal")));
        } else {
            EXPECT_FALSE(panel->webView()->isVisible());
            EXPECT_TRUE(panel->authenticationView()->isVisible());
            EXPECT_EQ(panel->authenticationLabel()->text(), QStringLiteral("Connect to Salesforce"));
            EXPECT_EQ(panel->authenticationDescriptionLabel()->text(),
                QStringLiteral("Sign into your Salesforce account to view and update Salesforce records directly "
                               "within Orvanta!"));
            EXPECT_TRUE(panel->authenticateButton()->isVisible());
        }

        // With no contact the status still rules: a connected panel says that nobody is selected
        // and hides the button, while an unconnected one keeps its offer to connect.
        panel->configureEmpty();
        run(250ms);
        EXPECT_FALSE(panel->webView()->isVisible());
        EXPECT_TRUE(panel->authenticationView()->isVisible());
        if (row.connected) {
            EXPECT_EQ(panel->authenticationLabel()->text(), QStringLiteral("No Contact Selected"));
            EXPECT_EQ(panel->authenticationDescriptionLabel()->text(),
                QStringLiteral("Select a contact in order to view and update Salesforce records for that contact!"));
            EXPECT_FALSE(panel->authenticateButton()->isVisible());
            // The last contact's page is gone.
            EXPECT_TRUE(waitFor([&] { return panel->webView()->url() == QUrl(QStringLiteral("about:blank")); }));
        } else {
            EXPECT_EQ(panel->authenticationLabel()->text(), QStringLiteral("Connect to Salesforce"));
            EXPECT_TRUE(panel->authenticateButton()->isVisible());
        }
        // Checked at the end to catch late extras: one load for the contact when connected, none
        // otherwise, and none from configureEmpty().
        EXPECT_EQ(recordRequests().size(), before + (row.connected ? 1 : 0));

        // Cleaned up twice: the second changes nothing.
        panel->cleanup();
        EXPECT_FALSE(panel->webView());
        // The view has left the host, so the next row's panel does not share it with this one.
        EXPECT_FALSE(panel->view()->parent());
        panel->cleanup();
        EXPECT_FALSE(panel->webView());
        panel.reset();
        run(20ms);
    }
}

TEST_F(IntegrationPanelTest, ThePageIsAskedForTheBareAddressAsOneSegmentWithTheSessionsCookie)
{
    connectOnService();
    ASSERT_NO_FATAL_FAILURE(setIntegrations(integrationsBody("ok")));
    makePanel();
    // An empty token would let the cookie check below pass on the bare name, so it is ruled out
    // first.
    const QString token = SessionToken::read().value_or(QString());
    ASSERT_FALSE(token.isEmpty());

    // The display name is dropped, the address is lowercased and its @ becomes %40, which gives
    // kira.novak%40tailspin.invalid as the last segment.
    panel->configure(contactOf(QStringLiteral("Kira <Kira.Novak@Tailspin.invalid>")));
    ASSERT_TRUE(waitFor([&] { return recordRequests().size() == 1; }));
    const HttpRequest request = recordRequests().front();
    EXPECT_EQ(request.path, recordsPrefix + QStringLiteral("kira.novak%40tailspin.invalid"));
    EXPECT_TRUE(QString::fromLatin1(request.header("Cookie")).contains(QStringLiteral("authToken=") + token));
    EXPECT_TRUE(pageShows(QStringLiteral("Kira Novak")));

    // Hostile addresses stay inside their one segment, or load nothing.
    const QString longAddress = QString(10'000, u'a') + QStringLiteral("@tailspin.invalid");
    struct Hostile {
        const char *name;
        QString email;
        std::optional<QString> path; // none: nothing is loaded
    };
    // Encoding keeps a slash as %2F, so the dots around it never act as path steps. A bare ".."
    // has nothing to encode and would still mean the parent folder, so it loads nothing, with or
    // without brackets. The right-to-left mark U+202E is three bytes in UTF-8, hence %E2%80%AE.
    // The long address must arrive uncut.
    const std::vector<Hostile> cases {
        { "slash", QStringLiteral("a/../../v1/me@x.invalid"),
            recordsPrefix + QStringLiteral("a%2F..%2F..%2Fv1%2Fme%40x.invalid") },
        { "query", QStringLiteral("a?b=1#c@x.invalid"), recordsPrefix + QStringLiteral("a%3Fb%3D1%23c%40x.invalid") },
        { "dotDot", QStringLiteral(".."), std::nullopt },
        { "dotDotInBrackets", QStringLiteral("Someone <..>"), std::nullopt },
        { "empty", QString(), std::nullopt },
        { "rightToLeft", QStringLiteral("\u202Ekira@x.invalid"),
            recordsPrefix + QStringLiteral("%E2%80%AEkira%40x.invalid") },
        { "long", longAddress, recordsPrefix + QString(10'000, u'a') + QStringLiteral("%40tailspin.invalid") },
    };
    for (const Hostile &row : cases) {
        SCOPED_TRACE(row.name);
        const size_t before = recordRequests().size();
        // One panel serves all rows, so a row that loads nothing must also leave it able to load
        // the next address.
        panel->configure(contactOf(row.email));
        if (row.path) {
            ASSERT_TRUE(waitFor([&] { return recordRequests().size() == before + 1; }));
            EXPECT_EQ(recordRequests().back().path, *row.path);
            EXPECT_TRUE(pageShows(QStringLiteral("No records for")));
            // The page says it as text, never as markup.
            EXPECT_EQ(
                pageValue(panel->webView()->page(), QStringLiteral("document.querySelectorAll('b, script').length"))
                    .toInt(),
                0);
        } else {
            // An absent request cannot be waited for, so time is given for one to appear and the
            // count must stand still.
            run(300ms);
            EXPECT_EQ(recordRequests().size(), before);
        }
    }
}

// Needs no panel: the cookie's name, its host and the page address come from static functions that
// read the mode at each call.
TEST_F(IntegrationPanelTest, TheCookieIsNamedAndPlacedByTheMode)
{
    struct ModeCase {
        bool staging;
        const char *name;
        ServiceDouble::Base base;
    };
    for (const ModeCase &row : { ModeCase { false, "authToken", ServiceDouble::Base::AppsWeb },
             ModeCase { true, "stagingAuthToken", ServiceDouble::Base::AppsWeb } }) {
        SCOPED_TRACE(row.name);
        IsStagingMode = row.staging;
        EXPECT_EQ(IntegrationViewController::cookieName(), QString::fromLatin1(row.name));
        EXPECT_EQ(IntegrationViewController::cookieHost(), service.baseUrl(row.base).host());
        const std::optional<QUrl> page = IntegrationViewController::recordsPageUrl(QStringLiteral("k@x.invalid"));
        ASSERT_TRUE(page);
        // The base address already ends in a slash, so the rest is appended without one. The @
        // must stay encoded in the printed form too.
        EXPECT_EQ(
            page->toString(), service.baseUrl(row.base).toString() + QStringLiteral("v1/salesforce/k%40x.invalid"));
    }
    // The mode is a global that outlives the fixture, so later tests would otherwise start in
    // staging.
    IsStagingMode = false;
}

struct ConnectCase {
    const char *name;
    QString status;
    int loginFailures; // the sign-in address request answered 500
    int reauthorizeFailures;
    std::vector<QString> asked; // the paths asked, in order
    // Whether exactly one address reaches the shell; otherwise none may.
    bool opens;
    bool alert;
};

TEST_F(IntegrationPanelTest, ConnectAsksForTheAddressAndHandsItToTheShell)
{
    const QString login = QStringLiteral("/service/v1/integrations/login");
    const QString reauthorize = QStringLiteral("/service/v1/integrations/reauthorize");
    // The status picks the first request: invalid asks to reauthorize, ready and disabled ask to
    // log in. Either failure is followed by one reauthorize request, and a second failure ends in
    // the alert. In signInFails, login answers 500, reauthorize then succeeds and its address is
    // opened.
    const std::vector<ConnectCase> cases {
        { "invalid", "invalid", 0, 0, { reauthorize }, true, false },
        { "ready", "ready", 0, 0, { login }, true, false },
        { "disabled", "disabled", 0, 0, { login }, true, false },
        { "signInFails", "ready", 1, 0, { login, reauthorize }, true, false },
        { "reauthorizationFailsOnce", "invalid", 0, 1, { reauthorize, reauthorize }, true, false },
        { "bothFail", "ready", 1, 1, { login, reauthorize }, false, true },
    };
    for (const ConnectCase &row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(setIntegrations(integrationsBody(row.status)));
        makePanel();
        // Brings up the connect face, whose button is clicked below.
        panel->configure(contactOf(QStringLiteral("kira.novak@tailspin.invalid")));
        run(250ms);
        // The address opened by the row before would otherwise end the wait at once.
        addresses.clear();
        const size_t before = service.requests().size();
        if (row.loginFailures)
            service.expect("POST", login).times(1).reply(500, R"({"message": "down"})");
        // Only one request is failed. In reauthorizationFailsOnce the second one gets the
        // service's usual answer, which carries an address.
        if (row.reauthorizeFailures)
            service.expect("POST", reauthorize).times(1).reply(500, R"({"message": "down"})");
        int alerts = 0;
        QString message;
        QString informative;
        // Held by pointer because only failing rows expect these log lines, and they must stay in
        // force from before the click to the end of the row.
        std::unique_ptr<ExpectLog> logged;
        std::unique_ptr<ExpectLog> failed;
        if (row.loginFailures + row.reauthorizeFailures > 0)
            failed = std::make_unique<ExpectLog>(QStringLiteral("orvanta.system"), QStringLiteral("API Error"));
        if (row.alert) {
            logged
                = std::make_unique<ExpectLog>(QStringLiteral("orvanta.system"), QStringLiteral("no sign-in address"));
            // Set up before the click, since a modal box would otherwise hold the test with nobody
            // to answer it. The texts are copied while the box is open.
            answerNextMessageBox(QStringLiteral("Ok"), [&](QMessageBox *box) {
                ++alerts;
                message = box->text();
                informative = box->informativeText();
            });
        }
        click(panel->authenticateButton());
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return row.alert ? alerts == 1 : addresses.size() == 1;
        }));
        // Extra time after the first result, so that a surplus request or a second address would
        // show in the checks below.
        run(100ms);
        std::vector<QString> asked;
        const std::vector<HttpRequest> all = service.requests();
        // Only this row's requests count, and other calls among them are passed over; what remains
        // must match in order as well as in number.
        for (size_t index = before; index < all.size(); ++index) {
            if (all[index].path == login || all[index].path == reauthorize)
                asked.push_back(all[index].path);
        }
        EXPECT_EQ(asked, row.asked);
        EXPECT_EQ(addresses.size(), row.opens ? 1u : 0u);
        if (row.opens) {
            EXPECT_TRUE(addresses.front().path().endsWith(QStringLiteral("salesforce/signin")));
        }
        if (row.alert) {
            EXPECT_EQ(alerts, 1);
            EXPECT_EQ(message, QStringLiteral("Error getting Salesforce Integration"));
            EXPECT_EQ(informative,
                QStringLiteral("We had an issue connecting to Salesforce. Please try again later\nError: Server error, "
                               "please try again."));
        }
        // Fails if a reply set up above was never asked for.
        EXPECT_TRUE(service.verify());
        panel->cleanup();
        panel.reset();
    }
}

TEST_F(IntegrationPanelTest, AnAddressThatIsNoWebAddressOpensNothing)
{
    ASSERT_NO_FATAL_FAILURE(setIntegrations(integrationsBody("ready")));
    makePanel();
    // With the status ready the connect button is offered even without a contact, so none is
    // needed here.
    panel->configureEmpty();
    run(250ms);
    // The values fail in different ways: empty, no scheme, a scheme that is not a web one, and a
    // web scheme with no host.
    for (const char *url : { "", "42", "javascript:alert(1)", "file:///etc/passwd", "https://" }) {
        SCOPED_TRACE(url);
        bool answered = false;
        // Each row sets up one reply for its one click. The url is captured by value, the flag by
        // reference so the wait below can see it.
        service.expect("POST", "/service/v1/integrations/login").times(1).handle([&, url](const HttpRequest &) {
            answered = true;
            return HttpReply::json(200, QJsonObject { { "url", QString::fromLatin1(url) } });
        });
        // In place before the click. The log line is the sign that the answer has been judged;
        // checking for addresses on the reply alone could come too early and pass for nothing.
        ExpectLog logged(QStringLiteral("orvanta.system"), QStringLiteral("no web address"));
        click(panel->authenticateButton());
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return answered && logged.matched() == 1;
        }));
        // The list is never cleared between rows, so it must stay empty through all of them.
        EXPECT_TRUE(addresses.empty());
        EXPECT_TRUE(service.verify());
    }
}

} // namespace
} // namespace orvanta::test
