// Signing in, signing up and signing out, and what each leaves behind.
#include "support/SessionFixture.h"

#include "Base/Network/SharedCookieJar.h"
#include "Base/Network/StagingMode.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Integrations/IntegrationStore.h"
#include "KeyValue/Keychain.h"
#include "Mail/Stores/ThreadStore.h"
#include "SupportingFiles/ServerConfig.h"
#include "Team/TeamStore.h"

#include <QSettings>
#include <QUrlQuery>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Counts the store's logout events, and the sign-outs the Session announced
// to its followers (each after the user was gone).
class LogoutEvents {
public:
    // Both callbacks capture this, so an object must stay where it is while subscribed. Create it
    // after signing in and just before the sign-out to be counted, so that earlier events don't
    // enter the counts.
    explicit LogoutEvents(UserStore &store)
        : m_subscription(store.subscribe([this](const UserStoreAction &action) {
            if (action.kind() == UserStoreAction::Case::logout)
                ++m_count;
        }))
        , m_sessionSubscription(Session::instance().subscribe([this](const SessionChange &change) {
            // A signedOut announcement made while the user is still there is not counted. A
            // sessionCount of 1 therefore proves the order as well as the event.
            if (change.kind == SessionChange::Kind::signedOut && !Session::instance().currentUser())
                ++m_sessionCount;
        }))
    {
    }
    // Ends both subscriptions before the counters go; a later event would otherwise call into a
    // destroyed object.
    ~LogoutEvents()
    {
        m_subscription.dispose();
        m_sessionSubscription.dispose();
    }
    int count() const { return m_count.load(); }
    int sessionCount() const { return m_sessionCount.load(); }

private:
    // Members are initialised in the order they are declared, so the counters must stand above the
    // subscriptions, whose callbacks may use them at once. They are atomic so that events and
    // reads may come from different threads.
    std::atomic<int> m_count = 0;
    std::atomic<int> m_sessionCount = 0;
    Disposable m_subscription;
    Disposable m_sessionSubscription;
};

} // namespace

// Runs one login per answer of the service. Only a text token signs the user in. A 200 without one
// is a server error and is reported to the configuration as false, while a 400 passes on the
// service's own errors and reports no login at all.
TEST_F(SessionTest, SignInStoresOnlyATextTokenAndReportsTheOutcome)
{
    // An empty error means success. loginCalls holds what the configuration should hear during
    // this row alone.
    struct Case {
        const char *name;
        HttpReply reply;
        std::optional<APIError> error;
        std::vector<bool> loginCalls;
    };
    const Case cases[] = {
        { "token", HttpReply::jsonText(200, R"({"token":"tok-9"})"), std::nullopt, { true } },
        { "numeric token", HttpReply::jsonText(200, R"({"token":5})"), APIError::serverError(), { false } },
        { "empty answer", HttpReply::empty(200), APIError::serverError(), { false } },
        { "refused", HttpReply::jsonText(400, R"({"errors":{"password":"Wrong password"}})"),
            APIError::badRequest(QJsonObject { { "errors", QJsonObject { { "password", "Wrong password" } } } }), {} },
    };
    // Captures across all rows, so the password check at the end covers refused logins as well as
    // the accepted one.
    LogCapture logs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The configuration keeps its calls from row to row. Their number is noted here so that
        // the earlier ones can be cut off below: in the second row one call is dropped and { false
        // } remains.
        const size_t callsBefore = configuration->loginCalls().size();
        std::optional<ExpectLog> refusal;
        // Only the 400 row announces a log message. Held in an optional inside the loop, the
        // expectation ends with its row.
        if (c.reply.status() == 400)
            refusal.emplace(systemCategory, QStringLiteral("Status Code: 400"));
        HttpRequest sent;
        service.expect("POST", "/service/v1/auth/login?deviceType=mac").handle([&sent, &c](const HttpRequest &r) {
            sent = r;
            return c.reply;
        });
        auto outcome = run(store().login(QStringLiteral("ann@example.com"), QStringLiteral("pw-Secret-41")));
        ASSERT_TRUE(service.verify());

        // Compares the entire body, so an extra or missing field fails. The same computer is "mac"
        // in the query but "osx" in the body, and the two must not be unified.
        EXPECT_EQ(sent.json.toObject(),
            (QJsonObject { { "email", "ann@example.com" }, { "password", "pw-Secret-41" }, { "platform", "osx" },
                { "type", "trusted" } }));
        std::vector<bool> calls = configuration->loginCalls();
        calls.erase(calls.begin(), calls.begin() + qsizetype(callsBefore));
        EXPECT_EQ(calls, c.loginCalls);
        if (c.error) {
            // Equality covers the content too: for the 400 row the error must carry the "errors"
            // object of the answer.
            EXPECT_EQ(outcome->apiError(), c.error);
            EXPECT_FALSE(UserStore::isLoggedIn());
        } else {
            EXPECT_EQ(outcome->values(), std::vector<QString> { "tok-9" });
            EXPECT_EQ(UserStore::getUserAuthToken(), QStringLiteral("tok-9"));
            // Drops the token so that the next row starts signed out; with "tok-9" left in place,
            // its isLoggedIn() check would fail.
            SessionToken::remove();
        }
    }
    EXPECT_FALSE(logs.anyContains(QStringLiteral("pw-Secret-41")));
}

