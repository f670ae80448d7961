// The team store against the service double: the team and its members read
// from the key-value store or fetched, the updates and the events they
// announce, the triggers that start them, invitations, team creation and the
// CRM sign-in address.
#include "support/LogCapture.h"
#include "support/SignedInStoreFixture.h"

#include "Base/Network/API.h"
#include "Observables/PublishSubject.h"
#include "Team/TeamStore.h"

#include <QJsonArray>

#include <mutex>

using namespace orvanta;
using namespace orvanta::test;
using namespace std::chrono_literals;

namespace {

// t1 is the team the signed-in user belongs to by default; t2 is there to show that the right one
// is picked and that the others are stored too.
const char *teamList = R"([{"id": "t1", "name": "Porthaven", "admins": ["u1"]}, {"id": "t2", "name": "Other"}])";
// The order matters: admins found through a fetch are expected in the order of this list.
const char *memberList = R"([{"id": "u1", "firstName": "Dana", "email": "dana@x.io"},
    {"id": "u2", "firstName": "Iris", "email": "iris@x.io"}, {"id": "u3", "firstName": "Teo", "email": "teo@x.io"}])";

class TeamStoreServiceTest : public SignedInStoreTest {
protected:
    void SetUp() override
    {
        SignedInStoreTest::SetUp();
        makeStore();
    }
    void TearDown() override
    {
        // The subscription goes before the store it listens to, and both go before the base class
        // takes down what they use.
        subscription.dispose();
        store.reset();
        SignedInStoreTest::TearDown();
    }

    // Also called in the middle of a test to start over with a store that has no current team and
    // is not refreshed. The key-value store is shared, so what was saved there stays.
    void makeStore()
    {
        subscription.dispose();
        store = std::make_unique<TeamStore>(TeamStore::Dependencies {
            .api = API::create(),
            .keyValues = &KeyValueStore::sharedInstance(),
            .realtime = realtime.asObservable(),
            .teamHistory = teamHistory.asObservable(),
            .refreshUser =
                [this] {
                    // The refresh is only counted. The store gets an empty Disposable back, and no
                    // user is loaded.
                    ++userRefreshes;
                    return Disposable();
                },
            .userTeam =
                [this] {
                    // Reads the team when the store asks, under the lock, as the question can come
                    // from another thread than the test's.
                    std::lock_guard lock(mutex);
                    return team;
                },
        });
        // Events are kept as text such as "new t1". A kind other than new_ is written as
        // "updated", so the two expected kinds can be compared as plain strings.
        subscription = store->subscribe([this](const TeamStoreAction &action) {
            std::lock_guard lock(mutex);
            events.push_back(
                (action.kind() == TeamStoreAction::Case::new_ ? QStringLiteral("new ") : QStringLiteral("updated "))
                + action.teamId());
        });
    }
    QStringList published() const
    {
        std::lock_guard lock(mutex);
        return events;
    }
    // Counts from the start of the test, so tests with several cases take the number before a step
    // and compare the difference.
    int requests(const QString &path) const { return int(requestsTo(path).size()); }
    static std::optional<QString> stored(const QString &key) { return KeyValueStore::sharedInstance().get(key); }
    // Lets the queued sync steps and the members' and team's answers land.
    bool settled(const std::function<bool()> &done)
    {
        // Each poll moves the virtual clock on by 100 ms, so delayed steps come due while waiting.
        // How far it moves depends on the number of polls; a test that checks an exact delay
        // advances the clock itself.
        return waitFor([&] {
            clock.advance(100ms);
            return done();
        });
    }

    // Tests push events into these two subjects as if they had come from the realtime connection
    // and the team's history sync.
    PublishSubject<RealTimeEvent> realtime;
    PublishSubject<HistorySyncAction> teamHistory;
    std::atomic<int> userRefreshes = 0;
    mutable std::mutex mutex;
    // With no value the user belongs to no team, and then even a forced getTeam() sends no
    // request.
    std::optional<QString> team = QStringLiteral("t1");
    QStringList events;
    std::unique_ptr<TeamStore> store;
    Disposable subscription;
};

