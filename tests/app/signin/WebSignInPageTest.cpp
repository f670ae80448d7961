// The web sign-in page in a real web view offscreen, on pages the service
// double serves: what it reads from the callback pages, what it sends, when
// its window closes, and the auth cookie of the shared profile.
#include "app/shell/DemoServiceFixture.h"

#include "kit/BaseWindowController.h"
#include "kit/SharedWebProfile.h"
#include "preferences/IntegrationSettingsViewController.h"
#include "signin/WebViewController.h"
#include "state/StateStore.h"

#include "Base/Network/API.h"
#include "Base/RealTime/RealTimeEvent.h"
#include "Observables/DisposeBag.h"
#include "Team/TeamStore.h"
#include "User/Team.h"

#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <chrono>
#include <mutex>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The handlers add a star to this path so that the query, which picks the page to serve, still
// matches.
const QString callbackPath = QStringLiteral("/service/v1/me/accounts/oauth2callback");

// The callback page's five globals, as a script defines them.
QByteArray callbackPage(const QString &script)
{
    // The script sits in the head, so its globals are defined by the time the page reports that it
    // has loaded and the controller reads them.
    return ("<!DOCTYPE html><html><head><script>" + script + "</script></head><body>Signed in</body></html>").toUtf8();
}

// Three of the five globals. A row appends its own id declarations, so the text ends in a space.
// The values also serve as markers: the log checks search for 'ms-access' and 'ms-refresh' to show
// that neither token is written there.
const QString fullScript
    = QStringLiteral("var RESPONSE_TOKEN = 'ms-access'; var RESPONSE_REFRESH_TOKEN = 'ms-refresh'; "
                     "var RESPONSE_TOKEN_EXPIRES = '2026-12-01T13:00:00.000Z'; ");

// Fixture for a signed-in demo user. A test puts a page into the map with serve(), opens a window,
// loads the page through loadAndSettle() and then compares what the service received and which
// load flags were emitted. Both records grow through a test, so table tests clear the flags and
// count requests against an earlier total for each row.
class WebSignInPageTest : public DemoServiceTest {
protected:
    void SetUp() override
    {
        DemoServiceTest::SetUp();
        stores.make();
        ASSERT_TRUE(signInAndLoad());
        // Subscribed after signInAndLoad(), so the flags emitted while signing in are not recorded
        // and a test starts with an empty list.
        bag.insert(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *load = action.payload<StateStoreAction::LoadUIFromLoginState>())
                loads.push_back(load->showCreateTeam);
        }));
        // One handler serves every callback page, chosen by the case value in the query. The name
        // "dropped" cuts the connection instead of answering. A name that was never stored gives
        // an empty page with status 200, not an error, so store the page before loading its
        // address.
        service.allow("GET", callbackPath + "*").handle([this](const HttpRequest &request) {
            if (request.queryItem(QStringLiteral("case")) == QLatin1String("dropped"))
                return HttpReply::drop();
            std::lock_guard lock(pagesMutex);
            return HttpReply::raw(200, pages[request.queryItem(QStringLiteral("case"))], "text/html; charset=utf-8");
        });
    }
    void TearDown() override
    {
        // The window goes first, because its page still uses the stores and the service that the
        // base fixture is about to take down.
        window.reset();
        DemoServiceTest::TearDown();
    }

    // A fresh sign-in window on screen, as the shell opens it.
    WebViewController *openWindow(MailProviderType provider, AuthRequestType type)
    {
        // The new window is built before the assignment destroys the one from the previous
        // opening. A page pointer from an earlier call must not be used after this; the table
        // tests fetch a new one in each row.
        window = std::make_unique<BaseWindowController>();
        auto *page = new WebViewController(*stores);
        window->setContentViewController(page);
        window->showWindow();
        // Both are set after the window is shown but before an address is given. They must be in
        // place before a callback page loads, because they decide whether its values create an
        // account or reload the user, and under which provider.
        page->requestType = type;
        page->providerType = provider;
        return page;
    }
    // Loads the page and returns once the controller's reads of it have all
    // been answered: a read issued after them answers after them.
    bool loadAndSettle(WebViewController *page, const QString &url)
    {
        // Gives false when the wait runs out. The load's own result is ignored, so a page that
        // failed to load also settles; a test that cares about failure has to listen for it
        // itself.
        bool settled = false;
        QMetaObject::Connection once;
        once = QObject::connect(page->webView()->page(), &QWebEnginePage::loadFinished, page, [&, page](bool) {
            // The handler runs for one load only. It refers to locals of this call, so it must not
            // stay connected for a later load of the same page.
            QObject::disconnect(once);
            // This relies on order: the controller connected to the page when its view was made,
            // before this handler, so its reads are already queued when this trivial script is.
            // Its answer therefore marks the end of theirs.
            page->webView()->page()->runJavaScript(
                QStringLiteral("1"), QWebEngineScript::MainWorld, [&](const QVariant &) { settled = true; });
        });
        // The address is set after connecting, so that the end of the load cannot be missed.
        page->setUrl(url);
        return waitFor([&] { return settled; });
    }
    // Returns once what the page was asked for so far has been answered.
    bool settle(WebViewController *page)
    {
        bool settled = false;
        // Needed where the controller issues a read from the answer to another one. Such a read is
        // queued behind the marker of loadAndSettle(), so a second marker is needed to wait for
        // it.
        page->webView()->page()->runJavaScript(
            QStringLiteral("1"), QWebEngineScript::MainWorld, [&](const QVariant &) { settled = true; });
        return waitFor([&] { return settled; });
    }
    // Stores the page under the name, replacing an earlier one, and returns the address that
    // fetches it. The name goes into the query as it is, so keep to plain letters and digits, and
    // avoid "dropped", which the handler answers by cutting the connection.
    QString serve(const QString &name, const QString &script)
    {
        std::lock_guard lock(pagesMutex);
        pages[name] = callbackPage(script);
        return service.url(callbackPath).toString() + QStringLiteral("?case=") + name;
    }
    // Copies of the matching requests in the order the service lists them, so back() is the
    // latest. The path must match exactly and is compared without the query. Requests from earlier
    // rows are included.
    std::vector<HttpRequest> requestsTo(const QByteArray &method, const QString &path) const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == method && request.path == path)
                found.push_back(request);
        }
        return found;
    }
    // False both when no window was opened and when the window was closed.
    bool windowShown() const { return window && window->window()->isVisible(); }

    ScreenStores stores;
    std::unique_ptr<BaseWindowController> window;
    DisposeBag bag;
    std::vector<bool> loads; // the loadUIFromLoginState flags emitted
    // Guards the page map, which tests write while request handlers read it. Even a handler's read
    // takes the lock and can change the map, since looking up an unknown name adds an empty entry.
    std::mutex pagesMutex;
    std::map<QString, QByteArray> pages;
};