// Sends the same new user twice, once accepted and once refused, and then looks at what the
// configuration was told about both attempts.
TEST_F(SessionTest, SignUpSendsThePlatformAndReportsTheServicesMessage)
{
    auto newUser = std::make_shared<User>(QStringLiteral("bo@example.com"), QStringLiteral("pw-Bo-12345"));

    HttpRequest sent;
    service.expect("POST", "/service/v1/me").handle([&sent](const HttpRequest &r) {
        sent = r;
        return HttpReply::jsonText(200, R"({"id":"u2","email":"bo@example.com"})");
    });
    auto created = run(store().create(newUser));
    ASSERT_EQ(created->values().size(), 1u);
    // The id comes from the answer, since the user sent had only an address and a password.
    EXPECT_EQ(created->values().front()->id(), "u2");
    EXPECT_EQ(sent.json.toObject().value("platform"), "osx");
    EXPECT_EQ(sent.json.toObject().value("email"), "bo@example.com");
    EXPECT_FALSE(UserStore::isLoggedIn()); // signing up stores no token

    ExpectLog refusal(systemCategory, QStringLiteral("Status Code: 400"));
    service.expect("POST", "/service/v1/me").reply(400, R"({"errors":{"email":"Email already taken"}})");
    auto refused = run(store().create(newUser));
    ASSERT_TRUE(refused->apiError());
    // The caller receives the error as a bad request, while the readable message goes to the
    // configuration, checked below.
    EXPECT_EQ(refused->apiError()->kind(), APIError::Case::badRequest);

    const auto calls = configuration->signUpCalls();
    ASSERT_EQ(calls.size(), 2u);
    // A success is reported without a message. For the refusal, the text is taken out of the
    // "errors" object, from under "email", and passed on unchanged.
    EXPECT_EQ(calls[0], std::make_pair(true, std::optional<QString>()));
    EXPECT_EQ(calls[1], std::make_pair(false, std::optional<QString>("Email already taken")));
}

