// This computer's device registration, the server configuration and the
// onboarding flags.
#include "support/SessionFixture.h"

#include "Base/Network/Session.h"
#include "SupportingFiles/ServerConfig.h"
#include "User/Device.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The routes a refresh of a user without a team ends in.
void allowRefreshOf(ServiceDouble &service, const char *userJson)
{
    // The device id in the last path has to be the one in the user JSON passed in. A user whose
    // current device had another id would ask for a config path that has no route here.
    service.allow("GET", "/service/v1/me").reply(200, userJson);
    service.allow("GET", "/service/v1/me/onboarding").reply(200, "{}");
    service.allow("GET", "/service/v1/me/devices/dev-1/config").reply(200, "{}");
}

// The token "push-0" appears nowhere else in what this test sends or answers, so finding it later
// in a request shows that it was taken from the refreshed user's device record.
const char *const registeredWithoutTeam = R"({"id":"u1",
    "devices":[{"id":"dev-1","deviceId":"device-1","type":"desktop","platform":"osx","deviceToken":"push-0"}]})";

} // namespace

// The two preconditions are removed one at a time: first a cached user without a token, then a
// token without a current user. The request count is cumulative, so the single check at the end
// covers both calls.
TEST_F(SessionTest, NothingIsRegisteredWithoutASignedInLoadedUser)
{
    // No route: any request would fail the test.
    store().cache(std::make_shared<User>(jsonObject(unregisteredUserJson)));
    store().updateCurrentDevice(QStringLiteral("push-1")); // no token
    storeToken();
    Session::instance().setCurrentUser(nullptr);
    store().updateCurrentDevice(QStringLiteral("push-1")); // user not loaded
    EXPECT_EQ(service.requestCount(), 0);
    // The push token given to a refused call must not stay behind on the shared current device, or
    // a later registration could mistake it for one already set.
    EXPECT_FALSE(Device::currentDevice()->deviceToken); // nothing was changed either
}

// The path is POST for an unknown computer, then a refresh of the user, then PATCH once the
// refreshed user's devices include this computer. The signed-in user starts with an empty device
// list, so the wait on currentDevice() cannot succeed before the registration has been answered.
TEST_F(SessionTest, ThisComputerIsAddedOnceAndUpdatedAfterwards)
{
    signInAs(R"({"id":"u1","devices":[]})");
    HttpRequest added;
    service.expect("POST", "/service/v1/me/devices").handle([&added](const HttpRequest &r) {
        added = r;
        return HttpReply::json(200, QJsonObject { { "id", "dev-1" }, { "deviceId", "device-1" } });
    });
    // These routes must exist before the call below, because the refresh follows the POST without
    // any further step by the test.
    allowRefreshOf(service, registeredWithoutTeam);

    store().updateCurrentDevice(QStringLiteral("push-1"));
    ASSERT_TRUE(waitFor([&] { return store().currentUser()->currentDevice() != nullptr; }));
    const QJsonObject body = added.json.toObject();
    EXPECT_EQ(body.value("deviceId"), "device-1");
    EXPECT_EQ(body.value("platform"), "osx");
    EXPECT_EQ(body.value("type"), "desktop");
    EXPECT_EQ(body.value("deviceToken"), "push-1");

    // Registered now: an update of the record, keeping its push token when
    // none is given.
    std::vector<HttpRequest> updates;
    // The handler appends to the vector while the test polls its size, so both sides take this
    // lock. The polling lambdas release it between attempts, otherwise the handler could never add
    // its request.
    std::mutex mutex;
    service.expect("PATCH", "/service/v1/me/devices/dev-1").times(2).handle([&](const HttpRequest &r) {
        std::lock_guard lock(mutex);
        updates.push_back(r);
        return HttpReply::json(200, r.json);
    });
    store().updateCurrentDevice();
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(mutex);
        return updates.size() == 1;
    }));
    // Sent only after the first PATCH has been recorded, which fixes the order: updates[0] is the
    // call without a token and updates[1] the one with "push-2".
    store().updateCurrentDevice(QStringLiteral("push-2"), 7);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(mutex);
        return updates.size() == 2;
    }));
    ASSERT_TRUE(service.verify());
    std::lock_guard lock(mutex);
    EXPECT_EQ(updates[0].json.toObject().value("deviceToken"), "push-0");
    EXPECT_EQ(updates[1].json.toObject().value("deviceToken"), "push-2");
    // The call passed 7 as its second argument, yet the body has no "badge" key.
    EXPECT_FALSE(updates[1].json.toObject().contains("badge"));
}

