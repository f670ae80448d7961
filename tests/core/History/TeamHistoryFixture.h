#pragma once

// The team's history engine against the service double on virtual time, over
// the real store file, the contact bus and the group and note stores, with a
// realtime bus and the session's loaded users played by the test.

#include "support/ScriptedReachabilityMonitor.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include "Base/Network/NetworkStore.h"
#include "History/TeamHistorySync.h"
#include "Integrations/IntegrationStore.h"
#include "Observables/PublishSubject.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QMap>
#include <QMutex>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace orvanta::test {

// The team's history stream: the records answering each "to" ("" for a
// request without one); any other position answers an empty page. A request
// without "team" is refused, as the service does.
class TeamHistoryFeed {
public:
    // Records of only an id, of kind "unknown".
    void page(const QString &to, const QStringList &ids);
    void records(const QString &to, const QJsonArray &records);
    void fail(const QString &to, int status);
    void body(const QString &to, const QByteArray &json);
    HttpReply answer(const HttpRequest &request) const;

private:
    mutable QMutex m_mutex;
    QMap<QString, QJsonArray> m_records;
    QMap<QString, int> m_failures;
    QMap<QString, QByteArray> m_bodies;
};

class TeamHistoryFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The engine, with team the signed-in user's at construction; a quiet
    // start lets its first passes find nobody signed in.
    void makeEngine(std::optional<QString> team = QStringLiteral("t1"), bool quietStart = true);
    TeamHistorySync::Dependencies dependencies();

    // "team/to" of each history request in order ("-" for no "to").
    QStringList positions() const;
    bool waitForPositions(int count);
    // Runs what the History queue holds; true when the engine is idle and the
    // service saw exactly count history requests, so no pass started unseen.
    bool idleAfter(int count);
    bool settle();
    void saveCheckpoint(const QString &team, const QString &id);
    std::optional<QString> checkpointId(const QString &team = QStringLiteral("t1")) const;
    QStringList events() const;

    VirtualClock *clock = nullptr;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ServiceDouble service;
    TeamHistoryFeed feed;
    ScriptedReachabilityMonitor *monitor = nullptr;
    std::unique_ptr<NetworkStore> network;
    PublishSubject<RealTimeEvent> realtime;
    PublishSubject<std::optional<QString>> loadedTeams;
    std::atomic<bool> signedIn = true;
    std::atomic<bool> realtimeConnected = false;
    std::atomic<int> syncRequests = 0;
    std::unique_ptr<IntegrationStore> integrations;
    std::shared_ptr<TeamHistorySync> engine;
    Disposable eventSubscription;
    mutable QMutex eventsMutex;
    QStringList log;
};

} // namespace orvanta::test