// One whole session: sign in, load the user and its dependents, sign out; the
// next sign-in finds nothing of it.
TEST_F(SessionWithUsageTest, SigningOutLeavesNothingOfTheUserBehind)
{
    // The login answer also sets a cookie. It is followed through the test: sent with Ann's user
    // request, gone from the jar after sign-out and absent from Bo's request.
    service.expect("POST", "/service/v1/auth/login?deviceType=mac")
        .reply(HttpReply::jsonText(200, R"({"token":"tok-ann"})").withHeader("Set-Cookie", "sid=ann-42; Path=/"));
    std::vector<HttpRequest> userRequests;
    std::mutex mutex;
    // This handler serves both users' requests, so the last element is Ann's at first and Bo's at
    // the end. The mutex guards the list because handler and test may run on different threads.
    service.allow("GET", "/service/v1/me").handle([&](const HttpRequest &r) {
        std::lock_guard lock(mutex);
        userRequests.push_back(r);
        return HttpReply::jsonText(200, registeredUserJson);
    });
    service.allow("GET", "/service/v1/me/onboarding").reply(200, R"({"sendMessage":true})");
    service.allow("GET", "/service/v1/me/devices/dev-1/config").reply(200, R"({"googleBatchFetchSize":7})");
    service.allow("GET", "/service/v1/teams/*").reply(200, "[]");
    service.allow("GET", "/service/v1/teams").reply(200, R"([{"id":"t1","name":"Sales"}])");
    service.allow("GET", "/service/v1/integrations").reply(200, R"([{"type":"salesforce","status":"ok"}])");

    ASSERT_EQ(run(store().login("ann@example.com", "pw-Ann-1234"))->values(), std::vector<QString> { "tok-ann" });
    ASSERT_EQ(run(store().refresh())->values().size(), 1u);
    // The config, onboarding flags, teams and integrations arrive on their own after the refresh
    // has ended. Signing out before they are there would make the later checks for their absence
    // prove nothing.
    ASSERT_TRUE(waitFor([&] {
        return keyValues().get<ServerConfig>(ServerConfig::key()) && UserStore::onboarding()
            && TeamStore::sharedInstance().refreshed() && IntegrationStore::instance().refreshed();
    }));
    // The team's cached entry is a separate write, so it needs its own wait for the same reason.
    ASSERT_TRUE(waitFor([&] { return keyValues().get(QStringLiteral("team-t1-cached")).has_value(); }));
    {
        // The cookie set on the main thread's client went with the request
        // made on the sync queue's.
        std::lock_guard lock(mutex);
        EXPECT_EQ(userRequests.back().header("Cookie"), "sid=ann-42");
        EXPECT_EQ(userRequests.back().queryItem("deviceType"), "mac");
    }
    EXPECT_EQ(keyValues().get<ServerConfig>(ServerConfig::key())->googleBatchFetchSize, 7);
    ASSERT_TRUE(storedCopy());
    EXPECT_EQ(storedCopy()->value("id"), "u1");
    // Adds state that no request above produced: a key-value entry and a running thread store.
    // Sign-out has to clear these as well.
    keyValues().save(QStringLiteral("reauth-a1"), QStringLiteral("true"));
    ThreadStore::instance().setRunning(true);
    {
        const auto defaults = configuration->userDefaults();
        // Of these three settings only "appSetting" belongs to the session. The service address
        // and the build number must outlive it, so wiping the settings needs exceptions.
        defaults->setValue("appSetting", 3);
        defaults->setValue("Network/serviceUrl", "http://kept.invalid/");
        defaults->setValue("buildVersion", 63);
    }
    // Sync calls were already made while signing in, so only the difference can be checked.
    const size_t syncsBefore = configuration->syncCalls().size();

    HttpRequest signOut;
    service.expect("DELETE", "/service/v1/me/devices/dev-1").reply(200);
    // Keeps the sign-out request, whose token and place in the sequence are checked once
    // everything is over.
    service.expect("GET", "/service/v1/auth/logout").handle([&signOut](const HttpRequest &r) {
        signOut = r;
        return HttpReply::empty(200);
    });
    LogoutEvents events(store());
    auto signedOut = run(store().logout());
    EXPECT_TRUE(signedOut->completed());
    ASSERT_TRUE(service.verify());
    EXPECT_EQ(signOut.header("Authorization"), "ZQ tok-ann"); // still signed in when the service was told
    // One event from the store and one from the Session: a sign-out that ran its ending twice
    // would show 2.
    EXPECT_EQ(events.count(), 1);
    EXPECT_EQ(events.sessionCount(), 1);

    EXPECT_FALSE(UserStore::isLoggedIn());
    EXPECT_FALSE(store().currentUser());
    // The saved copy has to go along with the user in memory, or the old user could be loaded
    // again from it.
    EXPECT_FALSE(storedCopy());
    EXPECT_FALSE(keyValues().get<ServerConfig>(ServerConfig::key()));
    EXPECT_FALSE(keyValues().get(QStringLiteral("reauth-a1")));
    EXPECT_FALSE(keyValues().get(QStringLiteral("team-t1-cached")));
    // The whole keychain must be empty, not just without the token, so anything newly kept there
    // for a session must be removed too.
    EXPECT_TRUE(Keychain::defaultKeychain()->keys().isEmpty());
    EXPECT_TRUE(SharedCookieJar::instance().cookies().isEmpty());
    EXPECT_FALSE(ThreadStore::instance().isRunning());
    EXPECT_FALSE(UserStore::onboarding());
    EXPECT_FALSE(TeamStore::sharedInstance().currentTeam());
    EXPECT_FALSE(IntegrationStore::instance().integrations());
    // Exactly one sync call is added, and its value tests false.
    EXPECT_EQ(configuration->syncCalls().size(), syncsBefore + 1);
    EXPECT_FALSE(configuration->syncCalls().back());
    {
        const auto defaults = configuration->userDefaults();
        EXPECT_FALSE(defaults->contains("appSetting"));
        // The address and build number set above are still there with their values, while
        // "appSetting" is gone.
        EXPECT_EQ(defaults->value("Network/serviceUrl"), "http://kept.invalid/");
        EXPECT_EQ(defaults->value("buildVersion").toInt(), 63);
    }
    // The usage event went out by name, without properties.
    ASSERT_TRUE(waitFor([&] { return !requestsTo("/service/v1/analytics/track").empty(); }));
    EXPECT_EQ(requestsTo("/service/v1/analytics/track").front().json.toObject().value("name"), "User Logged Out");
    // Posted while the session lasted, under its token.
    EXPECT_EQ(requestsTo("/service/v1/analytics/track").front().header("Authorization"), "ZQ tok-ann");
    // The token alone doesn't show the order. The event must have the lower sequence, because once
    // the sign-out request is answered, the token it was posted under no longer belongs to a
    // session.
    EXPECT_LT(requestsTo("/service/v1/analytics/track").front().sequence, signOut.sequence);

    // The next user's requests carry neither the old token nor its cookie.
    service.expect("POST", "/service/v1/auth/login?deviceType=mac").reply(200, R"({"token":"tok-bo"})");
    // This login answer sets no cookie, so any Cookie header on the next request could only be
    // Ann's.
    run(store().login("bo@example.com", "pw-Bo-12345"));
    ASSERT_TRUE(run(store().refresh())->completed());
    // Taken only after the refresh has ended: the handler needs the same mutex to answer, so
    // holding it earlier would block the request being waited for.
    std::lock_guard lock(mutex);
    EXPECT_FALSE(userRequests.back().hasHeader("Cookie"));
    EXPECT_EQ(userRequests.back().header("Authorization"), "ZQ tok-bo");
}

