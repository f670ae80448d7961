#pragma once

// The main split view in a window of its own (a title strip above it, as the
// main window has), the library configured on virtual time against the
// service double serving the local service's demo state, and the demo user
// signed in.

#include "mainwindow/BaseViewController.h"
#include "mainwindow/LeftSideBarViewController.h"
#include "mainwindow/MainWindowControllers.h"
#include "state/StateStore.h"
#include "state/UserDefaults.h"

#include "Base/RealTime/RealTime.h"
#include "Mail/Records/Thread.h"
#include "Reporting/Analytics.h"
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
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace orvanta::test {

using namespace std::chrono_literals;

inline Thread storedThread(const QString &id, const QString &account, const QString &box)
{
    return Thread(QJsonObject { { "id", id }, { "account", account }, { "box", box }, { "status", "resolved" },
        { "internal", "2026-11-30T10:00:00.000Z" }, { "sort", "2026-11-30T10:00:00.000Z" },
        { "messages", QJsonArray { QJsonObject { { "id", id + "-m" } } } } });
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        state = serveDemoState(service);
        ASSERT_TRUE(state);
        configuration = TestCoreConfiguration::configure();
        registerMainWindowControllers();
        stores.make();
    }
    void TearDown() override
    {
        host.reset();
        main.reset();
        // Usage events still on their way go out while the user is signed
        // in; the service refuses them afterwards.
        EXPECT_TRUE(waitForAnalyticsIdle());
        UserStore::sharedInstance().clear();
        EXPECT_TRUE(waitForAnalyticsIdle());
    }

    // The demo user signed in through the library, loaded as the launch
    // loads it; the onboarding flags fetched with it are waited for.
    bool signIn() { return signInDemoUser(); }

    // Builds the split view and shows it in its window, width by height.
    void showMainWindow(int width = 1400, int height = 800)
    {
        main = std::make_unique<BaseViewController>();
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        strip = new QWidget;
        strip->setFixedHeight(28);
        layout->addWidget(strip);
        layout->addWidget(main->view());
        host->resize(width, height);
        showActive(host.get());
        run(100ms);
    }

    // Runs the main loop for a span of virtual time, an animation frame at a
    // time.
    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }

    SplitView *split() { return main->splitView(); }

    // Drags divider as a user does: a press on it, a move to each position
    // in turn, the release at the last; each turn of the loop runs between.
    void dragDivider(int divider, const std::vector<int> &positions)
    {
        QSplitterHandle *handle = split()->handle(divider + 1);
        const int grab = SplitView::grabMargin;
        const QPoint pressed(grab, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, pressed);
        QPoint last = pressed;
        for (int position : positions) {
            // The press point stays over the divider's line.
            last = QPoint(position - handle->geometry().x(), pressed.y());
            QTest::mouseMove(handle, last);
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, last);
        QCoreApplication::processEvents();
    }

    // A left click at a point of the window, delivered as the window system
    // delivers it: to whatever widget lies there.
    void clickWindowAt(QPoint point) { QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, point); }

    static double storedWidth(const QString &key) { return app::userDefaults()->value(key).toDouble(); }

    // The demo state's own day: what the user saves is newer than what the
    // service holds, as it is outside tests.
    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC));
    ServiceDouble service;
    std::shared_ptr<localservice::LocalServiceState> state;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScreenStores stores;
    std::unique_ptr<BaseViewController> main;
    std::unique_ptr<QWidget> host;
    QWidget *strip = nullptr;
};

} // namespace orvanta::test
