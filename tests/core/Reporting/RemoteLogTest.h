#pragma once

// Shared by the tests of the remote log and telemetry: a configured core on
// virtual time, the service double, and a network whose reachability the
// test decides.

#include "Base/Dispatch/Queue.h"
#include "Base/Network/NetworkStore.h"
#include "Reporting/RecordPoster.h"
#include "SupportingFiles/Logger.h"
#include "SupportingFiles/Telemetry.h"

#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/ScriptedReachabilityMonitor.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>

namespace orvanta::test {

class RemoteLogTest : public ::testing::Test {
protected:
    explicit RemoteLogTest(QDateTime startTime = QDateTime(QDate(2024, 6, 1), QTime(9, 0), Qt::UTC))
        : start(std::move(startTime))
    {
    }

    void SetUp() override
    {
        clock = &VirtualClock::install(start);
        random = &ScriptedRandom::install(ScriptedRandom::Fallback::Highest);
        service.exportEnvironment();
        // The store is current: configuring resets nothing and logs nothing.
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).setValue(QStringLiteral("buildVersion"), 63);
        configuration = TestCoreConfiguration::configure();
        auto scripted = std::make_unique<ScriptedReachabilityMonitor>();
        monitor = scripted.get();
        network = std::make_unique<NetworkStore>(std::move(scripted));
        previousNetwork = RecordPoster::useNetworkStore(network.get());
    }

    // Nothing is sent until the network is back.
    void goOffline()
    {
        monitor->report(ReachabilityStatus::notReachable);
        ASSERT_FALSE(network->networkReachable());
    }

    void TearDown() override
    {
        // Nothing may still be on its way to or from the double when it goes.
        EXPECT_TRUE(settled(RecordPoster::logs()));
        EXPECT_TRUE(settled(RecordPoster::telemetry()));
        RecordPoster::useNetworkStore(previousNetwork);
    }

    // The messages of the log requests received, in order.
    QStringList postedMessages() const
    {
        QStringList messages;
        for (const HttpRequest &request : service.requests()) {
            if (request.path == QLatin1String(logsPath))
                messages << request.json.toObject().value("message").toString();
        }
        return messages;
    }

    struct WorkerState {
        int queued;
        bool running;
        double timeToRetry;
    };
    // Waits (real deadline, for the I/O) until the worker has no request in
    // flight, its answer handled.
    bool settled(RecordPoster &poster)
    {
        return waitFor([&] { return !state(poster).running; });
    }

    WorkerState state(RecordPoster &poster)
    {
        WorkerState seen {};
        drain(Queue::Analytics);
        Queue(Queue::Analytics).queue().sync([&] {
            seen = { poster.queuedCount(), poster.isRunning(), poster.timeToRetry() };
        });
        return seen;
    }

    void log(const QString &message) { Logger::instance().log(LogLevel::Info, message); }

    static constexpr const char *logsPath = "/service/v1/logs";
    static constexpr const char *telemetryPath = "/service/v1/telemetry";

    const QDateTime start;
    VirtualClock *clock = nullptr;
    ScriptedRandom *random = nullptr;
    ServiceDouble service;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScriptedReachabilityMonitor *monitor = nullptr;
    std::unique_ptr<NetworkStore> network;
    NetworkStore *previousNetwork = nullptr;
};

} // namespace orvanta::test