TEST_F(TeamStoreServiceTest, TheTeamIsReadFromTheStoreOrFetchedAndAFailureChangesNothing)
{
    struct Case {
        const char *name;
        // A stored team and force are varied apart, as force is what makes the store pass over a
        // team it already has.
        bool cached; // a team "t1" named "Cached" stored before
        bool force;
        std::optional<QString> userTeam;
        int status;
        const char *body;
        int expectedRequests;
        std::optional<QString> yieldedName; // none: no team yielded
        bool fails;
        bool refreshedAfter;
    };
    // An empty list is a success: it yields one value holding no team and marks the store
    // refreshed. A failure yields an error and leaves it unrefreshed, and the "Cached" team in the
    // key-value store does not stand in for the answer.
    const Case cases[] = {
        { "stored, not forced", true, false, "t1", 200, teamList, 0, "Cached", false, false },
        { "stored but forced", true, true, "t1", 200, teamList, 1, "Porthaven", false, true },
        { "nothing stored", false, false, "t1", 200, teamList, 1, "Porthaven", false, true },
        { "an empty list", false, true, "t1", 200, "[]", 1, std::nullopt, false, true },
        { "no team", true, true, std::nullopt, 200, teamList, 0, std::nullopt, false, false },
        { "a failure", true, true, "t1", 500, R"({"error": "down"})", 1, std::nullopt, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears teams, members and marks at once, since all their keys start with "team-";
        // otherwise one case would find what the one before it saved.
        KeyValueStore::sharedInstance().removePrefix(QStringLiteral("team-"));
        if (c.cached)
            KeyValueStore::sharedInstance().save(
                QStringLiteral("team-t1"), Team(QJsonObject { { "id", "t1" }, { "name", "Cached" } }));
        {
            std::lock_guard lock(mutex);
            team = c.userTeam;
        }
        // A new store is needed because the current team and the refreshed state live in the store
        // object and would carry over from the last case.
        makeStore();
        const int before = requests("/service/v1/teams");
        service.allow("GET", "/service/v1/teams").reply(c.status, c.body);
        std::optional<ExpectLog> failureLog;
        // The log is expected just for cases that reach the service and fail there. The optional
        // lives to the end of the case, so it spans the request made below.
        if (c.status >= 400 && c.expectedRequests > 0)
            failureLog.emplace(systemCategory, QString::number(c.status));
        Outcome<std::optional<Team>> outcome;
        run(outcome, store->getTeam(c.force));
        EXPECT_EQ(requests("/service/v1/teams") - before, c.expectedRequests);
        EXPECT_EQ(outcome.error().has_value(), c.fails);
        if (!c.fails) {
            ASSERT_EQ(outcome.values().size(), 1u);
            const std::optional<Team> yielded = outcome.values().front();
            // Both sides are reduced to an optional name, so "no team" and "a team with another
            // name" fail in different, readable ways.
            EXPECT_EQ(yielded ? std::optional(yielded->name) : std::nullopt, c.yieldedName);
            EXPECT_EQ(store->currentTeam() ? std::optional(store->currentTeam()->name) : std::nullopt, c.yieldedName);
        } else {
            EXPECT_FALSE(store->currentTeam());
            // The stored team stays as it was.
            EXPECT_EQ(KeyValueStore::sharedInstance().get<Team>(QStringLiteral("team-t1"))->name, "Cached");
        }
        EXPECT_EQ(store->refreshed(), c.refreshedAfter);
        // A fetched list is stored team by team; an empty one writes nothing.
        if (c.expectedRequests == 1 && !c.fails && c.body == teamList) {
            EXPECT_EQ(KeyValueStore::sharedInstance().get<Team>(QStringLiteral("team-t2"))->name, "Other");
        }
        if (QByteArray(c.body) == "[]") {
            EXPECT_FALSE(stored(QStringLiteral("team-t1")));
        }
    }
}

TEST_F(TeamStoreServiceTest, AFirstUpdateAnnouncesTheTeamAsNewALaterOneDoesNothingAndAForcedOneAnnouncesAnUpdate)
{
    service.allow("GET", "/service/v1/teams/t1/members").reply(200, memberList);
    service.allow("GET", "/service/v1/teams").reply(200, teamList);

    // Nothing is marked as cached yet, so even an unforced update runs in full: members, then the
    // team, then the mark and the event.
    store->updateTeam(false);
    ASSERT_TRUE(settled([&] { return !published().isEmpty(); }));
    EXPECT_EQ(published(), QStringList { "new t1" });
    EXPECT_EQ(stored(QStringLiteral("team-t1-cached")), QStringLiteral("true"));
    EXPECT_EQ(store->getTeamMember("t1", "u2")->firstName, "Iris");
    EXPECT_EQ(store->currentTeam()->name, "Porthaven");
    // The members are asked for before the team.
    const std::vector<HttpRequest> all = service.requests();
    const auto at = [&](const char *path) {
        return std::find_if(all.begin(), all.end(), [&](const HttpRequest &r) { return r.path == path; }) - all.begin();
    };
    // Each side is the position of the first request to that path, so the smaller number is the
    // one sent first.
    EXPECT_LT(at("/service/v1/teams/t1/members"), at("/service/v1/teams"));

    const int before = service.requestCount();
    // The mark written by the first update makes this one stop before any request. The clock and
    // the queue are still run, so that a request sent late would be seen.
    store->updateTeam(false);
    clock.advance(1s);
    EXPECT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(service.requestCount(), before);
    EXPECT_EQ(published(), QStringList { "new t1" });

    // Forcing passes over the mark and fetches again. The event then says "updated", not "new".
    store->updateTeam(true);
    ASSERT_TRUE(settled([&] { return published().size() == 2; }));
    EXPECT_EQ(published(), (QStringList { "new t1", "updated t1" }));
}

TEST_F(TeamStoreServiceTest, ASecondUpdateWhileTheFirstWaitsForItsMembersCompletesAloneAndAFailureLeavesNoMark)
{
    // held() keeps the member list back until release(), so the first update is sure to be still
    // waiting when the second begins.
    ServiceExpectation members = service.allow("GET", "/service/v1/teams/t1/members").reply(200, memberList).held();
    service.allow("GET", "/service/v1/teams").reply(200, teamList);
    store->updateTeam(false);
    ASSERT_TRUE(service.waitForRequests(1));
    store->updateTeam(true);
    members.release();
    ASSERT_TRUE(settled([&] { return !published().isEmpty(); }));
    clock.advance(1s);
    EXPECT_TRUE(drain(Queue::Sync));
    // The unforced update would have announced "new t1" and the forced one announces "updated t1".
    // A single "updated t1" shows that the second took over and the first ended without an event.
    EXPECT_EQ(published(), QStringList { "updated t1" });

    // A failing member list: no mark, no event; the next unforced update tries again.
    KeyValueStore::sharedInstance().remove(QStringLiteral("team-t1-cached"));
    service.expect("GET", "/service/v1/teams/t1/members").reply(500);
    const ExpectLog failureLog(systemCategory, QStringLiteral("500"));
    store->updateTeam(false);
    // The count includes the member requests of the two updates above, so the third is the one
    // that fails.
    ASSERT_TRUE(settled([&] { return requests("/service/v1/teams/t1/members") >= 3; }));
    clock.advance(1s);
    EXPECT_TRUE(drain(Queue::Sync));
    EXPECT_FALSE(stored(QStringLiteral("team-t1-cached")));
    EXPECT_EQ(published(), QStringList { "updated t1" });
}

TEST_F(TeamStoreServiceTest, AdminsComeFromTheStoredMembersOrOneFetch)
{
    // Stored members get their id in capitals as first name, "U3" for u3, which sets them apart
    // from the names the service sends.
    const auto member = [](const char *id) {
        return TeamMember(QJsonObject { { "id", id }, { "firstName", QString::fromLatin1(id).toUpper() } });
    };
    struct Case {
        const char *name;
        QStringList admins;
        QStringList storedMembers;
        int expectedRequests;
        QStringList expected;
    };
    // When all admins are stored, the result follows the team's own admin order, u3 then u1. If
    // even one is missing the whole member list is fetched, and the result follows that list: u1,
    // u2, u3. An admin the fetch does not bring is left out without an error.
    const Case cases[] = {
        { "no admins", {}, {}, 0, {} },
        { "every admin stored", { "u3", "u1" }, { "u1", "u3" }, 0, { "u3", "u1" } },
        { "one of three missing", { "u3", "u1", "u2" }, { "u1", "u3" }, 1, { "u1", "u2", "u3" } },
        { "an admin in no member list", { "u9" }, {}, 1, {} },
    };
    service.allow("GET", "/service/v1/teams/t1/members").reply(200, memberList);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the stored members alone, so every case starts with exactly the ones it names.
        KeyValueStore::sharedInstance().removePrefix(QStringLiteral("team-t1-member"));
        for (const QString &id : c.storedMembers)
            KeyValueStore::sharedInstance().save("team-t1-member-" + id, member(id.toLatin1().constData()));
        const int before = requests("/service/v1/teams/t1/members");
        Outcome<std::vector<TeamMember>> outcome;
        run(outcome,
            store->admins(Team(QJsonObject { { "id", "t1" }, { "admins", QJsonArray::fromStringList(c.admins) } })));
        EXPECT_EQ(requests("/service/v1/teams/t1/members") - before, c.expectedRequests);
        ASSERT_EQ(outcome.values().size(), 1u);
        const std::vector<TeamMember> admins = outcome.values().front();
        QStringList ids;
        for (const TeamMember &found : admins)
            ids << found.id;
        EXPECT_EQ(ids, c.expected);
    }
    // The fetch replaced the stored members: one gone from a fresh list reads none.
    KeyValueStore::sharedInstance().save("team-t1-member-u7", member("u7"));
    Outcome<std::vector<TeamMember>> fetched;
    run(fetched, store->members("t1"));
    EXPECT_FALSE(store->getTeamMember("t1", "u7"));
    EXPECT_EQ(store->getTeamMember("t1", "u3")->firstName, "Teo");

    // Members with no id are skipped, and of a repeated id the first is kept;
    // a list that is no list of objects changes nothing.
    service.allow("GET", "/service/v1/teams/t1/members")
        .reply(200, R"([{"id": "u1", "firstName": "First"}, {"firstName": "Nobody"}, {"id": "", "firstName": "Empty"},
            {"id": "u1", "firstName": "Second"}])");
    Outcome<std::vector<TeamMember>> repeated;
    run(repeated, store->members("t1"));
    ASSERT_EQ(repeated.values().size(), 1u);
    const std::vector<TeamMember> kept = repeated.values().front();
    // Four entries come down to one: two have no usable id and the last repeats u1.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().firstName, "First");
    EXPECT_EQ(store->getTeamMember("t1", "u1")->firstName, "First");
    EXPECT_FALSE(store->getTeamMember("t1", ""));
    // Both bodies arrive with status 200. The first is no list, and the second is a list with one
    // entry that is no object; that entry spoils the whole list, so u9 is not stored although its
    // own entry is well formed.
    for (const char *body : { R"({"members": []})", R"([{"id": "u9"}, 3])" }) {
        SCOPED_TRACE(body);
        service.allow("GET", "/service/v1/teams/t1/members").reply(200, body);
        Outcome<std::vector<TeamMember>> bad;
        run(bad, store->members("t1"));
        ASSERT_TRUE(bad.apiError());
        // An answer of the wrong shape is reported as a server error, the same kind the sign-in
        // address gives for a url that is no text.
        EXPECT_EQ(bad.apiError()->kind(), APIError::Case::serverError);
        EXPECT_EQ(store->getTeamMember("t1", "u1")->firstName, "First");
        EXPECT_FALSE(store->getTeamMember("t1", "u9"));
    }
}