TEST_F(WebSignInPageTest, TheAddressLoadsOnceTheViewIsThereAndAtEveryAssignment)
{
    const QString path = QStringLiteral("/service/signin-page");
    service.allow("GET", path).reply(HttpReply::raw(200, "<html><body>Sign in</body></html>", "text/html"));
    WebViewController page(*stores);
    page.setUrl(service.url(path).toString());
    // That nothing was requested can only be shown by letting time pass.
    run(200ms);
    EXPECT_TRUE(requestsTo("GET", path).empty()) << "loaded before its view existed";
    EXPECT_FALSE(page.webView());

    window = std::make_unique<BaseWindowController>();
    auto *shown = new WebViewController(*stores);
    // The address is given before the view exists, as for the page above, but this controller then
    // goes into a window. The single request that follows shows that the address was kept and
    // loaded once, not once for the assignment and again for the view.
    shown->setUrl(service.url(path).toString());
    window->setContentViewController(shown); // the view loads here
    window->showWindow();
    ASSERT_TRUE(waitFor([&] { return requestsTo("GET", path).size() == 1; }));
    // The same address again loads again.
    shown->setUrl(service.url(path).toString());
    ASSERT_TRUE(waitFor([&] { return requestsTo("GET", path).size() == 2; }));
    // Anything but a web address is not loaded.
    {
        // The expectation is limited to this block, so the message has to come from the refused
        // assignment.
        ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("not a web address"));
        shown->setUrl(QStringLiteral("file:///etc/passwd"));
    }
    run(200ms);
    // A local file would not reach the service in either case. The unchanged count shows that the
    // refusal did not load the previous address again.
    EXPECT_EQ(requestsTo("GET", path).size(), 2u);
}

// Every opening of the sign-in window, as the shell opens it (shown, then
// given its address), reaches the service. The engine's own work after the
// window opens runs on the wall clock, so each opening turns the event loop
// a little longer before the page's request is awaited: a profile reset
// landing in that span loses the request and leaves the window blank.
TEST_F(WebSignInPageTest, EverySignInWindowOpenedReachesTheService)
{
    constexpr int openings = 12;
    // The extra turning grows with the opening: 0 ms for the first, 3 ms for the second, up to 11
    // x 3 = 33 ms for the last. Together the openings sample that span after the window appears.
    constexpr auto step = 3ms;
    for (int opening = 0; opening < openings; ++opening) {
        SCOPED_TRACE(opening);
        // Each opening has its own path, so a count of one belongs to this opening and cannot be
        // met by an earlier request.
        const QString path = QStringLiteral("/service/signin-page-%1").arg(opening);
        service.allow("GET", path).reply(HttpReply::raw(200, "<html><body>Sign in</body></html>", "text/html"));
        WebViewController *page = openWindow(MailProviderType::outlook, AuthRequestType::addAccount);
        page->setUrl(service.url(path).toString());
        const auto turnUntil = std::chrono::steady_clock::now() + step * opening;
        while (std::chrono::steady_clock::now() < turnUntil)
            QCoreApplication::processEvents();
        // A failed opening is recorded and the loop goes on, so the trace shows which delays lose
        // the request.
        EXPECT_TRUE(waitFor([&] { return requestsTo("GET", path).size() == 1; }, 10s));
    }
}

