// Loading, caching, changing and following the signed-in user.
#include "support/SessionFixture.h"

#include "support/QueueWait.h"

#include "Base/Network/Session.h"
#include "Base/RealTime/RealTime.h"
#include "Base/RealTime/RealTimeEvent.h"
#include "Base/Store/Cache.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Store/Query.h"
#include "Integrations/IntegrationStore.h"
#include "KeyValue/KeyValue.h"
#include "SupportingFiles/ServerConfig.h"
#include "Team/TeamStore.h"
#include "User/Account.h"

#include <QFile>
#include <QStandardPaths>

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The store's events of one kind, with their payloads.
class Events {
public:
    // Members are initialised in declaration order, so the mutex and the list exist before
    // subscribe() is given a callback that captures this and writes to them. The callback keeps
    // actions of the requested kind and ignores the rest.
    Events(UserStore &store, UserStoreAction::Case kind)
        : m_subscription(store.subscribe([this, kind](const UserStoreAction &action) {
            if (action.kind() != kind)
                return;
            std::lock_guard lock(m_mutex);
            m_seen.push_back(action);
        }))
    {
    }
    // The callback holds a bare pointer to this object, so it has to be unsubscribed before the
    // members go.
    ~Events() { m_subscription.dispose(); }
    // Hands out a copy made under the lock, so a test can walk through it while further actions
    // arrive on another thread.
    std::vector<UserStoreAction> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<UserStoreAction> m_seen;
    Disposable m_subscription;
};

// The users the Session announced as loaded, to its followers.
class SessionLoads {
public:
    // Works like the class above, but on the Session's changes: other kinds are skipped, and the
    // user pointers are kept in the order of arrival, which lets a test compare them by identity
    // with what refresh() yielded.
    SessionLoads()
        : m_subscription(Session::instance().subscribe([this](const SessionChange &change) {
            if (change.kind != SessionChange::Kind::userLoaded)
                return;
            std::lock_guard lock(m_mutex);
            m_users.push_back(change.user);
        }))
    {
    }
    ~SessionLoads() { m_subscription.dispose(); }
    std::vector<std::shared_ptr<User>> users() const
    {
        std::lock_guard lock(m_mutex);
        return m_users;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<User>> m_users;
    Disposable m_subscription;
};

} // namespace

TEST_F(SessionTest, FetchServesTheLocalCopyAndRefreshesOnlyWhenAsked)
{
    // Without a copy, the service is asked.
    ServiceExpectation me = service.expect("GET", "/service/v1/me?deviceType=mac").reply(200, unregisteredUserJson);
    // The onboarding request runs behind the fetch, so it is allowed rather than expected:
    // verify() below comes before the wait for its result.
    service.allow("GET", "/service/v1/me/onboarding").reply(200, "{}");
    auto first = run(store().fetch(false));
    ASSERT_EQ(first->values().size(), 1u);
    EXPECT_EQ(first->values().front()->id(), "u1");
    ASSERT_TRUE(service.verify());
    // The refresh fetched the onboarding flags behind it.
    ASSERT_TRUE(waitFor([] { return UserStore::onboarding().has_value(); }));

    // With one, fetch(false) asks nothing and reads the team and onboarding
    // kept beside it.
    keyValues().save(QStringLiteral("team-t1"), Team(jsonObject(R"({"id":"t1","name":"Sales"})")));
    // A flag that the service's empty answer did not set marks the kept record, and the value in
    // memory is dropped below. The later equality can then only come from the record being read.
    Onboarding flags;
    flags.activityFeed = true;
    keyValues().save(Onboarding::key(), flags);
    UserStore::setOnboarding(std::nullopt);
    // Leaves a local copy of the registered user, after which the current user in memory is
    // emptied, so the next fetch has to read the copy.
    signInAs(registeredUserJson);
    Session::instance().setCurrentUser(nullptr);
    const int before = service.requestCount();
    auto cached = run(store().fetch(false));
    ASSERT_EQ(cached->values().size(), 1u);
    EXPECT_EQ(cached->values().front()->team(), "t1");
    EXPECT_EQ(store().currentUser(), cached->values().front());
    EXPECT_EQ(TeamStore::sharedInstance().currentTeam()->name, "Sales");
    EXPECT_EQ(UserStore::onboarding(), flags);
    EXPECT_EQ(service.requestCount(), before);

    // fetch(true) yields the copy at once and refreshes behind it.
    service.allow("GET", "/service/v1/me/devices/dev-1/config").reply(200, "{}");
    service.allow("GET", "/service/v1/teams/*").reply(200, "[]");
    service.allow("GET", "/service/v1/teams").reply(200, "[]");
    service.allow("GET", "/service/v1/integrations").reply(200, "[]");
    // The answer is held back until release(). That fetch(true) completes with one user in the
    // meantime proves it did not wait for the service.
    ServiceExpectation refreshed
        = service.expect("GET", "/service/v1/me?deviceType=mac").reply(200, registeredUserJson).held();
    auto forced = run(store().fetch(true));
    ASSERT_EQ(forced->values().size(), 1u);
    EXPECT_TRUE(forced->completed());
    ASSERT_TRUE(waitFor([&] { return refreshed.calls() == 1; }));
    refreshed.release();
    // Integrations are refreshed behind the user; waiting for them keeps this background work from
    // running on after the test body.
    ASSERT_TRUE(waitFor([&] { return IntegrationStore::instance().refreshed(); }));
}

