#include "HistorySyncFixture.h"

#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/Wait.h"

#include "Base/Network/Session.h"
#include "Base/Store/EntityRegistry.h"
#include "Base/Sync/APISyncHistory.h"
#include "KeyValue/KeyValueStore.h"
#include "User/User.h"

#include <QJsonArray>
#include <QMutexLocker>

namespace orvanta::test {

namespace {

// The entities a wipe of the history data names, for a process in which
// their subsystems have not registered them.
const bool entitiesRegistered = [] {
    const auto text = AttributeType::String;
    for (const char *name : { "Thread", "Activity", "MessageTemplate" }) {
        if (!EntityRegistry::instance().entity(QLatin1String(name)))
            EntityRegistry::instance().add(EntityDescription(QLatin1String(name), { { "id", text } }));
    }
    if (!EntityRegistry::instance().entity(QStringLiteral("Message")))
        EntityRegistry::instance().add(EntityDescription("Message", { { "id", text }, { "accountId", text } }));
    if (!EntityRegistry::instance().entity(QStringLiteral("Draft")))
        EntityRegistry::instance().add(
            EntityDescription("Draft", { { "id", text }, { "needsResolve", AttributeType::Boolean } }));
    return true;
}();

} // namespace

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

void HistoryFeed::page(const QString &to, const QStringList &ids)
{
    QMutexLocker lock(&m_mutex);
    m_pages.insert(to, ids);
}

void HistoryFeed::records(const QString &to, const QJsonArray &records)
{
    QMutexLocker lock(&m_mutex);
    m_records.insert(to, records);
}

void HistoryFeed::fail(const QString &to, int status)
{
    QMutexLocker lock(&m_mutex);
    m_failures.insert(to, status);
}

HttpReply HistoryFeed::answer(const HttpRequest &request) const
{
    const QString to = request.hasQueryItem(QStringLiteral("to")) ? request.queryItem(QStringLiteral("to")) : QString();
    QMutexLocker lock(&m_mutex);
    if (m_failures.contains(to))
        return HttpReply::json(m_failures.value(to), QJsonObject { { "error", "position" } });
    if (m_records.contains(to))
        return HttpReply::json(200, m_records.value(to));
    QJsonArray records;
    for (const QString &id : m_pages.value(to))
        records.append(QJsonObject { { "id", id }, { "object", "thread" } });
    return HttpReply::json(200, records);
}

void HistorySyncFixture::SetUp()
{
    clock = &VirtualClock::install();
    configuration = TestCoreConfiguration::configure();
    syncCallsBefore = configuration->syncCalls().size();
    ScriptedRandom::install(ScriptedRandom::Fallback::Lowest);
    service.exportEnvironment();
    service.allow("GET", QStringLiteral("/service/v3/history")).handle([this](const HttpRequest &request) {
        return feed.answer(request);
    });
    auto scripted = std::make_unique<ScriptedReachabilityMonitor>();
    monitor = scripted.get();
    network = std::make_unique<NetworkStore>(std::move(scripted));
    HistoryPageHandOff::install(handOff);
}

void HistorySyncFixture::TearDown()
{
    setSignedIn(false);
    drain(Queue::History);
    engine.reset();
    drain(Queue::History);
    HistoryPageHandOff::install(nullptr);
    network.reset();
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

QStringList HistorySyncFixture::positions() const
{
    QStringList list;
    for (const HttpRequest &request : service.requests()) {
        if (request.path == QStringLiteral("/service/v3/history"))
            list << (request.hasQueryItem(QStringLiteral("to")) ? request.queryItem(QStringLiteral("to")) : "-");
    }
    return list;
}

bool HistorySyncFixture::waitForPositions(int count)
{
    const bool arrived = waitFor([&] { return positions().size() >= count; });
    return settle() && arrived;
}

bool HistorySyncFixture::settle()
{
    // An answer is handled on the History queue once it has come back over
    // the socket; wait for the engine to be idle or to have asked again. No
    // short deadline: a test that went on before the answer was handled would
    // advance virtual time past the timers that answer sets.
    const int asked = int(positions().size());
    const bool settled = waitFor([&] { return !engine->isSyncing() || positions().size() > asked; });
    return drain(Queue::History) && settled;
}

void HistorySyncFixture::saveCheckpoint(const QString &id)
{
    const QDateTime now = clock->currentDateTime();
    KeyValueStore::sharedInstance().save(
        APISyncHistory::historyKey(), APISyncHistory(id, now), APISyncHistory::expiration(now));
}

std::optional<QString> HistorySyncFixture::checkpointId() const
{
    const std::optional<APISyncHistory> checkpoint
        = KeyValueStore::sharedInstance().get<APISyncHistory>(APISyncHistory::historyKey(), false);
    if (!checkpoint)
        return std::nullopt;
    return checkpoint->id;
}

} // namespace orvanta::test
