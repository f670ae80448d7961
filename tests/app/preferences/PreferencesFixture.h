#pragma once

// The preferences as the main window holds them: the container made by the
// controller factory, its view alone in a window, told of its coming on
// screen as the main window tells it; the library on virtual time against
// the service double serving the demo state, the demo user signed in.

#include "controls/Button.h"
#include "controls/ElidedLabel.h"
#include "controls/TableView.h"
#include "kit/ControllerFactory.h"
#include "preferences/PreferencesMenuViewController.h"
#include "preferences/PreferencesViewController.h"
#include "state/StateStore.h"

#include "Reporting/Analytics.h"
#include "Team/TeamStore.h"
#include "User/Session/UserStore.h"
#include "User/User.h"
#include "localservice/LocalServiceState.h"

#include "support/DemoService.h"
#include "support/Outcome.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonObject>
#include <QVBoxLayout>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace orvanta::test {

using namespace std::chrono_literals;

class PreferencesTest : public ::testing::Test {
protected:
    PreferencesTest()
        : PreferencesTest(QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC))
    {
    }
    // The virtual clock starting at another moment, for cases that need
    // another day.
    explicit PreferencesTest(const QDateTime &start)
        : clock(VirtualClock::install(start))
    {
    }

    void SetUp() override
    {
        state = serveDemoState(service);
        ASSERT_TRUE(state);
        configuration = TestCoreConfiguration::configure();
        stores.make();
        ASSERT_TRUE(signInDemoUser());
    }
    void TearDown() override
    {
        host.reset();
        container.reset();
        EXPECT_TRUE(waitForAnalyticsIdle());
        UserStore::sharedInstance().clear();
        EXPECT_TRUE(waitForAnalyticsIdle());
    }

    // The container from the factory, its view loaded in a window of that
    // size, shown but not yet told it appeared.
    void makeContainer(int width = 900, int height = 600)
    {
        ViewController *made = ControllerFactory::instantiateViewController(QStringLiteral("Preferences"), QString());
        container.reset(dynamic_cast<PreferencesViewController *>(made));
        ASSERT_TRUE(container);
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(container->view());
        host->resize(width, height);
        showActive(host.get());
        run(50ms);
    }

    // What the main window does as it brings the preferences on screen with
    // that width, and takes them away.
    void appear(double width)
    {
        container->viewWillAppear();
        container->show(width);
        container->viewDidAppear();
        run(50ms);
    }
    void disappear()
    {
        container->viewWillDisappear();
        container->viewDidDisappear();
        run(50ms);
    }

    PreferencesMenuViewController *menu() { return container->menuViewController(); }

    // The settings the service keeps for the demo user, then the user read
    // again, as a change on another computer would leave them.
    void serviceSettingsHold(const QJsonObject &preferences)
    {
        {
            std::lock_guard lock(state->mutex);
            state->userByEmail(QStringLiteral("demo@orvanta.invalid"))->user[QStringLiteral("preferences")]
                = preferences;
        }
        Outcome<std::shared_ptr<User>> user;
        user.subscribe(UserStore::sharedInstance().refresh());
        ASSERT_TRUE(user.waitForEnd());
    }
    QJsonObject serviceSettings()
    {
        std::lock_guard lock(state->mutex);
        return state->userByEmail(QStringLiteral("demo@orvanta.invalid"))
            ->user.value(QStringLiteral("preferences"))
            .toObject();
    }
    // The settings of every PATCH of the user, in order.
    std::vector<QJsonObject> sentSettings() const
    {
        std::vector<QJsonObject> sent;
        for (const HttpRequest &request : service.requests()) {
            if (request.method == "PATCH" && request.path == QStringLiteral("/service/v1/me"))
                sent.push_back(request.json.toObject().value(QStringLiteral("preferences")).toObject());
        }
        return sent;
    }
    // Until the service holds that value under the key.
    bool serviceSettingHolds(const char *key, const QJsonValue &value)
    {
        return waitFor([&] {
            run(16ms);
            return serviceSettings().value(QLatin1String(key)) == value;
        });
    }

    // The main loop for a span of virtual time, a frame at a time.
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }

    static void choose(PreferenceCategory category)
    {
        StateStore::sharedInstance().emit(StateStoreAction::PreferencesSelected { category });
    }

    VirtualClock &clock;
    ServiceDouble service;
    std::shared_ptr<localservice::LocalServiceState> state;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScreenStores stores;
    std::unique_ptr<PreferencesViewController> container;
    std::unique_ptr<QWidget> host;
};

} // namespace orvanta::test