TEST_F(SessionTest, RefreshFallsBackToTheLocalCopyOnlyWhenTheServiceCouldNotAnswer)
{
    // One row per kind of answer. A row without an error expects the local copy; 403 and 401
    // expect an error although a copy exists, and 503 without a copy ends as notFound rather than
    // as a server error.
    struct Case {
        const char *name;
        int status;
        bool withCopy;
        std::optional<APIError::Case> error; // none: yields the copy
    };
    const Case cases[] = {
        { "503 with a copy", 503, true, std::nullopt },
        { "400 with a copy", 400, true, std::nullopt },
        { "404 with a copy", 404, true, std::nullopt },
        { "503 without a copy", 503, false, APIError::Case::notFound },
        { "403", 403, true, APIError::Case::serverError },
        { "401", 401, true, APIError::Case::unauthorized },
    };
    service.allow("GET", "/service/v1/me/onboarding").reply(200, "{}");
    service.allow("GET", "/service/v1/me/devices/dev-1/config").reply(200, "{}");
    service.allow("GET", "/service/v1/teams/*").reply(200, "[]");
    service.allow("GET", "/service/v1/teams").reply(200, "[]");
    service.allow("GET", "/service/v1/integrations").reply(200, "[]");
    ExpectLog logged(systemCategory, QStringLiteral("API Error"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Signed out, so a 401 does not start a sign-out here.
        keyValues().removeKeychain(QString(UserStore::currentUserKey));
        Session::instance().setCurrentUser(nullptr);
        // cache() also makes its user current, so the current user is cleared once more. Otherwise
        // the checks on currentUser() would see this setup instead of the outcome of refresh().
        if (c.withCopy) {
            store().cache(std::make_shared<User>(jsonObject(registeredUserJson)));
            Session::instance().setCurrentUser(nullptr);
        }
        // A probe among the store's own work: its callback sets the flag when the store disposes
        // of it.
        Disposable perItem;
        bool perItemEnded = false;
        perItem = Disposable::create([&perItemEnded] { perItemEnded = true; });
        store().cancelable().add(perItem);
        // Both recorders start after the copy was cached, so they hold only what is announced from
        // the refresh on.
        Events users(store(), UserStoreAction::Case::user);
        SessionLoads loads;

        service.expect("GET", "/service/v1/me").reply(c.status);
        auto outcome = run(store().refresh());
        ASSERT_TRUE(service.verify());
        if (c.error) {
            EXPECT_EQ(outcome->apiError()->kind(), *c.error);
            EXPECT_TRUE(users.seen().empty());
            EXPECT_TRUE(loads.users().empty());
            EXPECT_FALSE(store().currentUser());
        } else {
            ASSERT_EQ(outcome->values().size(), 1u);
            EXPECT_EQ(outcome->values().front()->id(), "u1");
            EXPECT_EQ(store().currentUser(), outcome->values().front());
            // Falling back announces the user like a normal load: one user event, and one
            // userLoaded carrying the very object that was yielded.
            ASSERT_EQ(users.seen().size(), 1u);
            EXPECT_EQ(loads.users(), std::vector<std::shared_ptr<User>> { outcome->values().front() });
        }
        // Only a refused session drops the store's per-item work.
        EXPECT_EQ(perItemEnded, c.status == 401);
        // Ends the probe while the flag its callback writes to is still in scope.
        perItem.dispose();
    }
}

TEST_F(SessionTest, RefreshBringsTheUsersDependentRecordsUpToDate)
{
    signInAs(registeredUserJson);
    service.expect("GET", "/service/v1/me").reply(200, registeredUserJson);
    service.expect("GET", "/service/v1/me/onboarding").reply(200, R"({"followUpGem":true})");
    service.expect("GET", "/service/v1/me/devices/dev-1/config").reply(200, R"({"microsoftMessageLimit":4})");
    service.expect("GET", "/service/v1/teams/t1/members").reply(200, "[]");
    service.expect("GET", "/service/v1/teams").reply(200, R"([{"id":"t1","name":"Sales"}])");
    service.expect("GET", "/service/v1/integrations").reply(200, R"([{"type":"salesforce","status":"ok"}])");
    Events users(store(), UserStoreAction::Case::user);

    auto outcome = run(store().refresh());
    ASSERT_EQ(outcome->values().size(), 1u);
    EXPECT_EQ(users.seen().size(), 1u);
    // refresh() may yield the user before its dependent records have arrived, so the test waits
    // until the team marker, the integrations, the server config and the onboarding flags are all
    // present. Checking the expectations earlier could find some requests still under way.
    ASSERT_TRUE(waitFor([&] {
        return keyValues().get(QStringLiteral("team-t1-cached")) && IntegrationStore::instance().refreshed()
            && keyValues().get<ServerConfig>(ServerConfig::key()) && UserStore::onboarding();
    }));
    ASSERT_TRUE(service.verify());
    EXPECT_TRUE(UserStore::onboarding()->followUpGem);
    EXPECT_EQ(keyValues().get<ServerConfig>(ServerConfig::key())->microsoftMessageLimit, 4);
    EXPECT_EQ(TeamStore::sharedInstance().currentTeam()->id, "t1");
    EXPECT_TRUE(TeamStore::sharedInstance().refreshed());
    EXPECT_EQ(IntegrationStore::instance().integrations()->integrations,
        QList<Integration> { Integration(IntegrationType::salesforce, IntegrationStatus::ok) });

    // The team is current and loaded, the integrations fetched: the next
    // refresh takes both from what is kept.
    service.expect("GET", "/service/v1/me").reply(200, registeredUserJson);
    service.expect("GET", "/service/v1/me/onboarding").reply(200, "{}");
    service.expect("GET", "/service/v1/me/devices/dev-1/config").reply(200, "{}");
    const int before = service.requestCount();
    run(store().refresh());
    // The three are the user, the onboarding flags and the device config, the only requests
    // expected this time.
    ASSERT_TRUE(service.waitForRequests(before + 3));
    ASSERT_TRUE(service.verify());
}

TEST_F(SessionTest, TheLocalCopyIsASecretWithoutThePassword)
{
    // The two passwords have distinctive texts, because the bytes of the store file are later
    // searched for them.
    auto user = std::make_shared<User>(jsonObject(R"({"id":"u1","email":"ann@example.com",
        "accounts":[{"id":"a1","email":"ann@example.com","type":"imap","status":"ok",
                     "imap":{"username":"ann","password":"imap-Secret-9","host":"mail.example.com","port":993}}]})"));
    user->setPassword(QStringLiteral("pw-Ann-1234"));
    store().cache(user);

    const std::optional<QJsonObject> copy = storedCopy();
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->contains("password"));
    EXPECT_EQ(copy->value("id"), "u1");
    // It lives in the keychain only: no key-value row of the local store
    // holds it, and nothing in the store file carries either secret.
    EXPECT_EQ(Cache::sharedInstance().count(Query { .entity = KeyValue::entityName() }), 0);
    const QString storeFolder
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Orvanta/");
    QByteArray bytes;
    // With write-ahead logging SQLite keeps recent changes in the -wal file until a checkpoint
    // moves them to the main file, so a search of the main file alone could miss a secret just
    // written. A file that cannot be opened is skipped.
    for (const char *name : { "orvanta.sqlite", "orvanta.sqlite-wal" }) {
        QFile file(storeFolder + QLatin1String(name));
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll();
    }
    // Without any bytes the two checks below would pass while proving nothing, for instance if the
    // folder name had changed.
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains("pw-Ann-1234"));
    EXPECT_FALSE(bytes.contains("imap-Secret-9"));
}

