// The session seam: the one accessor of the session token (with the move of
// an older version's token), the signed-in user's changes as followers see
// them, and where the token goes on the wire.
#include "support/Outcome.h"
#include "support/ScriptedKeychain.h"

#include "Base/Network/API.h"
#include "Base/Network/Session.h"
#include "Base/Network/SessionToken.h"
#include "KeyValue/KeyValueStore.h"
#include "KeyValue/MemoryKeychain.h"
#include "User/User.h"

#include "support/RemoteLogCapture.h"
#include "support/ServiceDouble.h"
#include "support/ServiceRequestFixture.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QSettings>

#include <atomic>
#include <functional>

using namespace orvanta;
using namespace orvanta::test;

namespace {

QSettings defaults()
{
    return QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"));
}

const QString sessionKey(SessionToken::keychainKey);

class SessionTokenTest : public testing::Test {
protected:
    // The user defaults outlive a test in this process: an older token one
    // case leaves there would be read by the next.
    SessionTokenTest() { defaults().remove("authToken"); }
    ~SessionTokenTest() override { defaults().remove("authToken"); }

    // A new store over the same keychain, as after a restart: nothing in memory.
    std::unique_ptr<KeyValueStore> restarted() const
    {
        return std::make_unique<KeyValueStore>(Cache::sharedInstance(), keychain);
    }

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    std::shared_ptr<ScriptedKeychain> keychain = std::make_shared<ScriptedKeychain>();
    std::unique_ptr<KeyValueStore> store = restarted();
};

} // namespace

TEST_F(SessionTokenTest, SavedReadAndRemovedInTheKeychainWithoutExpiry)
{
    EXPECT_EQ(SessionToken::read(*store), std::nullopt);

    ASSERT_TRUE(SessionToken::save("tok-1", *store));
    EXPECT_EQ(keychain->get(sessionKey).value, "tok-1");
    EXPECT_FALSE(defaults().contains(sessionKey)); // no expiry date
    EXPECT_EQ(SessionToken::read(*store), "tok-1");
    EXPECT_EQ(SessionToken::read(*restarted()), "tok-1"); // from the keychain

    ASSERT_TRUE(SessionToken::save("tok-2", *store));
    EXPECT_EQ(SessionToken::read(*store), "tok-2");

    ASSERT_TRUE(SessionToken::remove(*store));
    EXPECT_EQ(keychain->get(sessionKey).value, std::nullopt);
    EXPECT_EQ(SessionToken::read(*store), std::nullopt);
    EXPECT_EQ(SessionToken::read(*restarted()), std::nullopt);
}

// A token an earlier version kept in the user defaults moves into the
// keychain on its first read, once.
TEST_F(SessionTokenTest, AnOlderTokenMovesFromTheUserDefaultsOnce)
{
    defaults().setValue("authToken", "legacy-token");
    EXPECT_EQ(SessionToken::read(*store), "legacy-token");
    EXPECT_EQ(keychain->get(sessionKey).value, "legacy-token");
    EXPECT_FALSE(defaults().contains("authToken"));
    EXPECT_FALSE(defaults().contains(sessionKey)); // no expiry

    const int reads = keychain->reads;
    EXPECT_EQ(SessionToken::read(*store), "legacy-token"); // from memory
    EXPECT_EQ(keychain->reads, reads);
    EXPECT_EQ(SessionToken::read(*restarted()), "legacy-token"); // from the keychain

    // A stored token wins; the older place is only looked at without one.
    defaults().setValue("authToken", "another");
    EXPECT_EQ(SessionToken::read(*restarted()), "legacy-token");
    EXPECT_TRUE(defaults().contains("authToken"));
    // Other secrets never look there.
    EXPECT_EQ(store->getKeychain("accountToken-x"), std::nullopt);
    EXPECT_TRUE(defaults().contains("authToken"));
}

TEST_F(SessionTokenTest, AnOlderTokenStaysWhereItIsWhenTheKeychainRefusesIt)
{
    defaults().setValue("authToken", "legacy-token");
    keychain->failReads = true; // a failed read counts as a missing item
    keychain->failWrites = true;
    RemoteLogCapture remote;
    EXPECT_EQ(SessionToken::read(*store), "legacy-token");
    EXPECT_EQ(defaults().value("authToken"), "legacy-token");
    EXPECT_EQ(remote.logsWithMessage("Failed to save keychain token").size(), 1u);
    EXPECT_FALSE(remote.anyContains("legacy-token"));
}

TEST_F(SessionTokenTest, AnEmptyOlderTokenIsNoToken)
{
    defaults().setValue("authToken", "");
    EXPECT_EQ(SessionToken::read(*store), std::nullopt);
    EXPECT_EQ(keychain->get(sessionKey).value, std::nullopt);
}

namespace {

// Every change one session announced while it was followed.
struct Follower {
    explicit Follower(Session &session)
        : subscription(session.subscribe([this](const SessionChange &change) { seen.push_back(change); }))
    {
    }
    ~Follower() { subscription.dispose(); }

    std::vector<SessionChange> seen;
    Disposable subscription;
};

std::shared_ptr<User> userWithId(const QString &id)
{
    return std::make_shared<User>(QJsonObject { { "id", id } });
}

} // namespace