// One callback page and its expected outcome. A null type means that no creation may be sent, and
// then the id key and id are null too and are not read.
struct CallbackCase {
    const char *name;
    MailProviderType provider;
    QString script;
    // The one creation request expected, or none.
    const char *type;
    // The field of the request that must carry the id. It follows the opener's provider, not the
    // global the id was read from.
    const char *idKey;
    const char *id;
    // Messages the row must log. An empty list expects none, even for rows whose values are
    // refused.
    std::vector<const char *> logLines;
};

TEST_F(WebSignInPageTest, TheCallbackPageMakesAtMostOneCreationWithTheOpenersId)
{
    const QString bothIds = fullScript + "var RESPONSE_GOOGLEID = 'g-77'; var RESPONSE_MICROSOFTID = 'ms-42';";
    // A JavaScript expression, not the text itself: the page builds the 1,048,576 characters when
    // it runs, so the served page stays small.
    const QString huge = QStringLiteral("'x'.repeat(1024 * 1024)");
    // With both ids present the opener's provider picks: outlook sends ms-42, gmail sends g-77.
    // With only the other kind's id, that id is used but under the opener's key, so office365
    // sends g-77 as microsoftId. A missing, numeric or object value is not turned into text, and
    // one such value is enough to stop the creation. In the throwing row the refresh token is
    // never declared, so reading it throws as well.
    const std::vector<CallbackCase> cases {
        { "microsoft", MailProviderType::outlook,
            fullScript + "var RESPONSE_GOOGLEID = ''; var RESPONSE_MICROSOFTID = 'ms-42';", "microsoft", "microsoftId",
            "ms-42", {} },
        { "bothIdsMicrosoftOpener", MailProviderType::outlook, bothIds, "microsoft", "microsoftId", "ms-42", {} },
        { "bothIdsGoogleOpener", MailProviderType::gmail, bothIds, "google", "googleId", "g-77", {} },
        { "googleOnly", MailProviderType::gmail,
            fullScript + "var RESPONSE_GOOGLEID = 'g-77'; var RESPONSE_MICROSOFTID = '';", "google", "googleId", "g-77",
            {} },
        { "otherKindsId", MailProviderType::office365,
            fullScript + "var RESPONSE_GOOGLEID = 'g-77'; var RESPONSE_MICROSOFTID = '';", "microsoft", "microsoftId",
            "g-77", {} },
        { "noRefreshToken", MailProviderType::outlook,
            "var RESPONSE_TOKEN = 'ms-access'; var RESPONSE_REFRESH_TOKEN = undefined; var RESPONSE_TOKEN_EXPIRES = "
            "'2026-12-01T13:00:00.000Z'; var RESPONSE_GOOGLEID = ''; var RESPONSE_MICROSOFTID = 'ms-42';",
            nullptr, nullptr, nullptr, {} },
        { "numericExpiry", MailProviderType::outlook,
            "var RESPONSE_TOKEN = 'ms-access'; var RESPONSE_REFRESH_TOKEN = 'r'; var RESPONSE_TOKEN_EXPIRES = 3600; "
            "var RESPONSE_GOOGLEID = ''; var RESPONSE_MICROSOFTID = 'ms-42';",
            nullptr, nullptr, nullptr, {} },
        { "notText", MailProviderType::outlook,
            "var RESPONSE_TOKEN = {toString: function() { return 'ms-access'; }}; var RESPONSE_REFRESH_TOKEN = NaN; "
            "var RESPONSE_TOKEN_EXPIRES = null; var RESPONSE_GOOGLEID = true; var RESPONSE_MICROSOFTID = 'ms-42';",
            nullptr, nullptr, nullptr, {} },
        { "tooLarge", MailProviderType::outlook,
            "var RESPONSE_TOKEN = " + huge
                + "; var RESPONSE_REFRESH_TOKEN = 'r'; var RESPONSE_TOKEN_EXPIRES = 'e'; var RESPONSE_GOOGLEID = ''; "
                  "var RESPONSE_MICROSOFTID = 'ms-42';",
            nullptr, nullptr, nullptr, { "RESPONSE_TOKEN is too large" } },
        { "throwing", MailProviderType::outlook,
            "Object.defineProperty(window, 'RESPONSE_TOKEN', {get: function() { throw new Error('ms-secret'); }}); "
            "var RESPONSE_TOKEN_EXPIRES = 'e'; var RESPONSE_GOOGLEID = ''; "
            "Object.defineProperty(window, 'RESPONSE_MICROSOFTID', {get: function() { throw 'ms-secret'; }});",
            nullptr, nullptr, nullptr,
            { "Error getting auth token", "Error getting refresh token", "Error getting microsoft ID response" } },
    };
    for (const CallbackCase &row : cases) {
        SCOPED_TRACE(row.name);
        // Requests pile up over the rows, so each row is judged by the difference from this count.
        const std::vector<HttpRequest> before = requestsTo("POST", "/service/v1/me/accounts");
        service.allow("POST", "/service/v1/me/accounts").reply(200, R"({"id": "made", "type": "microsoft"})");
        loads.clear();
        LogCapture log;
        // Held until the row ends, so the expectations cover the load and the waits after it. They
        // are set up before the window opens, as the messages come during the load.
        std::vector<std::unique_ptr<ExpectLog>> expected;
        for (const char *line : row.logLines)
            expected.push_back(
                std::make_unique<ExpectLog>(QStringLiteral("orvanta.system"), QString::fromLatin1(line)));
        WebViewController *page = openWindow(row.provider, AuthRequestType::addAccount);
        ASSERT_TRUE(loadAndSettle(page, serve(QString::fromLatin1(row.name), row.script)));
        // Gives an unwanted creation time to reach the service before the requests are counted.
        run(100ms);
        const std::vector<HttpRequest> after = requestsTo("POST", "/service/v1/me/accounts");
        // Without a creation the window stays open and no load flag is emitted, so the user is
        // left on the page.
        if (!row.type) {
            EXPECT_EQ(after.size(), before.size());
            EXPECT_TRUE(windowShown());
            EXPECT_TRUE(loads.empty());
        } else {
            // The flag comes at the end of a successful creation, after the user's reload, so the
            // checks below see the finished state.
            ASSERT_TRUE(waitFor([&] { return !loads.empty(); }));
            // Exactly one more than before: the five values arrive in separate reads but must lead
            // to a single request. The assertion also makes sure that back() below has an element.
            ASSERT_EQ(requestsTo("POST", "/service/v1/me/accounts").size(), before.size() + 1);
            const QJsonObject sent = requestsTo("POST", "/service/v1/me/accounts").back().json.toObject();
            EXPECT_EQ(sent.value("type").toString(), QLatin1String(row.type));
            EXPECT_EQ(sent.value(QLatin1String(row.idKey)).toString(), QLatin1String(row.id));
            EXPECT_EQ(sent.value("token").toString(), QStringLiteral("ms-access"));
            EXPECT_EQ(sent.value("refreshToken").toString(), QStringLiteral("ms-refresh"));
            EXPECT_EQ(sent.value("tokenExpires").toString(), QStringLiteral("2026-12-01T13:00:00.000Z"));
            // This holds the account id the page supplied, not the access token.
            EXPECT_EQ(page->responseToken(), QString::fromLatin1(row.id));
            EXPECT_FALSE(windowShown());
            // The demo user has mailboxes already: no team offered.
            EXPECT_EQ(loads, std::vector<bool> { false });
        }
        // Checked for every row, whether it succeeds or not. The throwing row puts 'ms-secret' in
        // its exceptions, so this also shows that the text a page throws is not copied into the
        // log.
        EXPECT_FALSE(log.anyContains(QStringLiteral("ms-access")));
        EXPECT_FALSE(log.anyContains(QStringLiteral("ms-secret")));
    }
}