// Signing out first deletes this computer's device record, if there is one, and then tells the
// service. A device deletion refused with 400, 401 or 404 doesn't stop it, and a sign-out answered
// with 401 or 404 counts as done. A 5xx answer or a timeout keeps the user signed in.
TEST_F(SessionTest, SignOutEndsTheSessionUnlessTheServiceCouldNotBeAsked)
{
    struct Case {
        const char *name;
        bool registered; // whether the user has a record of this computer
        std::optional<int> deviceStatus; // none: no device request
        std::optional<int> signOutStatus; // none: no sign-out request; 0: times out
        std::optional<APIError::Case> error; // none: signed out
    };
    // The row with 500 for the device shows the order of the two requests: no sign-out request
    // follows it, so that failure alone ends the attempt.
    const Case cases[] = {
        { "no device record", false, std::nullopt, 200, std::nullopt },
        { "device deleted", true, 200, 200, std::nullopt },
        { "device gone already", true, 404, 200, std::nullopt },
        { "device refused as a bad request", true, 400, 200, std::nullopt },
        { "device refused for an ended session", true, 401, 200, std::nullopt },
        { "sign-out refused for an ended session", true, 200, 401, std::nullopt },
        { "sign-out of an unknown session", true, 200, 404, std::nullopt },
        { "device request fails at the service", true, 500, std::nullopt, APIError::Case::serverError },
        { "sign-out fails at the service", true, 200, 503, APIError::Case::serverError },
        { "sign-out times out", true, 200, 0, APIError::Case::offline },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signInAs(c.registered ? registeredUserJson : unregisteredUserJson);
        // Every refusal is logged by the client, a failed deletion once more.
        const bool refused
            = c.deviceStatus.value_or(200) >= 400 || c.signOutStatus.value_or(200) >= 400 || c.signOutStatus == 0;
        std::optional<ExpectLog> logged;
        if (refused)
            logged.emplace(systemCategory, QString());
        if (c.deviceStatus)
            service.expect("DELETE", "/service/v1/me/devices/dev-1").reply(*c.deviceStatus);
        // Kept outside the block because the timeout row still needs it later, to count the calls
        // and to release the held request.
        std::optional<ServiceExpectation> signOut;
        if (c.signOutStatus) {
            signOut = service.expect("GET", "/service/v1/auth/logout");
            // A held request gets no answer, so only the passing of time can end it.
            if (*c.signOutStatus == 0)
                signOut->held();
            else
                signOut->reply(*c.signOutStatus);
        }
        LogoutEvents events(store());
        auto outcome = std::make_unique<Outcome<Empty>>();
        outcome->subscribe(store().logout());
        if (c.signOutStatus == 0) {
            // The request must have reached the service before the clock moves; time advanced
            // earlier would not count against it. Moving the test clock by 36 seconds then brings
            // the timeout without a real wait.
            ASSERT_TRUE(waitFor([&] { return signOut->calls() == 1; }));
            clock.advance(std::chrono::seconds(36));
        }
        ASSERT_TRUE(outcome->waitForEnd());
        ASSERT_TRUE(service.verify());
        // Released only after the outcome is settled, so a late answer can't be what ended the
        // sign-out.
        if (signOut && c.signOutStatus == 0)
            signOut->release();

        if (c.error) {
            ASSERT_TRUE(outcome->apiError());
            EXPECT_EQ(outcome->apiError()->kind(), *c.error);
            // After a failure nothing may be half done: token, user and saved copy are all still
            // there and no event went out, so the user can simply sign out again.
            EXPECT_TRUE(UserStore::isLoggedIn());
            EXPECT_TRUE(store().currentUser());
            EXPECT_TRUE(storedCopy());
            EXPECT_EQ(events.count(), 0);
            EXPECT_EQ(events.sessionCount(), 0);
        } else {
            EXPECT_TRUE(outcome->completed());
            EXPECT_FALSE(UserStore::isLoggedIn());
            EXPECT_FALSE(store().currentUser());
            EXPECT_FALSE(storedCopy());
            EXPECT_EQ(events.count(), 1);
            EXPECT_EQ(events.sessionCount(), 1);
        }
        // Holds for both branches: the mark for a running sign-out is taken back after a failure
        // too.
        EXPECT_FALSE(store().isSigningOut());
        // Each case starts signed out.
        store().clear();
    }
}