TEST_F(SessionTest, CachingAnnouncesTheFirstSyncAndForgetsALeftTeam)
{
    // Clearing a team deletes its templates; the template subsystem is not
    // part of this process, so its entity is described here.
    if (!EntityRegistry::instance().entity("MessageTemplate"))
        EntityRegistry::instance().add(EntityDescription(
            "MessageTemplate", { { "id", AttributeType::String }, { "teamId", AttributeType::String } }));
    // The two users differ in two ways at once: the first has team t1 and no mailSynced, the
    // second has mailSynced and no team. Caching the second after the first is therefore both a
    // first sync and the leaving of a team.
    const char *unsyncedWithTeam = R"({"id":"u1","accounts":[{"id":"a1","type":"google","status":"ok","team":"t1"}]})";
    const char *syncedWithoutTeam = R"({"id":"u1","accounts":[{"id":"a1","type":"google","status":"ok",
        "mailSynced":"2024-01-01T00:00:00.000Z"}]})";
    store().cache(std::make_shared<User>(jsonObject(unsyncedWithTeam)));
    // Plants a kept record and then a current team for t1, so that the checks at the end can see
    // both being removed.
    keyValues().save(QStringLiteral("team-t1"), QStringLiteral("kept"));
    TeamStore::sharedInstance().setCurrentTeam(Team(jsonObject(R"({"id":"t1"})")));

    // userSynced comes while the previous user is still current.
    std::shared_ptr<User> currentAtEvent;
    // The callback writes to a local variable by reference, so the subscription is disposed of
    // before that variable is checked and goes out of scope.
    Disposable watching = store().subscribe([&](const UserStoreAction &action) {
        if (action.kind() == UserStoreAction::Case::userSynced)
            currentAtEvent = store().currentUser();
    });
    auto synced = std::make_shared<User>(jsonObject(syncedWithoutTeam));
    ASSERT_TRUE(synced->isSynced());
    store().cache(synced);
    watching.dispose();
    // Fails when no userSynced came at all; the team t1 on the next line identifies the previous
    // user, as the new one has none.
    ASSERT_TRUE(currentAtEvent);
    EXPECT_EQ(currentAtEvent->team(), "t1");
    EXPECT_EQ(store().currentUser(), synced);
    EXPECT_FALSE(keyValues().get(QStringLiteral("team-t1")));
    EXPECT_FALSE(TeamStore::sharedInstance().currentTeam());
}