TEST_F(WebSignInPageTest, ACallbackPageThatFailsToLoadLeavesTheWindowAndClosingItSendsNothing)
{
    WebViewController *page = openWindow(MailProviderType::outlook, AuthRequestType::addAccount);
    bool failed = false;
    QObject::connect(page->webView()->page(), &QWebEnginePage::loadFinished, page, [&](bool ok) { failed = !ok; });
    // The handler answers this case by dropping the connection, which the page reports as a failed
    // load.
    page->setUrl(service.url(callbackPath).toString() + QStringLiteral("?case=dropped"));
    ASSERT_TRUE(waitFor([&] { return failed; }));
    // Time in which a wrong close or request would show. The same wait follows the closing below.
    run(200ms);
    EXPECT_TRUE(windowShown());
    window->close();
    run(200ms);
    EXPECT_TRUE(requestsTo("POST", "/service/v1/me/accounts").empty());
    EXPECT_TRUE(loads.empty());
}

TEST_F(WebSignInPageTest, AuthorisingAgainReloadsTheUserForEveryValueAndCreatesNothing)
{
    // Signing in has already fetched the user, so the reloads are counted from here.
    const auto reloadsBefore = requestsTo("GET", "/service/v1/me").size();
    WebViewController *page = openWindow(MailProviderType::outlook, AuthRequestType::reauthorize);
    ASSERT_TRUE(loadAndSettle(page,
        serve(
            QStringLiteral("again"), fullScript + "var RESPONSE_GOOGLEID = ''; var RESPONSE_MICROSOFTID = 'ms-42';")));
    // The window is already closed once the reads are answered, before the reloads are waited for.
    EXPECT_FALSE(windowShown());
    // Four values (the empty Google id is none): four reloads, no creation.
    ASSERT_TRUE(waitFor([&] { return loads.size() == 4; }));
    // The parentheses matter: they build four false entries, where braces would list the elements
    // themselves.
    EXPECT_EQ(loads, std::vector<bool>(4, false));
    EXPECT_EQ(requestsTo("GET", "/service/v1/me").size(), reloadsBefore + 4);
    EXPECT_TRUE(requestsTo("POST", "/service/v1/me/accounts").empty());
    // For this request type the access token is kept as well, though no account is created with
    // it.
    EXPECT_EQ(page->authToken(), QStringLiteral("ms-access"));
}

