#pragma once

// What the tests of both history streams share: the service's history
// stream on the double, virtual time, a network store over a scripted
// monitor, and the requests and checkpoints as the tests read them.

#include "support/ScriptedReachabilityMonitor.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"

#include "Base/Network/NetworkStore.h"
#include "Base/Store/Cache.h"
#include "Contacts/Contact.h"
#include "History/HistoryStream.h"
#include "Observables/Disposable.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QMap>
#include <QMutex>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta::test {

// The service's history stream: the answer to each "to" value ("" for a
// request without one); any other position answers an empty page.
class HistoryFeed {
public:
    // pageKind is the "object" of the records page() makes; a feed that
    // requiresTeam refuses a request without "team", as the service does for
    // a team's stream.
    HistoryFeed(QString pageKind, bool requiresTeam)
        : m_pageKind(std::move(pageKind))
        , m_requiresTeam(requiresTeam)
    {
    }

    // Records of only an id.
    void page(const QString &to, const QStringList &ids);
    // Whole records, for pages that carry more than ids.
    void records(const QString &to, const QJsonArray &records);
    void fail(const QString &to, int status);
    // An answer as it is sent, for bodies that are no list of records.
    void body(const QString &to, const QByteArray &json);
    HttpReply answer(const HttpRequest &request) const;

private:
    const QString m_pageKind;
    const bool m_requiresTeam;
    mutable QMutex m_mutex;
    QMap<QString, QJsonArray> m_records;
    QMap<QString, int> m_failures;
    QMap<QString, QByteArray> m_bodies;
};

// A checkpoint and the realtime id a pass is asked with, the position the
// pass asks "to", and whether the choice of the realtime id is logged.
struct PositionCase {
    const char *name;
    const char *checkpoint;
    std::optional<qint64> realtimeId;
    const char *position;
    bool logged;
};

void PrintTo(const PositionCase &row, std::ostream *os);

// The realtime id is taken only when it is a number below the checkpoint's.
std::vector<PositionCase> positionCases();
std::string positionCaseName(const ::testing::TestParamInfo<PositionCase> &info);

// What the position choice logs when it takes the realtime id.
inline const QString realtimeEarlier
    = QStringLiteral("HistorySync: Realtime id was earlier than checkpoint id. Using realtime");

class HistoryStreamFixture : public ::testing::Test {
protected:
    HistoryStreamFixture(const QString &pageKind, bool requiresTeam)
        : feed(pageKind, requiresTeam)
    {
    }

    void SetUp() override;
    void TearDown() override;

    // The engine the helpers below wait for.
    virtual HistoryStream *stream() const = 0;

    // Each history request in order: its "to" ("-" for none), after "team/"
    // when it names a team.
    QStringList positions() const;
    // Waits until that many history requests came and the History queue has
    // handled what they brought.
    bool waitForPositions(int count);
    // Runs everything the History queue holds, including answers in flight;
    // false if the engine stayed busy until the real deadline.
    bool settle();
    void saveCheckpointUnder(const QString &key, const QString &id);
    std::optional<QString> checkpointIdUnder(const QString &key) const;

    // The log of what a page made happen, in order, from any thread.
    void record(const QString &event);
    QStringList events() const;
    void clearEvents();
    // Logs the contact bus ("bus strip <group>", "bus delete [<contacts>]") and
    // the group and note stores ("group created g1", "note deleted n1") until
    // TearDown.
    void recordContactStores(std::function<QString(const Contact &)> describe);
    void disposeSubscriptions();
    template<class T> static QStringList storedIds()
    {
        QStringList result;
        for (const T &model : Cache::sharedInstance().fetchAll<T>(Query { .entity = T::entityName() }))
            result << model.id;
        result.sort();
        return result;
    }

    VirtualClock *clock = nullptr;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ServiceDouble service;
    HistoryFeed feed;
    ScriptedReachabilityMonitor *monitor = nullptr;
    std::unique_ptr<NetworkStore> network;
    // Disposed first in TearDown.
    std::vector<Disposable> subscriptions;

private:
    mutable QMutex m_eventsMutex;
    QStringList m_events;
};

} // namespace orvanta::test
