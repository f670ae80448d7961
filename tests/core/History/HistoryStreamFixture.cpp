/*
 * Scripts the service's history endpoint and lets tests wait for, and read back, what a history
 * stream asked of it. SetUp routes each GET of the history path to the feed, which picks its
 * answer by the "to" value under a mutex; the requests themselves are read from the service
 * double. Waiting has two steps: real time passes until a request is seen or the engine is idle,
 * then the History queue is drained. Only after that may a test advance the virtual clock. Store
 * and bus callbacks append to an event log with its own mutex until their subscriptions are
 * disposed.
 */
#include "HistoryStreamFixture.h"

#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/Wait.h"

#include "Base/Store/EntityRegistry.h"
#include "Base/Sync/APISyncHistory.h"
#include "Contacts/ContactDispatcher.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactNoteStore.h"
#include "KeyValue/KeyValueStore.h"

#include <QMutexLocker>

namespace orvanta::test {

namespace {

const QString historyPath = QStringLiteral("/service/v3/history");

// The entities a wipe of the history data names, for a process in which
// their subsystems have not registered them.
const bool entitiesRegistered = [] {
    // Runs during static initialisation. Each name is looked up before it is added, so a
    // description that a linked subsystem has already registered stays in place.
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

// A request without "to" gives a null string. QMap treats null and empty strings as the same key,
// so an answer scripted under {} is found for it.
QString toOf(const HttpRequest &request)
{
    return request.hasQueryItem(QStringLiteral("to")) ? request.queryItem(QStringLiteral("to")) : QString();
}

} // namespace

void PrintTo(const PositionCase &row, std::ostream *os)
{
    *os << row.name;
}

std::vector<PositionCase> positionCases()
{
    // Against checkpoint 500, only 480 is lower and replaces it; 520 and the equal 500 do not. The
    // checkpoint a9f3 cannot be compared as a number, so it stands even against 7.
    return {
        { "Earlier", "500", 480, "480", true },
        { "Later", "500", 520, "500", false },
        { "Same", "500", 500, "500", false },
        { "None", "500", std::nullopt, "500", false },
        { "CheckpointNotANumber", "a9f3", 7, "a9f3", false },
    };
}

std::string positionCaseName(const ::testing::TestParamInfo<PositionCase> &info)
{
    return info.param.name;
}

void HistoryFeed::page(const QString &to, const QStringList &ids)
{
    QJsonArray array;
    for (const QString &id : ids)
        array.append(QJsonObject { { "id", id }, { "object", m_pageKind } });
    // The lock is taken inside records(). Taking it here as well would deadlock, because QMutex is
    // not recursive.
    records(to, array);
}

void HistoryFeed::records(const QString &to, const QJsonArray &records)
{
    QMutexLocker lock(&m_mutex);
    // Replaces an earlier answer for the same position. Answers are not used up: a position asked
    // twice gets the same one twice.
    m_records.insert(to, records);
}

void HistoryFeed::fail(const QString &to, int status)
{
    QMutexLocker lock(&m_mutex);
    m_failures.insert(to, status);
}

void HistoryFeed::body(const QString &to, const QByteArray &json)
{
    QMutexLocker lock(&m_mutex);
    m_bodies.insert(to, json);
}

HttpReply HistoryFeed::answer(const HttpRequest &request) const
{
    if (m_requiresTeam && !request.hasQueryItem(QStringLiteral("team")))
        return HttpReply::json(400, QJsonObject { { "error", "team" } });
    const QString to = toOf(request);
    QMutexLocker lock(&m_mutex);
    // A failure hides a body or page scripted for the same position, and a body hides a page.
    if (m_failures.contains(to))
        return HttpReply::json(m_failures.value(to), QJsonObject { { "error", "position" } });
    if (m_bodies.contains(to))
        return HttpReply::jsonText(200, m_bodies.value(to));
    // An unscripted position yields a default, empty array, which is how a chain comes to its end
    // without further scripting.
    return HttpReply::json(200, m_records.value(to));
}

void HistoryStreamFixture::SetUp()
{
    clock = &VirtualClock::install();
    configuration = TestCoreConfiguration::configure();
    // Random waits take their shortest length unless a test changes the fallback, so timers fall
    // due at known virtual times.
    ScriptedRandom::install(ScriptedRandom::Fallback::Lowest);
    service.exportEnvironment();
    service.allow("GET", historyPath).handle([this](const HttpRequest &request) { return feed.answer(request); });
    auto scripted = std::make_unique<ScriptedReachabilityMonitor>();
    // The pointer must be taken before the move empties scripted. The store then owns the monitor,
    // so the pointer is of use only while network lives.
    monitor = scripted.get();
    network = std::make_unique<NetworkStore>(std::move(scripted));
}

void HistoryStreamFixture::TearDown()
{
    disposeSubscriptions();
    network.reset();
}

void HistoryStreamFixture::disposeSubscriptions()
{
    for (Disposable &subscription : subscriptions)
        subscription.dispose();
    subscriptions.clear();
}

QStringList HistoryStreamFixture::positions() const
{
    QStringList list;
    for (const HttpRequest &request : service.requests()) {
        if (request.path != historyPath)
            continue;
        // The dash keeps a missing "to" apart from an empty one, which toOf() would merge. With a
        // team the entry reads t1/500 or t1/-.
        const QString to = request.hasQueryItem(QStringLiteral("to")) ? toOf(request) : QStringLiteral("-");
        if (request.hasQueryItem(QStringLiteral("team")))
            list << request.queryItem(QStringLiteral("team")) + '/' + to;
        else
            list << to;
    }
    return list;
}

bool HistoryStreamFixture::waitForPositions(int count)
{
    const bool arrived = waitFor([&] { return positions().size() >= count; });
    // settle() stands first so that the queue is drained even when the wait failed. More requests
    // than count also pass, so tests compare positions() for the exact list.
    return settle() && arrived;
}

bool HistoryStreamFixture::settle()
{
    // An answer is handled on the History queue once it has come back over
    // the socket; wait for the engine to be idle or to have asked again. No
    // short deadline: a test that went on before the answer was handled would
    // advance virtual time past the timers that answer sets.
    const int asked = int(positions().size());
    // The count taken above tells a new request from those already seen: a chain that goes on to
    // its next page stays busy, but has asked once more.
    const bool settled = waitFor([&] { return !stream()->isSyncing() || positions().size() > asked; });
    return drain(Queue::History) && settled;
}

void HistoryStreamFixture::saveCheckpointUnder(const QString &key, const QString &id)
{
    // Both the date and the expiry come from the virtual clock, so the checkpoint ages with the
    // time a test advances.
    const QDateTime now = clock->currentDateTime();
    KeyValueStore::sharedInstance().save(key, APISyncHistory(id, now), APISyncHistory::expiration(now));
}

std::optional<QString> HistoryStreamFixture::checkpointIdUnder(const QString &key) const
{
    const std::optional<APISyncHistory> checkpoint = KeyValueStore::sharedInstance().get<APISyncHistory>(key, false);
    // No value means no checkpoint; a checkpoint with an empty id would still give a value.
    return checkpoint ? std::optional(checkpoint->id) : std::nullopt;
}

void HistoryStreamFixture::record(const QString &event)
{
    QMutexLocker lock(&m_eventsMutex);
    m_events << event;
}

QStringList HistoryStreamFixture::events() const
{
    QMutexLocker lock(&m_eventsMutex);
    return m_events;
}

void HistoryStreamFixture::clearEvents()
{
    QMutexLocker lock(&m_eventsMutex);
    m_events.clear();
}

void HistoryStreamFixture::recordContactStores(std::function<QString(const Contact &)> describe)
{
    subscriptions.push_back(
        ContactDispatcher::instance().subscribe([this, describe = std::move(describe)](const ContactAction &action) {
            // A strip is logged by its group and must return here; any other kind falls through
            // and is logged as a delete with its contacts.
            if (action.kind() == ContactAction::Case::strip) {
                record("bus strip " + action.groupId());
                return;
            }
            QStringList contacts;
            for (const Contact &contact : action.contacts())
                contacts << describe(contact);
            record("bus delete [" + contacts.join(',') + "]");
        }));
    subscriptions.push_back(ContactGroupStore::instance().subscribe([this](const auto &action) {
        using Case = ContactGroupStore::StoreAction::Case;
        record(QString(action.kind() == Case::created ? "group created " : "group deleted ") + action.model()->id);
    }));
    subscriptions.push_back(ContactNoteStore::instance().subscribe([this](const auto &action) {
        using Case = ContactNoteStore::StoreAction::Case;
        record(QString(action.kind() == Case::created ? "note created " : "note deleted ") + action.model()->id);
    }));
}

} // namespace orvanta::test