TEST_F(SessionTest, ABurstOfRealtimeChangesRefreshesOnceAfterItEnds)
{
    signInAs(registeredUserJson);
    service.allow("GET", "/service/v1/me").reply(200, registeredUserJson);
    service.allow("GET", "/service/v1/me/onboarding").reply(200, "{}");
    service.allow("GET", "/service/v1/me/devices/dev-1/config").reply(200, "{}");
    service.allow("GET", "/service/v1/teams/*").reply(200, "[]");
    service.allow("GET", "/service/v1/teams").reply(200, "[]");
    service.allow("GET", "/service/v1/integrations").reply(200, "[]");
    store().subscribeToEvents();

    // Changes fall at 0, 1 and 2 seconds and the loop ends at 3. Each change starts the two
    // seconds of quiet anew, so the refresh is due at 4 seconds; after the next step to 3.9, 100
    // milliseconds remain.
    for (int i = 0; i < 3; ++i) {
        RealTime::sharedInstance().emit(RealTimeEvent(RealTimeEvent::Case::meUpdated));
        RealTime::sharedInstance().emit(RealTimeEvent::teamUpdated(std::nullopt)); // not followed here
        clock.advance(1.0);
    }
    clock.advance(0.9); // 1.9 s after the last change
    EXPECT_EQ(clock.nextDueIn(), std::optional<Duration>(std::chrono::milliseconds(100)))
        << "the refresh waits for the quiet to last 2 s";
    // Work already queued for Sync gets to run first, so a refresh started too early would show up
    // among the requests.
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_TRUE(requestsAt("/service/v1/me").empty());
    clock.advance(0.2);
    ASSERT_TRUE(waitFor([&] { return requestsAt("/service/v1/me").size() == 1; }));
    clock.advance(10.0);
    ASSERT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(requestsAt("/service/v1/me").size(), 1u);
}