TEST(SessionChanges, FollowersSeeLoadsAndSignOutsButNotPlainReplacements)
{
    // Another test in this process may have left a user in the process-wide
    // session: what matters is that nothing here reaches it.
    const std::shared_ptr<User> processWide = Session::instance().currentUser();
    Session session;
    const std::shared_ptr<User> first = userWithId("u1");
    const std::shared_ptr<User> second = userWithId("u2");
    Follower follower(session);

    session.setCurrentUser(first);
    EXPECT_EQ(session.currentUser(), first);
    EXPECT_TRUE(session.hasSignedInUser());
    EXPECT_TRUE(follower.seen.empty());

    session.setCurrentUser(second);
    session.announceUserLoaded(second);
    session.setCurrentUser(nullptr);
    session.announceSignedOut();
    EXPECT_FALSE(session.hasSignedInUser());

    ASSERT_EQ(follower.seen.size(), 2u);
    EXPECT_EQ(follower.seen[0].kind, SessionChange::Kind::userLoaded);
    EXPECT_EQ(follower.seen[0].user, second);
    EXPECT_EQ(follower.seen[1].kind, SessionChange::Kind::signedOut);
    EXPECT_EQ(follower.seen[1].user, nullptr);

    // A follower that left hears nothing more; one that came later hears
    // only what followed.
    follower.subscription.dispose();
    Follower later(session);
    session.announceUserLoaded(first);
    EXPECT_EQ(follower.seen.size(), 2u);
    ASSERT_EQ(later.seen.size(), 1u);
    EXPECT_EQ(later.seen[0].user, first);

    // Sessions are apart: the process-wide one heard none of it.
    EXPECT_EQ(Session::instance().currentUser(), processWide);
}

TEST(SessionChanges, AReaderKeepsTheUserItGotWhileItIsReplaced)
{
    Session session;
    session.setCurrentUser(userWithId("u1"));
    const std::shared_ptr<User> held = session.currentUser();
    session.setCurrentUser(userWithId("u2"));
    ASSERT_TRUE(held);
    EXPECT_EQ(held->id(), "u1");
    EXPECT_EQ(session.currentUser()->id(), "u2");
}

namespace {

class AuthorizationHeader : public ServiceRequestFixture {
protected:
    std::shared_ptr<API> api = API::create();
};

template<class T> std::function<bool()> sending(const Observable<T> &stream)
{
    return [stream] {
        Outcome<T> outcome;
        outcome.subscribe(stream);
        return outcome.waitForEnd() && outcome.completed();
    };
}

} // namespace

// The session token goes to the service and nowhere else: not into the form
// post, not to a provider (which gets its own token), not to the storage an
// upload is put to.
TEST_F(AuthorizationHeader, OnlyServiceRequestsCarryTheSessionToken)
{
    service.allow("GET", "/service/*").reply(200, "{}");
    service.allow("POST", "/service/*").reply(200, "{}");
    service
        .allow("POST", "/service/v1/uploads/url") // the newer route wins
        .reply(200, QJsonObject { { "url", service.url("/storage/put-here").toString() }, { "cloudFile", "c1" } });
    service.allow("PATCH", "/service/*").reply(200, "{}");
    service.allow("PUT", "/storage/*").reply(200);
    service.allow("GET", "/google/*").reply(200, R"({"data": "AQID"})");
    service.allow("GET", "/outlook/*").reply(200, R"({"ContentBytes": "AQID"})");

    const struct {
        const char *name;
        std::function<bool()> send;
        QByteArray path; // of the request whose header is looked at
        QByteArray authorization; // null: none
    } cases[] = {
        { "request", sending(api->request(HTTPMethod::get, "v1/me", std::nullopt)), "/service/v1/me",
            "ZQ session-secret" },
        { "requestData", sending(api->requestData(HTTPMethod::post, "v1/files", QJsonObject { { "a", 1 } })),
            "/service/v1/files", "ZQ session-secret" },
        { "requestEmpty", sending(api->requestEmpty(HTTPMethod::patch, "v1/me")), "/service/v1/me",
            "ZQ session-secret" },
        { "requestPostForm", sending(api->requestPostForm("v1/auth/reset", StringDictionary { { "e", "a" } })),
            "/service/v1/auth/reset", {} },
        { "gmail", sending(api->gmailRequest(HTTPMethod::get, "v1/users/me/labels", "tok-g", std::nullopt)),
            "/google/gmail/v1/users/me/labels", "Bearer tok-g" },
        { "calendar", sending(api->googleCalendarRequest(HTTPMethod::get, "v3/calendars", "tok-c", std::nullopt)),
            "/google/calendar/v3/calendars", "Bearer tok-c" },
        { "outlook", sending(api->office365Request(HTTPMethod::get, "v2.0/me", "tok-o", std::nullopt, std::nullopt)),
            "/outlook/api/v2.0/me", "Bearer tok-o" },
        { "upload, asking for the address", sending(api->upload(QByteArray("bytes"))), "/service/v1/uploads/url",
            "ZQ session-secret" },
        { "upload, putting the bytes", sending(api->upload(QByteArray("bytes"))), "/storage/put-here", {} },
        { "download", sending(api->download(HTTPMethod::get, AccountType::office365, "v1/a", "tok-d", {}, {})),
            "/outlook/api/v1/a", "Bearer tok-d" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = service.requests().size();
        ASSERT_TRUE(c.send());
        const std::vector<HttpRequest> requests = service.requests();
        const auto sent = std::find_if(requests.begin() + long(before), requests.end(),
            [&](const HttpRequest &request) { return request.path.toUtf8() == c.path; });
        ASSERT_NE(sent, requests.end());
        EXPECT_EQ(sent->header("Authorization"), c.authorization);
        EXPECT_EQ(sent->hasHeader("Authorization"), !c.authorization.isNull());
    }
}