TEST_F(TeamStoreServiceTest, InvitationsCountOnlyTheAddressesTheServiceTook)
{
    struct Case {
        const char *name;
        QStringList failing; // addresses the service refuses
        bool noAnswer; // the refused ones' connection is dropped: a failure that is no refusal
        QStringList invited; // absent: the stream fails
        bool fails;
    };
    const QStringList three { "a@x.io", "b@x.io", "c@x.io" };
    // One address taken is enough for a success, and the result keeps the order asked for: with b
    // refused, a and c remain. A dropped connection counts like a refusal here.
    const Case cases[] = {
        { "all taken", {}, false, three, false },
        { "the second refused", { "b@x.io" }, false, { "a@x.io", "c@x.io" }, false },
        { "all refused", three, false, {}, true },
        { "the second unanswered", { "b@x.io" }, true, { "a@x.io", "c@x.io" }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // All cases share one store, so the events of the last case have to go before the next
            // one is checked.
            std::lock_guard lock(mutex);
            events.clear();
        }
        // Copied so that the handler holds its own values and does not refer to the loop's current
        // case.
        const QStringList failing = c.failing;
        const bool noAnswer = c.noAnswer;
        // Every address is sent in a request of its own, so the handler can answer by the email in
        // the body.
        service.allow("POST", "/service/v1/teams/t1/invites").handle([failing, noAnswer](const HttpRequest &r) {
            const QString email = r.json.toObject().value("email").toString();
            if (!failing.contains(email))
                return HttpReply::json(200, QJsonObject());
            if (noAnswer)
                return HttpReply::drop();
            return HttpReply::json(400, QJsonObject { { "error", "already a member" } });
        });
        std::optional<ExpectLog> failureLog;
        if (!c.failing.isEmpty())
            failureLog.emplace(
                systemCategory, c.noAnswer ? QStringLiteral("connection was lost") : QStringLiteral("400"));
        Outcome<QStringList> outcome;
        run(outcome, store->invite(three, "t1"));
        if (c.fails) {
            EXPECT_TRUE(outcome.apiError());
            EXPECT_TRUE(published().isEmpty());
        } else {
            ASSERT_EQ(outcome.values().size(), 1u);
            EXPECT_EQ(outcome.values().front(), c.invited);
            // One event for the whole call, not one per address: two or three people taken still
            // give a single "updated t1".
            EXPECT_EQ(published(), QStringList { "updated t1" });
        }
    }
}

