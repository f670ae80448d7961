#pragma once

// Shared by the tests of the session store's operations against the service
// double: a configured core on virtual time, a session token, the store's
// events, and the usage events that reached the double.

#include "support/Fixtures.h"

#include "support/Outcome.h"

#include "Base/Network/Session.h"
#include "Base/Network/SessionToken.h"
#include "KeyValue/KeyValueStore.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>

#include <mutex>
#include <vector>

namespace orvanta::test {

// Every action the shared user store emits while it lives.
class UserStoreEvents {
public:
    UserStoreEvents()
    {
        m_subscription = UserStore::sharedInstance().subscribe([this](const UserStoreAction &action) {
            std::lock_guard lock(m_mutex);
            m_actions.push_back(action);
        });
    }
    ~UserStoreEvents() { m_subscription.dispose(); }

    std::vector<UserStoreAction> actions() const
    {
        std::lock_guard lock(m_mutex);
        return m_actions;
    }
    bool waitForCount(size_t count)
    {
        return waitFor([&] { return actions().size() >= count; });
    }

private:
    mutable std::mutex m_mutex;
    std::vector<UserStoreAction> m_actions;
    Disposable m_subscription;
};

class SignedInStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.exportEnvironment();
        // The store is current: configuring resets nothing and logs nothing.
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
        configuration = TestCoreConfiguration::configure();
        ASSERT_TRUE(SessionToken::save("session-secret"));
    }

    void TearDown() override { EXPECT_TRUE(waitForAnalyticsIdle()); }

    // Makes the user current as the service gave it, without a request.
    std::shared_ptr<User> signIn(const char *json)
    {
        auto user = std::make_shared<User>(jsonObject(json));
        Session::instance().setCurrentUser(user);
        return user;
    }

    // What a refresh of the user asks for after "v1/me": the onboarding flags,
    // this computer's server configuration, the team with its members and the
    // integrations.
    void allowRefreshFollowUps()
    {
        service.allow("GET", "/service/v1/me/onboarding").reply(200, "{}");
        service.allow("GET", "/service/v1/me/devices/*").reply(200, "{}");
        service.allow("GET", "/service/v1/teams/*").reply(200, "[]");
        service.allow("GET", "/service/v1/teams").reply(200, "[]");
        service.allow("GET", "/service/v1/integrations").reply(200, "[]");
    }

    // The names of the usage events posted so far.
    QStringList trackedNames() const
    {
        QStringList names;
        for (const HttpRequest &request : service.requests()) {
            if (request.path == QLatin1String(trackPath))
                names << request.json.toObject().value("name").toString();
        }
        return names;
    }

    // The requests to one path, in order.
    std::vector<HttpRequest> requestsTo(const QString &path) const
    {
        std::vector<HttpRequest> found;
        for (const HttpRequest &request : service.requests()) {
            if (request.path == path)
                found.push_back(request);
        }
        return found;
    }

    template<class T> static Outcome<T> *run(Outcome<T> &outcome, const Observable<T> &stream)
    {
        outcome.subscribe(stream);
        EXPECT_TRUE(outcome.waitForEnd());
        return &outcome;
    }

    static constexpr const char *trackPath = "/service/v1/analytics/track";
    static inline const QString systemCategory = QStringLiteral("orvanta.system");

    VirtualClock &clock = VirtualClock::install(utc(2024, 6, 1, 9, 0, 0));
    ScriptedRandom &random = ScriptedRandom::install(ScriptedRandom::Fallback::Lowest);
    ServiceDouble service;
    std::shared_ptr<TestCoreConfiguration> configuration;
};

} // namespace orvanta::test
