#pragma once

// The library against the local service's demo state through the service
// double, on virtual time, with the application's delegate installed: what
// the launch and the store subscriptions are tested on.

#include "shell/AppDelegate.h"
#include "shell/AppDelegateAccess.h"
#include "state/AppGlobals.h"

#include "Base/Network/SessionToken.h"
#include "Base/RealTime/RealTime.h"
#include "Reporting/Analytics.h"
#include "Team/TeamStore.h"
#include "User/Session/UserStore.h"
#include "User/User.h"
#include "localservice/DemoSeed.h"
#include "localservice/LocalServiceState.h"

#include "support/DemoService.h"
#include "support/Outcome.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>

#include <chrono>

namespace orvanta::test {

inline const QString demoEmail = QStringLiteral("demo@orvanta.invalid");
inline const QString demoPassword = QStringLiteral("orvanta-demo");

class DemoServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = serveDemoState(service);
        ASSERT_TRUE(state);
        configuration = TestCoreConfiguration::configure();
        app::installAppDelegate(&delegate);
    }
    void TearDown() override
    {
        // A socket closed halfway through its handshake makes Qt complain.
        EXPECT_TRUE(waitFor([] { return !RealTime::sharedInstance().isConnecting(); }));
        RealTime::sharedInstance().disconnect();
        // A usage event still posting when the user signs out is refused.
        EXPECT_TRUE(waitForAnalyticsIdle());
        UserStore::sharedInstance().clear();
        EXPECT_TRUE(waitForAnalyticsIdle());
    }

    // Signs in through the library, as the login screen does.
    bool signIn(const QString &email = demoEmail, const QString &password = demoPassword)
    {
        Outcome<QString> token;
        token.subscribe(UserStore::sharedInstance().login(email, password));
        return token.waitForEnd() && token.values().size() == 1;
    }
    // signIn(), then the user loaded as the launch loads it, so the session
    // has a current user (its accounts, its preferences). The load fetches
    // the onboarding flags in the background: waited for too, so no test
    // signs out or moves the clock while that request is out.
    bool signInAndLoad()
    {
        if (!signIn())
            return false;
        UserStore::setOnboarding(std::nullopt);
        Outcome<std::shared_ptr<User>> user;
        user.subscribe(UserStore::sharedInstance().fetch(true));
        if (!user.waitForEnd() || user.values().empty() || !UserStore::sharedInstance().currentUser())
            return false;
        // The user's team loads after the user and sets the current team when
        // it lands: a case that sets the current team itself starts after it.
        const bool hasTeam = UserStore::sharedInstance().currentUser()->team().has_value();
        return waitFor([] { return UserStore::onboarding().has_value(); })
            && (!hasTeam || waitFor([] { return TeamStore::sharedInstance().refreshed(); }));
    }
    // Runs the main loop for a span of virtual time, a frame at a time.
    void run(std::chrono::milliseconds span)
    {
        using namespace std::chrono_literals;
        for (auto t = 0ms; t < span; t += 50ms) {
            QCoreApplication::processEvents();
            clock.advance(50ms);
        }
        QCoreApplication::processEvents();
    }
    // The usage events the service received, by name.
    QStringList trackedNames()
    {
        std::lock_guard lock(state->mutex);
        QStringList names;
        for (const QJsonValue &event : state->analytics)
            names << event.toObject().value(QStringLiteral("name")).toString();
        return names;
    }

    VirtualClock &clock = VirtualClock::install();
    ServiceDouble service;
    std::shared_ptr<localservice::LocalServiceState> state;
    std::shared_ptr<TestCoreConfiguration> configuration;
    AppDelegate delegate;
};

} // namespace orvanta::test