TEST_F(TeamStoreServiceTest, ARealtimeTeamChangeRefreshesTheUserAndTeamHistoryChangesFoldIntoOneForcedUpdate)
{
    service.allow("GET", "/service/v1/teams/t1/members").reply(200, memberList);
    service.allow("GET", "/service/v1/teams").reply(200, teamList);
    Outcome<std::optional<Team>> fetched;
    // A forced fetch sets the refreshed state, so that the realtime event below has something to
    // clear.
    run(fetched, store->getTeam(true));
    ASSERT_TRUE(store->refreshed());

    // A history event for the same team must not refresh the user; the count staying at 0 tells it
    // apart from the team event that follows.
    realtime.onNext(RealTimeEvent::historyUpdated(QStringLiteral("t1"), 5));
    EXPECT_EQ(userRefreshes.load(), 0);
    realtime.onNext(RealTimeEvent::teamUpdated(QStringLiteral("t1")));
    // Both effects are checked with no wait, as they happen while the event is being delivered.
    EXPECT_FALSE(store->refreshed());
    EXPECT_EQ(userRefreshes.load(), 1);

    // Two changes a second apart: one forced update, two seconds after the second.
    const int before = requests("/service/v1/teams/t1/members");
    teamHistory.onNext(HistorySyncAction::teamUpdated());
    // A deletion sent along with the first change adds no update of its own to the one expected
    // below.
    teamHistory.onNext(HistorySyncAction::deleted(HistoryObject::contact, {}));
    clock.advance(1s);
    teamHistory.onNext(HistorySyncAction::teamUpdated());
    // Changes come at 0 and 1 s, so the update is due at 3 s. This step stops at 2.9 s, which is
    // already past two seconds from the first change, and no request may have gone out.
    clock.advance(1900ms);
    EXPECT_TRUE(drain(Queue::History));
    EXPECT_EQ(requests("/service/v1/teams/t1/members"), before);
    ASSERT_TRUE(settled([&] { return !published().isEmpty(); }));
    // Runs well past another two-second wait, so a second update left over from the first changes
    // would show up in the counts below.
    clock.advance(3s);
    EXPECT_TRUE(drain(Queue::Sync));
    EXPECT_EQ(published(), QStringList { "updated t1" });
    EXPECT_EQ(requests("/service/v1/teams/t1/members"), before + 1);
}