TEST_F(SessionTest, AnInvalidMailboxIsAnnouncedAtMostOnceInFiveMinutes)
{
    const char *twoInvalid = R"({"id":"u1","accounts":[
        {"id":"a1","type":"google","status":"ok"},
        {"id":"a2","type":"google","status":"invalid"},
        {"id":"a3","type":"google","status":"invalid"}]})";
    store().cache(std::make_shared<User>(jsonObject(twoInvalid)));
    Events announced(store(), UserStoreAction::Case::needReauthentication);

    // Three checks at 0, 0 and 240 seconds give one announcement, for the first invalid mailbox in
    // the list. With 61 more seconds the clock stands at 301, past the 300 of the pause, and a2 is
    // announced again.
    store().checkForInvalidAccounts();
    store().checkForInvalidAccounts();
    clock.advance(4.0 * 60);
    store().checkForInvalidAccounts();
    ASSERT_EQ(announced.seen().size(), 1u);
    EXPECT_EQ(announced.seen().front().account()->id(), "a2");
    clock.advance(61.0);
    store().checkForInvalidAccounts();
    ASSERT_EQ(announced.seen().size(), 2u);
    EXPECT_EQ(announced.seen().back().account()->id(), "a2");

    // An alias is never consulted.
    store().cache(std::make_shared<User>(jsonObject(R"({"id":"u1","accounts":[{"id":"a1","type":"google","status":"ok"},
        {"id":"x1","type":"alias","status":"invalid","account":"a1"}]})")));
    ASSERT_EQ(store().currentUser()->aliases().size(), 1);
    store().checkForInvalidAccounts();
    EXPECT_EQ(announced.seen().size(), 2u);
}