// The service's accounts of the demo user, as the reload after a creation
// will find them.
void setAccounts(localservice::LocalServiceState &state, const QJsonArray &accounts)
{
    std::lock_guard lock(state.mutex);
    state.users.at(QStringLiteral("demo-user")).user.insert(QStringLiteral("accounts"), accounts);
}

// The offer depends on the account list after the creation: one account without a team gives true,
// two accounts give false, and one account that has a team gives false.
TEST_F(WebSignInPageTest, ANewMailboxOffersATeamOnlyWhenItIsTheFirstAndTheUserHasNone)
{
    const QJsonObject added { { "id", "new" }, { "type", "microsoft" }, { "email", "dana@outlook.invalid" } };
    QJsonObject withTeam = added;
    withTeam.insert("team", "t1");
    const QJsonObject other { { "id", "google" }, { "type", "google" }, { "email", "dana.demo@gmail.invalid" } };
    const struct {
        const char *name;
        QJsonArray accountsAfter;
        bool showCreateTeam;
    } cases[] = {
        { "first", QJsonArray { added }, true },
        { "second", QJsonArray { other, added }, false },
        { "team", QJsonArray { withTeam }, false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        loads.clear();
        const QJsonArray accountsAfter = row.accountsAfter;
        // The accounts change before the reply is sent, so the reload that follows the creation is
        // sure to find them. The handler takes its lists by value because it stays registered
        // after the row's locals are gone.
        service.allow("POST", "/service/v1/me/accounts").handle([this, accountsAfter, added](const HttpRequest &) {
            setAccounts(*state, accountsAfter);
            return HttpReply::json(200, added);
        });
        const QStringList trackedBefore = trackedNames();
        WebViewController *page = openWindow(MailProviderType::outlook, AuthRequestType::addAccount);
        ASSERT_TRUE(loadAndSettle(page,
            serve(QString::fromLatin1(row.name),
                fullScript + "var RESPONSE_GOOGLEID = ''; var RESPONSE_MICROSOFTID = 'ms-42';")));
        ASSERT_TRUE(waitFor([&] { return !loads.empty(); }));
        EXPECT_EQ(loads, std::vector<bool> { row.showCreateTeam });
        // Events are sent in the background, so the count below is taken only when they have
        // settled. It is compared with the count from before the window opened, as earlier rows
        // have tracked the same event.
        EXPECT_TRUE(waitForAnalyticsIdle());
        EXPECT_EQ(trackedNames().count(QStringLiteral("Account Added")), trackedBefore.count("Account Added") + 1);
    }
}

TEST_F(WebSignInPageTest, AFailedCreationShowsTheServicesMessageAsPlainTextThenRebuilds)
{
    // A description from the service is shown word for word. Without one the status decides: 400
    // gives the invalid request text and 500 the server error text. A 200 whose body is not JSON
    // and a lost connection also count as server errors.
    const struct {
        const char *name;
        HttpReply reply;
        QString issue;
        // False only for the reply that is not JSON: that request itself succeeded, so the client
        // logs no failure for it.
        bool logsRequest = true;
    } cases[] = {
        { "described", HttpReply::json(400, QJsonObject { { "description", "<b>Already connected</b>" } }),
            QStringLiteral("The Issue: <b>Already connected</b>") },
        { "undescribed", HttpReply::json(400, QJsonObject {}),
            QStringLiteral("The Issue: Invalid request, please try again.") },
        { "serverError", HttpReply::json(500, QJsonObject { { "error", "down" } }),
            QStringLiteral("The Issue: Server error, please try again.") },
        { "notJson", HttpReply::raw(200, "<html>oops</html>", "text/html"),
            QStringLiteral("The Issue: Server error, please try again."), false },
        { "connectionLost", HttpReply::drop(), QStringLiteral("The Issue: Server error, please try again.") },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        loads.clear();
        service.allow("POST", "/service/v1/me/accounts").reply(row.reply);
        LogCapture log;
        ExpectLog creation(QStringLiteral("orvanta.system"), QStringLiteral("Error Creating an additional account"));
        // The client's own log of a failed request names its path.
        std::optional<ExpectLog> request;
        if (row.logsRequest)
            request.emplace(QString(), QStringLiteral("v1/me/accounts"));
        QString texts;
        QStringList buttons;
        bool plain = false;
        // Set up before the window opens, because the dialog appears while the page is being
        // handled. The results go into locals that are compared afterwards. If the dialog is no
        // message box, the assertion leaves just this lambda, and the empty texts then fail the
        // comparison below.
        onNextModal([&](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            ASSERT_NE(box, nullptr);
            texts = box->text() + QLatin1Char('|') + box->informativeText();
            // Found by the name Qt gives this label. It is checked apart from the box's own format
            // because it carries the service's text, and the tags in the first row must appear as
            // characters. Without the label, plain stays false.
            auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
            plain = box->textFormat() == Qt::PlainText && informative && informative->textFormat() == Qt::PlainText;
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            // Closes the dialog so that the controller can go on to rebuild the interface, which
            // emits the flag awaited below.
            box->accept();
        });
        WebViewController *page = openWindow(MailProviderType::outlook, AuthRequestType::addAccount);
        ASSERT_TRUE(loadAndSettle(page,
            serve(QString::fromLatin1(row.name),
                fullScript + "var RESPONSE_GOOGLEID = ''; var RESPONSE_MICROSOFTID = 'ms-42';")));
        ASSERT_TRUE(waitFor([&] { return !loads.empty(); }));
        // The bar joins the title text and the informative text, so one comparison covers both.
        EXPECT_EQ(texts, QStringLiteral("Error Adding Account|") + row.issue) << texts.toStdString();
        EXPECT_EQ(buttons, QStringList { "OK" });
        EXPECT_TRUE(plain);
        // A failed creation still loads the interface once, without offering a team.
        EXPECT_EQ(loads, std::vector<bool> { false });
        EXPECT_FALSE(windowShown());
        EXPECT_FALSE(log.anyContains(QStringLiteral("ms-access")));
        EXPECT_FALSE(log.anyContains(QStringLiteral("ms-refresh")));
    }
}

TEST_F(WebSignInPageTest, OnlyATrueSuccessCompletesTheSalesforceConnection)
{
    const QString path = QStringLiteral("/service/v1/salesforce/oauth2callback");
    // This callback has its own path and handler but shares the page map. Rows write to the map
    // directly, since serve() returns addresses under the other path.
    service.allow("GET", path + "*").handle([this](const HttpRequest &request) {
        std::lock_guard lock(pagesMutex);
        return HttpReply::raw(200, pages[request.queryItem(QStringLiteral("case"))], "text/html; charset=utf-8");
    });
    std::vector<RealTimeEvent> events;
    bag.insert(RealTime::sharedInstance().subscribe([&](const RealTimeEvent &event) {
        if (event.kind() == RealTimeEvent::Case::historyUpdated)
            events.push_back(event);
    }));
    // SUCCESS counts as true both as a boolean and as the text 'true'. CREATED sets the flag only
    // as text: the boolean true in the second row leaves it false. The last row shows that the two
    // are independent, as CREATED is acted on although SUCCESS is undefined.
    const struct {
        const char *name;
        const char *script;
        bool withTeam;
        bool connected;
        std::optional<bool> settingsShown;
    } cases[] = {
        { "true", "var SUCCESS = true; var CREATED = 'true';", false, true, true },
        { "trueText", "var SUCCESS = 'true'; var CREATED = true;", true, true, std::nullopt },
        { "false", "var SUCCESS = false; var CREATED = 'false';", false, false, std::nullopt },
        { "falseText", "var SUCCESS = 'false';", false, false, std::nullopt },
        { "undefined", "var CREATED = 'true';", false, false, true },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        events.clear();
        // Resets the remembered flag. Without this the true of one row would carry over into the
        // next.
        IntegrationSettingsViewController::showWithCreated(false);
        TeamStore::sharedInstance().setCurrentTeam(
            row.withTeam ? std::optional(Team(QJsonObject { { "id", "team-1" } })) : std::nullopt);
        // A missing SUCCESS, a false one and the text 'false' all log the same message.
        std::optional<ExpectLog> failed;
        if (!row.connected)
            failed.emplace(QStringLiteral("orvanta.system"), QStringLiteral("Error getting success response"));
        WebViewController *page = openWindow(MailProviderType::gmail, AuthRequestType::addAccount);
        {
            std::lock_guard lock(pagesMutex);
            pages[QString::fromLatin1(row.name)] = callbackPage(QString::fromLatin1(row.script));
        }
        ASSERT_TRUE(loadAndSettle(page, service.url(path).toString() + "?case=" + row.name));
        // The second read is asked for once the first answered.
        ASSERT_TRUE(settle(page));
        run(100ms);
        EXPECT_EQ(windowShown(), !row.connected);
        // The order is part of the check. With a current team the event for team-1 comes first and
        // the one without a team second; without a team there is just the latter, and without a
        // connection none.
        std::vector<RealTimeEvent> expected;
        if (row.connected && row.withTeam)
            expected.push_back(RealTimeEvent::historyUpdated(QStringLiteral("team-1"), std::nullopt));
        if (row.connected)
            expected.push_back(RealTimeEvent::historyUpdated(std::nullopt, std::nullopt));
        EXPECT_EQ(events, expected);
        EXPECT_EQ(IntegrationSettingsViewController::lastCreated(), row.settingsShown.value_or(false));
    }
    // The store is shared by the whole process, so the team is cleared for the tests that follow.
    TeamStore::sharedInstance().setCurrentTeam(std::nullopt);
}

// The cookie store drops a cookie that expired: this clock stands at the
// real time, as the program's does.
class AuthCookieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.exportEnvironment();
        stores.make();
        service.allow("GET", "/service/first-page").reply(HttpReply::raw(200, "<html></html>", "text/html"));
        // Saved before a test plants a cookie, because the cookie's value is taken from the stored
        // token.
        ASSERT_TRUE(SessionToken::save(token));
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, store,
            [this](const QNetworkCookie &cookie) { added.push_back(cookie); });
        QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, store,
            [this](const QNetworkCookie &cookie) { removed.push_back(cookie); });
        // The store reports its cookies once a page of the profile has loaded.
        SharedWebPage first;
        bool loaded = false;
        QObject::connect(&first, &QWebEnginePage::loadFinished, &first, [&](bool) { loaded = true; });
        first.load(service.url(QStringLiteral("/service/first-page")));
        ASSERT_TRUE(waitFor([&] { return loaded; }));
    }
    // The stored token would outlast the test otherwise. One test has already removed it by then,
    // so removing it twice has to work.
    void TearDown() override { SessionToken::remove(); }

    // Members are initialised in this order, so the clock and the configuration are in place
    // before the service and the stores are made.
    VirtualClock &clock = VirtualClock::install(QDateTime::currentDateTimeUtc());
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
    ScreenStores stores;
    const QString token = QStringLiteral("session-token-7f3a");
    QWebEngineCookieStore *store = SharedWebProfile::instance()->cookieStore();
    std::vector<QNetworkCookie> added;
    std::vector<QNetworkCookie> removed;
};