// Two requests of one session are refused with 401 at about the same time. Each refusal calls for
// a sign-out, yet only one may run, and the 401 that this sign-out itself meets must not begin
// another.
TEST_F(SessionTest, ARefusedSessionSignsOutOnce)
{
    signInAs(registeredUserJson);
    ExpectLog refused(systemCategory, QString()); // each refusal, and the failed device deletion
    // Every request of the ended session is refused, the device deletion
    // during the sign-out too; the sign-out request itself is accepted.
    service.allow("GET", "/service/v1/me").reply(401);
    service.allow("GET", "/service/v1/me/onboarding").reply(401);
    // This 401 arrives in the middle of the sign-out. As in the table of the previous test, it
    // doesn't keep the sign-out request from following.
    service.expect("DELETE", "/service/v1/me/devices/dev-1").reply(401);
    service.expect("GET", "/service/v1/auth/logout").reply(200);
    LogoutEvents events(store());

    auto first = std::make_unique<Outcome<std::shared_ptr<User>>>();
    auto second = std::make_unique<Outcome<Onboarding>>();
    // Both are subscribed before either is waited for, so both requests are made within the
    // session and neither finds it already ended.
    first->subscribe(store().refresh());
    second->subscribe(store().getOnboarding(true));
    ASSERT_TRUE(first->waitForEnd());
    ASSERT_TRUE(second->waitForEnd());
    // Each caller gets its own unauthorized error. That says nothing about the sign-out, which
    // goes on separately and is waited for next.
    EXPECT_EQ(first->apiError(), APIError::unauthorized());
    EXPECT_EQ(second->apiError(), APIError::unauthorized());

    ASSERT_TRUE(waitFor([&] { return events.count() == 1; }));
    // The event alone isn't the end of it. Waiting until no sign-out is running gives a second one
    // the chance to show up in the counts below.
    ASSERT_TRUE(waitFor([&] { return !store().isSigningOut(); }));
    ASSERT_TRUE(service.verify());
    EXPECT_FALSE(UserStore::isLoggedIn());
    EXPECT_EQ(events.count(), 1);
    // Counts at the service as well, since a repeated request might not lead to a repeated event.
    EXPECT_EQ(requestsTo("/service/v1/auth/logout").size(), 1u);
}