TEST_F(SessionTest, ChangesToTheUserAreMadeBeforeTheServiceAnswers)
{
    auto user = std::make_shared<User>(jsonObject(R"({"id":"u1","email":"ann@example.com"})"));
    ExpectLog logged(systemCategory, QStringLiteral("Status Code: 500"));
    HttpRequest sent;
    std::optional<QString> lastNameWhileAsked;
    // Runs while the request is under way. It reads the caller's user at that moment, which shows
    // that the new last name was set before any answer came.
    service.expect("PATCH", "/service/v1/me").handle([&sent, &lastNameWhileAsked, user](const HttpRequest &r) {
        sent = r;
        lastNameWhileAsked = user->lastName();
        return HttpReply::empty(500);
    });
    auto failed = run(store().update(user, QStringLiteral("Ann"), QStringLiteral("Lee")));
    EXPECT_EQ(failed->apiError(), APIError::serverError());
    EXPECT_EQ(lastNameWhileAsked, "Lee");
    EXPECT_EQ(sent.json.toObject().value("lastName"), "Lee");
    // Refused: the caller's user shows what the service still has.
    EXPECT_EQ(user->firstName(), std::nullopt);
    EXPECT_EQ(user->lastName(), std::nullopt);

    service.expect("PATCH", "/service/v1/me").handle([&sent](const HttpRequest &r) {
        sent = r;
        return HttpReply::json(200, r.json);
    });
    auto changed = run(store().updateCredentials(user, QStringLiteral("ann@new.example"), QStringLiteral("pw-New-77")));
    ASSERT_EQ(changed->values().size(), 1u);
    EXPECT_EQ(changed->values().front()->email(), "ann@new.example");
    EXPECT_EQ(sent.json.toObject().value("password"), "pw-New-77");
    EXPECT_FALSE(store().currentUser()); // neither cached nor announced

    HttpRequest reset;
    service.expect("POST", "/service/v1/auth/reset").handle([&reset](const HttpRequest &r) {
        reset = r;
        return HttpReply::jsonText(200, R"({"sent":true})");
    });
    // Someone is signed in so that the missing Authorization header is a property of this request
    // and not just of having no session.
    signInAs(R"({"id":"u1"})");
    auto answered = run(store().requestPasswordReset(QStringLiteral("ann@example.com")));
    ASSERT_EQ(answered->values().size(), 1u);
    EXPECT_EQ(reset.body, "email=ann%40example.com");
    EXPECT_FALSE(reset.hasHeader("Authorization"));
}

// The password of a change of login address goes with that request only: the
// names saved after it, accepted or refused, carry none.
TEST_F(SessionTest, ThePasswordOfACredentialsChangeIsNotSentAgain)
{
    for (const int status : { 200, 400 }) {
        SCOPED_TRACE(status);
        auto user = std::make_shared<User>(jsonObject(R"({"id":"u1","email":"ann@example.com"})"));
        std::optional<ExpectLog> logged;
        if (status != 200)
            logged.emplace(systemCategory, QStringLiteral("Status Code: 400"));
        HttpRequest sent;
        service.expect("PATCH", "/service/v1/me").handle([&sent, status](const HttpRequest &r) {
            sent = r;
            return status == 200 ? HttpReply::json(200, r.json)
                                 : HttpReply::jsonText(400, R"({"errors":{"password":"wrong"}})");
        });
        run(store().updateCredentials(user, QStringLiteral("ann@new.example"), QStringLiteral("pw-Old-11")));
        EXPECT_EQ(sent.json.toObject().value("password"), "pw-Old-11");
        // The password is gone from the caller's user after either answer, so the next change
        // built from that user cannot carry it.
        EXPECT_EQ(user->password(), std::nullopt);

        service.expect("PATCH", "/service/v1/me").handle([&sent](const HttpRequest &r) {
            sent = r;
            return HttpReply::json(200, r.json);
        });
        run(store().update(user, QStringLiteral("Ann"), QStringLiteral("Lee")));
        EXPECT_EQ(sent.json.toObject().value("firstName"), "Ann");
        EXPECT_FALSE(sent.json.toObject().contains("password"));
        // An accepted address stays on the caller's user and goes out with the next change; a
        // refused one was taken back, so the old address is sent.
        EXPECT_EQ(sent.json.toObject().value("email"), status == 200 ? "ann@new.example" : "ann@example.com");
        EXPECT_TRUE(service.verify());
    }
}