// A 404 takes both roles: its status is logged like that of any failed reply, but the caller sees
// success and the deletion message is written. With 500 and 400 the caller gets the error, its
// display message is logged too, and the success line must be absent.
TEST_F(SessionTest, DeletingADeviceThatIsGoneAlreadySucceeds)
{
    struct Case {
        const char *name;
        int status;
        std::optional<APIError> error;
    };
    const Case cases[] = {
        { "deleted", 200, std::nullopt },
        { "gone already", 404, std::nullopt },
        { "server error", 500, APIError::serverError() },
        { "refused", 400, APIError::badRequest(std::nullopt) },
    };
    // The slash in the id has to travel as %2F. Left as it is, it would split the path into one
    // more segment and miss the route. The log line names the device by its deviceId, "device-7",
    // not by this id.
    auto device = std::make_shared<Device>(jsonObject(R"({"id":"dev/7","deviceId":"device-7"})"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ExpectLog> blocked;
        std::optional<ExpectLog> shown;
        if (c.status >= 400)
            blocked.emplace(systemCategory, QStringLiteral("Status Code: %1").arg(c.status));
        if (c.error)
            shown.emplace(systemCategory, c.error->displayMessage());
        service.expect("DELETE", "/service/v1/me/devices/dev%2F7").reply(c.status);
        // A new capture for each case keeps the success line of an earlier case, such as
        // "deleted", from being found while "server error" is checked.
        LogCapture logs;
        auto outcome = run(store().deleteDevice(device));
        ASSERT_TRUE(service.verify());
        EXPECT_EQ(outcome->apiError(), c.error);
        EXPECT_EQ(logs.contains(QStringLiteral("Device with deviceId device-7 successfully deleted!"), systemCategory),
            !c.error);
    }
}

TEST_F(SessionTest, ServerConfigurationIsAskedOnlyForARegisteredDevice)
{
    // Not registered yet: nothing is asked (any request would fail the test).
    signInAs(unregisteredUserJson);
    store().updateServerConfigs();
    EXPECT_EQ(service.requestCount(), 0);

    signInAs(registeredUserJson);
    // The id in the reply plays no part in storage: the copy is read back under the fixed
    // ServerConfig::key().
    service.expect("GET", "/service/v1/me/devices/dev-1/config")
        .reply(200, R"({"id":"ignored","googleBatchFetchSize":50,"microsoftFetchDelay":3})");
    store().updateServerConfigs();
    ASSERT_TRUE(waitFor([&] { return keyValues().get<ServerConfig>(ServerConfig::key()).has_value(); }));
    const ServerConfig kept = *keyValues().get<ServerConfig>(ServerConfig::key());
    EXPECT_EQ(kept.googleBatchFetchSize, 50);
    EXPECT_EQ(kept.microsoftFetchDelay, 3);

    // A failure keeps the previous copy.
    ExpectLog failed(systemCategory, QStringLiteral("Status Code: 503"));
    service.expect("GET", "/service/v1/me/devices/dev-1/config").reply(503);
    store().updateServerConfigs();
    // The count runs over the whole test: none for the unregistered user, one for the successful
    // fetch, one for this failure. A request that has arrived may not have been answered yet, so
    // the log line is awaited as well before the stored copy is compared.
    ASSERT_TRUE(service.waitForRequests(2));
    ASSERT_TRUE(waitFor([&] { return failed.matched() == 1; }));
    EXPECT_EQ(keyValues().get<ServerConfig>(ServerConfig::key()), kept);
}

TEST_F(SessionTest, OnboardingFlagsComeFromTheLocalCopyUnlessForced)
{
    signInAs(registeredUserJson);
    service.expect("GET", "/service/v1/me/onboarding").reply(200, R"({"sendMessage":true})");
    auto fetched = run(store().getOnboarding(false)); // nothing kept yet
    ASSERT_EQ(fetched->values().size(), 1u);
    EXPECT_TRUE(fetched->values().front().sendMessage);
    EXPECT_EQ(keyValues().get<Onboarding>(Onboarding::key()), fetched->values().front());

    // Clears the flags in memory but leaves the stored copy. The next read must therefore come
    // from storage, and it must also put the flags back in memory.
    UserStore::setOnboarding(std::nullopt);
    auto kept = run(store().getOnboarding(false));
    EXPECT_EQ(kept->values(), fetched->values());
    EXPECT_EQ(UserStore::onboarding(), fetched->values().front());
    ASSERT_TRUE(service.verify()); // no second request

    service.expect("GET", "/service/v1/me/onboarding").reply(200, R"({"calInviteGem":true})");
    auto forced = run(store().getOnboarding(true));
    ASSERT_EQ(forced->values().size(), 1u);
    EXPECT_TRUE(forced->values().front().calInviteGem);

    // A change the service refuses stays current in memory only.
    Onboarding changed = forced->values().front();
    changed.followUpGem = true;
    ExpectLog failed(systemCategory, QStringLiteral("Status Code: 500"));
    HttpRequest sent;
    service.expect("PATCH", "/service/v1/me/onboarding").handle([&sent](const HttpRequest &r) {
        sent = r;
        return HttpReply::empty(500);
    });
    store().updateOnboarding(changed);
    // Checked straight after the call, without waiting: the change is current in memory before the
    // service has answered. After the logged failure the same check shows that it is not rolled
    // back.
    EXPECT_EQ(UserStore::onboarding(), changed);
    ASSERT_TRUE(waitFor([&] { return failed.matched() == 1; }));
    EXPECT_EQ(sent.json.toObject(), changed.json());
    EXPECT_EQ(UserStore::onboarding(), changed);
    // An unforced read returns the stored copy, which still holds the forced answer without
    // followUpGem, because the refused change never reached storage.
    EXPECT_EQ(run(store().getOnboarding(false))->values().front(), forced->values().front());

    // An accepted change is kept as the service answered it.
    service.expect("PATCH", "/service/v1/me/onboarding").reply(200, R"({"shareLinkGem":true})");
    store().updateOnboarding(changed);
    // The change sent has no shareLinkGem, so seeing that flag means the reply has been applied.
    // The reply replaces the flags as a whole instead of merging: followUpGem was sent as true and
    // is false afterwards.
    ASSERT_TRUE(waitFor([&] { return UserStore::onboarding() && UserStore::onboarding()->shareLinkGem; }));
    EXPECT_FALSE(UserStore::onboarding()->followUpGem);
    // Waited for separately, since the new value in memory does not yet show that the stored copy
    // was written.
    ASSERT_TRUE(waitFor([&] { return keyValues().get<Onboarding>(Onboarding::key()) == UserStore::onboarding(); }));
}
