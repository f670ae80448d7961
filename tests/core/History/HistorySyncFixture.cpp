#include "HistorySyncFixture.h"

#include "support/QueueWait.h"

#include "Base/Network/Session.h"
#include "Base/Sync/APISyncHistory.h"
#include "User/User.h"

#include <QJsonArray>
#include <QMutexLocker>

namespace orvanta::test {

void RecordingHandOff::applyPage(HistorySync &, const QList<History> &page)
{
    QStringList ids;
    for (const History &record : page)
        ids << record.id;
    QMutexLocker lock(&m_mutex);
    m_pages << ids.join(QLatin1Char(' '));
}

void RecordingHandOff::runThreadWorkers()
{
    QMutexLocker lock(&m_mutex);
    ++m_workerRuns;
}

QStringList RecordingHandOff::pages() const
{
    QMutexLocker lock(&m_mutex);
    return m_pages;
}

int RecordingHandOff::workerRuns() const
{
    QMutexLocker lock(&m_mutex);
    return m_workerRuns;
}

void setSignedIn(bool signedIn)
{
    std::shared_ptr<User> user;
    if (signedIn) {
        const QJsonObject mailbox { { "id", "acc1" }, { "type", "google" } };
        user = std::make_shared<User>(QJsonObject { { "id", "u1" }, { "accounts", QJsonArray { mailbox } } });
    }
    Session::instance().setCurrentUser(user);
}

void HistorySyncFixture::SetUp()
{
    HistoryStreamFixture::SetUp();
    syncCallsBefore = configuration->syncCalls().size();
    HistoryPageHandOff::install(handOff);
}

void HistorySyncFixture::TearDown()
{
    setSignedIn(false);
    drain(Queue::History);
    engine.reset();
    drain(Queue::History);
    HistoryPageHandOff::install(nullptr);
    HistoryStreamFixture::TearDown();
}

void HistorySyncFixture::makeEngine(bool signIn)
{
    setSignedIn(false);
    engine = HistorySync::create(nullptr, nullptr, network.get());
    // The first pass of construction must find nobody signed in. Construction
    // queues a refresh, which queues that pass behind whatever was queued
    // meanwhile: the first drain sees the refresh run, the second the pass.
    // Left waiting, the pass would find the user signed in below and race the
    // test's own passes.
    ASSERT_TRUE(drain(Queue::History));
    ASSERT_TRUE(drain(Queue::History));
    if (signIn)
        setSignedIn(true);
}

void HistorySyncFixture::saveCheckpoint(const QString &id)
{
    saveCheckpointUnder(APISyncHistory::historyKey(), id);
}

std::optional<QString> HistorySyncFixture::checkpointId() const
{
    return checkpointIdUnder(APISyncHistory::historyKey());
}

} // namespace orvanta::test
