#pragma once

// The apps screens as the main window holds them, on virtual time against
// the service double serving the demo state (the local service's apps pages
// among it), the demo user signed in and, unless a case drops it first, the
// demo team loaded; what the screens announce on the state bus is recorded.

#include "state/StateStore.h"

#include "Observables/CompositeDisposable.h"
#include "Reporting/Analytics.h"
#include "Team/TeamStore.h"
#include "User/Session/UserStore.h"
#include "User/User.h"
#include "localservice/LocalServiceState.h"

#include "support/DemoService.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>

#include <chrono>
#include <memory>
#include <vector>

namespace orvanta::test {

using namespace std::chrono_literals;

class AppsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = serveDemoState(service);
        ASSERT_TRUE(state);
        if (!hasTeam())
            dropTeam();
        configuration = TestCoreConfiguration::configure();
        stores.make();
        ASSERT_TRUE(signInDemoUser());
        if (hasTeam())
            ASSERT_TRUE(waitFor([] { return TeamStore::sharedInstance().currentTeam().has_value(); }));
        watching.add(StateStore::sharedInstance().subscribe(
            [this](const StateStoreAction &action) { announced.push_back(action); }));
    }
    void TearDown() override
    {
        watching.dispose();
        EXPECT_TRUE(waitForAnalyticsIdle());
        UserStore::sharedInstance().clear();
        EXPECT_TRUE(waitForAnalyticsIdle());
    }

    // Whether the demo user keeps the demo team.
    virtual bool hasTeam() const { return true; }

    // The main loop for a span of virtual time, a frame at a time.
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }

    // The apps chosen on the bus since the last look, in order.
    std::vector<AppsMenuItem> takeChosenApps()
    {
        std::vector<AppsMenuItem> chosen;
        for (const StateStoreAction &action : announced) {
            if (const auto *app = action.payload<StateStoreAction::AppsMenuItemSelected>())
                chosen.push_back(app->item);
        }
        announced.clear();
        return chosen;
    }
    // The usage events the service received, by name.
    QStringList trackedNames()
    {
        EXPECT_TRUE(waitForAnalyticsIdle());
        std::lock_guard lock(state->mutex);
        QStringList names;
        for (const QJsonValue &event : state->analytics)
            names << event.toObject().value(QStringLiteral("name")).toString();
        return names;
    }

    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC));
    ServiceDouble service;
    std::shared_ptr<localservice::LocalServiceState> state;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScreenStores stores;
    CompositeDisposable watching;
    std::vector<StateStoreAction> announced;

private:
    // The demo user as a user of no team: no mailbox names one, and the
    // service holds none.
    void dropTeam()
    {
        std::lock_guard lock(state->mutex);
        localservice::UserRecords &demo = state->users.at(QStringLiteral("demo-user"));
        QJsonArray accounts;
        for (const QJsonValue &account : demo.user.value(QLatin1String("accounts")).toArray()) {
            QJsonObject own = account.toObject();
            own.remove(QStringLiteral("team"));
            accounts.append(own);
        }
        demo.user.insert(QStringLiteral("accounts"), accounts);
        state->teams.clear();
        state->integrations.clear();
    }
};

} // namespace orvanta::test