// Three requests are open when the session is cleared, and their successful answers are let
// through only afterwards. None of them may bring back the user, the saved copy, the config or the
// onboarding flags.
TEST_F(SessionTest, WorkInFlightWhenTheSessionEndsWritesNothing)
{
    signInAs(registeredUserJson);
    // held() keeps the prepared 200 back until release(), so the test decides that the answers
    // come after the session has ended.
    ServiceExpectation user = service.allow("GET", "/service/v1/me").reply(200, registeredUserJson).held();
    ServiceExpectation config = service.allow("GET", "/service/v1/me/devices/dev-1/config")
                                    .reply(200, R"({"googleBatchFetchSize":3})")
                                    .held();
    ServiceExpectation onboarding = service.allow("PATCH", "/service/v1/me/onboarding").reply(200, "{}").held();

    auto refreshing = std::make_unique<Outcome<std::shared_ptr<User>>>();
    refreshing->subscribe(store().refresh());
    store().updateServerConfigs();
    Onboarding flags;
    flags.sendMessage = true;
    store().updateOnboarding(flags);
    // All three must have arrived before clear(). Otherwise a request might not have left yet, and
    // there would be no work in flight to test.
    ASSERT_TRUE(service.waitForRequests(3));

    // Ends the session directly instead of through logout(), so no device deletion or sign-out
    // request mixes with the three held ones.
    store().clear();
    // The session's own background requests were cancelled; the refresh
    // someone else subscribed to goes on and is answered.
    ASSERT_TRUE(waitFor([&] { return service.abandonedCount() == 2; }));
    // The refresh is now answered with 200 and a valid user. Only the missing session can stop
    // that user from being stored.
    user.release();
    config.release();
    onboarding.release();

    ASSERT_TRUE(refreshing->waitForEnd());
    // The subscriber is told unauthorized although the service answered 200, because the session
    // the answer was meant for is over.
    EXPECT_EQ(refreshing->apiError(), APIError::unauthorized());
    EXPECT_FALSE(store().currentUser());
    EXPECT_FALSE(storedCopy());
    EXPECT_FALSE(keyValues().get<ServerConfig>(ServerConfig::key()));
    EXPECT_FALSE(keyValues().get<Onboarding>(Onboarding::key()));
    EXPECT_FALSE(UserStore::onboarding());
}