TEST_F(TeamStoreServiceTest, ATeamIsCreatedForAMailboxAndTheCrmAddressIsTheAnswersUrl)
{
    service.expect("POST", "/service/v1/teams").reply(200, R"({"id": "t9", "name": "New", "admins": ["u1"]})");
    Outcome<Team> created;
    run(created, store->create("New", "acc-1"));
    ASSERT_EQ(created.values().size(), 1u);
    EXPECT_EQ(created.values().front().id, "t9");
    EXPECT_EQ(requestsTo("/service/v1/teams").back().json.toObject(),
        (QJsonObject { { "name", "New" }, { "account", "acc-1" } }));
    // Creating a team just returns it. It is not announced and does not become the current team.
    EXPECT_TRUE(published().isEmpty());
    EXPECT_FALSE(store->currentTeam());

    struct Case {
        const char *name;
        const char *body;
        std::optional<QString> url; // none: serverError
    };
    const Case cases[] = {
        { "a text", R"({"url": "https://crm.invalid/signin?grant=1"})", "https://crm.invalid/signin?grant=1" },
        { "a number", R"({"url": 3})", std::nullopt },
        { "a list", R"({"url": ["x"]})", std::nullopt },
        { "absent", "{}", std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The slash in the id "t/1" has to be sent as %2F; left as it is, it would split the path
        // into one part more.
        service.allow("POST", "/service/v1/teams/t%2F1/crm/login").reply(200, c.body);
        Outcome<std::optional<QString>> outcome;
        run(outcome, store->salesforceLoginUrl("t/1"));
        if (c.url) {
            ASSERT_EQ(outcome.values().size(), 1u);
            EXPECT_EQ(outcome.values().front(), c.url);
        } else {
            // The request itself succeeds with 200, so this error comes from reading the body: a
            // missing url is a failure and not an empty result.
            ASSERT_TRUE(outcome.apiError());
            EXPECT_EQ(outcome.apiError()->kind(), APIError::Case::serverError);
        }
        const QJsonObject expectedBody { { "type", "salesforce" } };
        EXPECT_EQ(requestsTo("/service/v1/teams/t%2F1/crm/login").back().json.toObject(), expectedBody);
    }
}

} // namespace
