#pragma once

// The history engine against the service double on virtual time, with a
// hand-off that records the pages it is given and a network store over a
// scripted monitor.

#include "support/ScriptedReachabilityMonitor.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include "Base/Network/NetworkStore.h"
#include "History/HistoryPageHandOff.h"
#include "History/HistorySync.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QMap>
#include <QMutex>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvanta::test {

// Records each page as the ids of its records ("600 599"), and each worker run.
class RecordingHandOff final : public HistoryPageHandOff {
public:
    void applyPage(HistorySync &engine, const QList<History> &page) override;
    void runThreadWorkers() override;

    QStringList pages() const;
    int workerRuns() const;

private:
    mutable QMutex m_mutex;
    QStringList m_pages;
    int m_workerRuns = 0;
};

void setSignedIn(bool signedIn);

// The service's history stream: the answer to each "to" value ("" for a
// request without one); any other position answers an empty page.
class HistoryFeed {
public:
    void page(const QString &to, const QStringList &ids);
    void fail(const QString &to, int status);
    // Whole records, for pages that carry more than ids.
    void records(const QString &to, const QJsonArray &records);
    HttpReply answer(const HttpRequest &request) const;

private:
    mutable QMutex m_mutex;
    QMap<QString, QStringList> m_pages;
    QMap<QString, int> m_failures;
    QMap<QString, QJsonArray> m_records;
};

class HistorySyncFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The engine, made while nobody is signed in; signs in afterwards when asked.
    void makeEngine(bool signIn = true);
    // "to" of each history request in order ("-" for none).
    QStringList positions() const;
    // Passes run while somebody was signed in, counted on the History queue
    // as each pass has started its request: after a drain of that queue, a
    // pass that must not have run shows here, whether or not its request has
    // reached the service yet.
    int passes() const { return handOff->workerRuns(); }
    // Waits until that many history requests came and the History queue has
    // handled what they brought.
    bool waitForPositions(int count);
    void saveCheckpoint(const QString &id);
    std::optional<QString> checkpointId() const;
    // Runs everything the History queue holds, including answers in flight;
    // false if the engine stayed busy until the real deadline.
    bool settle();

    VirtualClock *clock = nullptr;
    std::shared_ptr<TestCoreConfiguration> configuration;
    // The sync requests made by configuring the core.
    size_t syncCallsBefore = 0;
    ServiceDouble service;
    HistoryFeed feed;
    std::shared_ptr<RecordingHandOff> handOff = std::make_shared<RecordingHandOff>();
    ScriptedReachabilityMonitor *monitor = nullptr;
    std::unique_ptr<NetworkStore> network;
    std::shared_ptr<HistorySync> engine;
};

} // namespace orvanta::test
