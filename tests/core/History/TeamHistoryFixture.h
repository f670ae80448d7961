#pragma once

// The team's history engine against the service double on virtual time, over
// the real store file, the contact bus and the group and note stores, with a
// realtime bus and the session's loaded users played by the test.

#include "HistoryStreamFixture.h"

#include "History/TeamHistorySync.h"
#include "Integrations/IntegrationStore.h"
#include "Observables/PublishSubject.h"

#include <QMutex>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace orvanta::test {

class TeamHistoryFixture : public HistoryStreamFixture {
protected:
    TeamHistoryFixture()
        : HistoryStreamFixture(QStringLiteral("unknown"), true)
    {
    }

    void SetUp() override;
    void TearDown() override;
    HistoryStream *stream() const override { return engine.get(); }

    // The engine, with team the signed-in user's at construction; a quiet
    // start lets its first passes find nobody signed in.
    void makeEngine(std::optional<QString> team = QStringLiteral("t1"), bool quietStart = true);
    TeamHistorySync::Dependencies dependencies();

    // Runs what the History queue holds; true when the engine is idle and the
    // service saw exactly count history requests, so no pass started unseen.
    bool idleAfter(int count);
    void saveCheckpoint(const QString &team, const QString &id);
    std::optional<QString> checkpointId(const QString &team = QStringLiteral("t1")) const;

    PublishSubject<RealTimeEvent> realtime;
    PublishSubject<std::optional<QString>> loadedTeams;
    std::atomic<bool> signedIn = true;
    std::atomic<bool> realtimeConnected = false;
    std::atomic<int> syncRequests = 0;
    std::unique_ptr<IntegrationStore> integrations;
    std::shared_ptr<TeamHistorySync> engine;
};

} // namespace orvanta::test