TEST_F(AuthCookieTest, TheAuthCookieGoesOnlyToOrvantasHostsForAYear)
{
    // The service double's host is accepted as one of the service's own in this setup, which is
    // why the cookie is planted for it.
    const QString host = service.url({}).host();
    SharedWebProfile::setAuthCookieForUrl(host, QStringLiteral("authToken"));
    ASSERT_TRUE(waitFor([&] { return !added.empty(); }));
    const QNetworkCookie planted = added.back();
    EXPECT_EQ(planted.name(), QByteArray("authToken"));
    EXPECT_EQ(planted.value(), token.toUtf8());
    EXPECT_TRUE(planted.isSecure());
    EXPECT_TRUE(planted.isHttpOnly());
    EXPECT_EQ(planted.path(), QStringLiteral("/"));
    // 365 x 24 x 3600 = 31,536,000 seconds from now, compared in whole seconds because the
    // cookie's date need not keep the fraction.
    EXPECT_EQ(planted.expirationDate().toSecsSinceEpoch(),
        TimeSource::instance().currentDateTime().addSecs(365 * 24 * 3600).toSecsSinceEpoch());

    // A host that is none of Orvanta's gets nothing, and the log no token.
    {
        LogCapture log;
        ExpectLog refused(QStringLiteral("orvanta.system"), QStringLiteral("is not an Orvanta host"));
        SharedWebProfile::setAuthCookieForUrl(QStringLiteral("tracker.example"), QStringLiteral("authToken"));
        // An empty host is refused just like a foreign one.
        SharedWebProfile::setAuthCookieForUrl(QString(), QStringLiteral("authToken"));
        EXPECT_FALSE(log.anyContains(token));
    }

    // Without a stored token the cookie is planted empty.
    SessionToken::remove();
    SharedWebProfile::setAuthCookieForUrl(host, QStringLiteral("stagingAuthToken"));
    ASSERT_TRUE(waitFor([&] { return added.size() >= 2; }));
    // Exactly two: the first cookie and this one. A cookie for either refused host would have been
    // planted earlier and would raise the count.
    EXPECT_EQ(added.size(), 2u);
    EXPECT_EQ(added.back().name(), QByteArray("stagingAuthToken"));
    EXPECT_TRUE(added.back().value().isEmpty());
}