// The address must reach the page unchanged inside the query. Characters with a meaning of their
// own there have to be escaped: "&" and "=" would split the value, "#" would start the fragment,
// and "+" is commonly read as a space.
TEST_F(SessionTest, TheAccountPageCarriesTheSignedInAddressAsAnEncodedQueryValue)
{
    const QString account = service.baseUrl(ServiceDouble::Base::AccountWeb).toString();
    EXPECT_EQ(store().accountUrl().toString(), account); // nobody signed in

    // The user is kept so that the loop can change its address in place; accountUrl() must use the
    // current one at each call.
    const std::shared_ptr<User> user = signInAs(R"({"id": "u1", "email": "dana+test@example.com"})");
    // Letters outside ASCII go out as the percent-encoded bytes of their UTF-8 form: "ë" is the
    // two bytes C3 AB, hence %C3%AB.
    const struct {
        std::optional<QString> email;
        QString query; // none: the bare page
    } cases[] = {
        { QStringLiteral("dana+test@example.com"), QStringLiteral("email=dana%2Btest%40example.com") },
        { QStringLiteral("a&b=c#d e@example.com"), QStringLiteral("email=a%26b%3Dc%23d%20e%40example.com") },
        { QStringLiteral("zoë@exämple.com"), QStringLiteral("email=zo%C3%AB%40ex%C3%A4mple.com") },
        { QString(), QString() },
        { std::nullopt, QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.email.value_or(QStringLiteral("(none)")).toStdString());
        user->setEmail(c.email);
        const QUrl url = store().accountUrl();
        EXPECT_EQ(url.toString(QUrl::RemoveQuery), account);
        // QUrl tells an empty query from none. An empty or missing address must add none, so that
        // not even a lone "?" is left at the end.
        EXPECT_EQ(url.hasQuery(), !c.query.isEmpty());
        EXPECT_EQ(url.query(QUrl::FullyEncoded), c.query);
        // The page reads the address back whole.
        if (c.email && !c.email->isEmpty()) {
            EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("email"), QUrl::FullyDecoded), *c.email);
        }
    }

    // While set, this variable decides the address of the account page. It is removed so that the
    // two settings below take effect.
    qunsetenv("ORVANTA_ACCOUNT_WEB_URL");
    QSettings settings;
    settings.setValue("Network/accountWebUrl", "https://account.example.test/");
    settings.setValue("Network/stagingAccountWebUrl", "https://account.staging.example.test/");
    user->setEmail(QStringLiteral("dana@example.com"));
    EXPECT_EQ(
        store().accountUrl().toString(QUrl::FullyEncoded), "https://account.example.test/?email=dana%40example.com");
    // The switch is read when the URL is built, so the same store moves to the staging host at
    // once, with the same query.
    IsStagingMode = true;
    EXPECT_EQ(store().accountUrl().toString(QUrl::FullyEncoded),
        "https://account.staging.example.test/?email=dana%40example.com");
    // The switch is global and would outlast this test. The checks before it are EXPECT, which
    // carry on after a failure, so this line is still reached.
    IsStagingMode = false;
}

// Values are also held in memory in front of the files. Clearing the cache has to empty both, or
// an entry would still be answered after its file is gone.
TEST_F(SessionTest, TheKeyValueMemoryGoesWithTheStoreFiles)
{
    keyValues().save(QStringLiteral("query.Thread-inbox"), QStringLiteral("kept in memory"));
    // Makes sure the entry was there at first, so that its absence afterwards is due to the
    // clearing.
    ASSERT_TRUE(keyValues().get(QStringLiteral("query.Thread-inbox")));
    Cache::sharedInstance().clear(CacheClearType::nuke());
    EXPECT_FALSE(keyValues().get(QStringLiteral("query.Thread-inbox")));
}

// Checks the team and analytics addresses, first with the test service's own hosts and then with
// the hosts named in the settings, in both modes.
TEST_F(SessionTest, WebPagesFollowTheStagingSwitch)
{
    const QString account = service.baseUrl(ServiceDouble::Base::AccountWeb).toString();
    // The argument selects the query key: true opens the page with inAppTeamManagerCreate, and a
    // call without it uses inAppTeamManager.
    EXPECT_EQ(store().teamUrl(true).toString(), account + "?inAppTeamManagerCreate=true");
    EXPECT_EQ(store().teamUrl().toString(), account + "?inAppTeamManager=true");
    // The path is joined to the base without a slash in between, so the base address has to end in
    // one.
    EXPECT_EQ(store().analyticsUrl().toString(),
        service.baseUrl(ServiceDouble::Base::AppsWeb).toString() + "v1/analytics/teams");

    // Without the variable, the settings name one host per mode.
    qunsetenv("ORVANTA_ACCOUNT_WEB_URL");
    QSettings settings;
    settings.setValue("Network/accountWebUrl", "https://account.example.test/");
    settings.setValue("Network/stagingAccountWebUrl", "https://account.staging.example.test/");
    EXPECT_EQ(store().teamUrl().toString(), "https://account.example.test/?inAppTeamManager=true");
    // Now the staging entry is used, while the path and query are built as before.
    IsStagingMode = true;
    EXPECT_EQ(store().teamUrl(true).toString(), "https://account.staging.example.test/?inAppTeamManagerCreate=true");
    // Put back for the tests that follow, which would otherwise build their addresses for staging.
    IsStagingMode = false;
}