// A refused change of the signed-in user's names or credentials is taken back
// from the caller's user and from its kept copy, even when the copy was
// written while the change was pending; a change the caller made again in the
// meantime stays.
TEST_F(SessionTest, ARefusedChangeOfTheUserIsTakenBack)
{
    // A row describes one kind of change by functions, so the same steps serve names and
    // credentials: change starts the request, field and setField reach the changed value, and key
    // finds it in the kept copy.
    struct Case {
        const char *name;
        std::function<Observable<std::shared_ptr<User>>(UserStore &, const std::shared_ptr<User> &)> change;
        // The changed field of the user and its key in the kept copy.
        std::function<std::optional<QString>(const User &)> field;
        std::function<void(User &, const QString &)> setField;
        const char *key;
    };
    const Case cases[] = {
        { "names",
            [](UserStore &s, const std::shared_ptr<User> &u) {
                return s.update(u, QStringLiteral("Anne"), QStringLiteral("Lee"));
            },
            [](const User &u) { return u.firstName(); }, [](User &u, const QString &v) { u.setFirstName(v); },
            "firstName" },
        { "credentials",
            [](UserStore &s, const std::shared_ptr<User> &u) {
                return s.updateCredentials(u, QStringLiteral("ann@new.example"), QStringLiteral("pw-New-77"));
            },
            [](const User &u) { return u.email(); }, [](User &u, const QString &v) { u.setEmail(v); }, "email" },
    };
    const QString again = QStringLiteral("changed-again");
    for (const Case &c : cases) {
        // The first round leaves the field alone while the request is pending, the second changes
        // it once more before the refusal arrives.
        for (const bool changedAgain : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (changedAgain ? ", changed again" : ""));
            const std::shared_ptr<User> user = signInAs(registeredUserJson);
            const std::optional<QString> before = c.field(*user);
            ASSERT_TRUE(before);
            ExpectLog logged(systemCategory, QStringLiteral("Status Code: 500"));
            std::optional<QString> whileAsked;
            // Order matters in this handler. The pending value is read and cached first, so the
            // kept copy holds the change about to be refused; only then may the field get its
            // third value, changed-again.
            service.expect("PATCH", "/service/v1/me").handle([&, user](const HttpRequest &) {
                whileAsked = c.field(*user);
                // Something else keeps the user while the change is pending.
                store().cache(user);
                if (changedAgain)
                    c.setField(*user, again);
                return HttpReply::empty(500);
            });
            auto failed = run(c.change(store(), user));
            EXPECT_EQ(failed->apiError(), APIError::serverError());
            // Shows that the change was already on the user when the request went out; without it,
            // the check for the old value would prove nothing.
            EXPECT_NE(whileAsked, before);
            EXPECT_TRUE(service.verify());
            EXPECT_EQ(store().currentUser(), user);
            if (changedAgain) {
                EXPECT_EQ(c.field(*user), again);
                // The checks below describe a change taken back and do not apply to a value the
                // caller has set since.
                continue;
            }
            EXPECT_EQ(c.field(*user), before);
            // The names row also set the last name Lee, which has to go as well; for the
            // credentials row the same holds of the password.
            EXPECT_EQ(user->lastName(), std::nullopt);
            EXPECT_EQ(user->password(), std::nullopt);
            const std::optional<QJsonObject> copy = storedCopy();
            ASSERT_TRUE(copy);
            // The handler had written the pending value to this copy, so finding the old one means
            // that the refusal led to the copy being rewritten as well.
            EXPECT_EQ(copy->value(QLatin1String(c.key)).toString(), *before);
        }
    }
}