TEST_F(AuthCookieTest, OpeningTheSignInPageDeletesThePlantedCookie)
{
    SharedWebProfile::setAuthCookieForUrl(service.url({}).host(), QStringLiteral("authToken"));
    ASSERT_TRUE(waitFor([&] { return !added.empty(); }));
    // Shows that planting alone removes nothing, so the removal seen below comes from making the
    // view.
    EXPECT_TRUE(removed.empty());
    WebViewController page(*stores);
    // Asking for the view is enough to build it; no window is shown and no address is given.
    page.view();
    EXPECT_TRUE(waitFor([&] {
        // Searches the whole list, as other cookies of the shared profile may be removed as well.
        return std::any_of(
            removed.begin(), removed.end(), [](const QNetworkCookie &cookie) { return cookie.name() == "authToken"; });
    }));
}

TEST_F(WebSignInPageTest, ThePageStaysOnTheWebAndRefusesWhatItAsksForBeyondIt)
{
    // One page holds both links: one to a local file, one that asks for a new window.
    const QString path = QStringLiteral("/service/policy-page");
    service.allow("GET", path)
        .reply(HttpReply::raw(200,
            "<html><body><a id=\"out\" href=\"file:///etc/passwd\">file</a>"
            "<a id=\"blank\" target=\"_blank\" href=\"/service/policy-next\">next</a></body></html>",
            "text/html"));
    service.allow("GET", "/service/policy-next")
        .reply(HttpReply::raw(200, "<html><body>next</body></html>", "text/html"));
    WebViewController *page = openWindow(MailProviderType::outlook, AuthRequestType::addAccount);
    ASSERT_TRUE(loadAndSettle(page, service.url(path).toString()));
    QWebEnginePage *web = page->webView()->page();

    // Another scheme stays unloaded; the page stays where it was.
    web->runJavaScript(QStringLiteral("document.getElementById('out').click()"));
    // A refused navigation gives no signal to wait for, so time is allowed for it to happen
    // wrongly.
    run(300ms);
    EXPECT_EQ(web->url().path(), path);
    // A new window opens in the same page.
    web->runJavaScript(QStringLiteral("document.getElementById('blank').click()"));
    // The same page object now reports the new address, which shows that no second page was made
    // for the link.
    EXPECT_TRUE(waitFor([&] { return web->url().path() == QStringLiteral("/service/policy-next"); }));
    // Neither page is a callback page, so nothing here may close the window.
    EXPECT_TRUE(windowShown());

    // A permission asked for is refused.
    auto answer = std::make_shared<QString>(); // the page outlives this test's frame
    // The browser answers this request later, while a script's result is returned at once. Both
    // callbacks therefore leave their outcome in a global, which the loop below reads.
    web->runJavaScript(QStringLiteral("navigator.geolocation.getCurrentPosition(function() { window.located = 'yes'; },"
                                      " function(e) { window.located = 'refused'; });"));
    ASSERT_TRUE(waitFor([&] {
        // Gives empty text until one of the callbacks has run. Each round of the wait asks again,
        // so an answer can still arrive after the wait has ended.
        web->runJavaScript(QStringLiteral("window.located || ''"), QWebEngineScript::MainWorld,
            [answer](const QVariant &value) { *answer = value.toString(); });
        // Turns the event loop so that the answer to this read can arrive before it is checked.
        run(50ms);
        return !answer->isEmpty();
    }));
    // A granted position would also end the wait, with 'yes', so the value itself has to be
    // compared.
    EXPECT_EQ(*answer, QStringLiteral("refused"));
}

} // namespace
} // namespace orvanta::test
