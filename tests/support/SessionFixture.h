#pragma once

// Shared by the session store's tests: the service double, a virtual clock,
// the test configuration and the shared store, with helpers for the records
// a session leaves behind.

#include "support/Fixtures.h"

#include "Base/Network/API.h"
#include "Base/Network/SessionToken.h"
#include "KeyValue/KeyValueStore.h"
#include "Reporting/Analytics.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include "support/LogCapture.h"
#include "support/Outcome.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <memory>

namespace orvanta::test {

inline const QString systemCategory = QStringLiteral("orvanta.system");

// A user of this computer (deviceId "device-1", the test configuration's),
// registered as "dev-1", with one mailbox of team "t1".
inline const char *const registeredUserJson = R"({
    "id": "u1", "email": "ann@example.com", "firstName": "Ann",
    "accounts": [{"id": "a1", "email": "ann@example.com", "type": "google", "status": "ok", "team": "t1"}],
    "devices": [{"id": "dev-1", "deviceId": "device-1", "type": "desktop", "platform": "osx"}]
})";

// The same user before this computer was registered, without a team.
inline const char *const unregisteredUserJson = R"({
    "id": "u1", "email": "ann@example.com",
    "accounts": [{"id": "a1", "email": "ann@example.com", "type": "google", "status": "ok"}],
    "devices": []
})";

class SessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        service.exportEnvironment();
        // Usage events go out on a queue of their own, possibly after the
        // test has ended; only a test that waits for them posts them.
        if (postsUsageEvents())
            service.allow("POST", "/service/v1/analytics/track");
        else
            Analytics::stopTracking();
    }
    // Work the session left in the background ends before the double does.
    void TearDown() override { store().clear(); }
    virtual bool postsUsageEvents() const { return false; }

    UserStore &store() { return UserStore::sharedInstance(); }
    KeyValueStore &keyValues() { return KeyValueStore::sharedInstance(); }

    void storeToken(const QString &token = QStringLiteral("tok-1")) { ASSERT_TRUE(SessionToken::save(token)); }
    // Signs in from the local copy, as a start with a stored session does.
    std::shared_ptr<User> signInAs(const char *json)
    {
        storeToken();
        auto user = std::make_shared<User>(jsonObject(json));
        store().cache(user);
        return user;
    }
    // The local copy of the user, parsed.
    std::optional<QJsonObject> storedCopy()
    {
        const std::optional<QString> text = keyValues().getKeychain(QString(UserStore::currentUserKey), true);
        if (!text)
            return std::nullopt;
        return QJsonDocument::fromJson(text->toUtf8()).object();
    }
    template<class T> static std::unique_ptr<Outcome<T>> run(const Observable<T> &stream)
    {
        auto outcome = std::make_unique<Outcome<T>>();
        outcome->subscribe(stream);
        EXPECT_TRUE(outcome->waitForEnd());
        return outcome;
    }
    // The requests the double saw on exactly that path.
    std::vector<HttpRequest> requestsAt(const QString &path) const
    {
        std::vector<HttpRequest> seen;
        for (const HttpRequest &request : service.requests())
            if (request.path == path)
                seen.push_back(request);
        return seen;
    }
    // The requests the double saw on paths starting with prefix.
    std::vector<HttpRequest> requestsTo(const QString &prefix) const
    {
        std::vector<HttpRequest> seen;
        for (const HttpRequest &request : service.requests())
            if (request.path.startsWith(prefix))
                seen.push_back(request);
        return seen;
    }

    VirtualClock &clock = VirtualClock::install();
    std::shared_ptr<TestCoreConfiguration> configuration = TestCoreConfiguration::configure();
    ServiceDouble service;
};

// The same, for a test that waits for its usage events to arrive.
class SessionWithUsageTest : public SessionTest {
protected:
    bool postsUsageEvents() const override { return true; }
};

} // namespace orvanta::test
