/*
 * Runs a memo engine and its store against a service double and turns what they publish into text
 * lines that a test can compare. A listing request reaches the handler set in SetUp, which answers
 * from the memo collection; the actions that follow pass through describe into engineLog and
 * storeLog. Both logs lock on each access, as lines may arrive on another thread than the test's.
 * makeEngine relies on what SetUp installed, and TearDown takes the objects down in a fixed order
 * around the sync queue.
 */
#include "SyncFixture.h"

#include "support/QueueWait.h"
#include "support/ScriptedRandom.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"

#include "Base/Network/Session.h"
#include "KeyValue/KeyValueStore.h"
#include "SupportingFiles/WireDates.h"
#include "User/User.h"

#include <QJsonArray>
#include <QJsonObject>

namespace orvanta::test {

void Lines::add(const QString &line)
{
    std::lock_guard lock(m_mutex);
    m_lines << line;
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on adding.
QStringList Lines::all() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool Lines::contains(const QString &line) const
{
    // The lock is left to count: std::mutex is not recursive, so taking it here as well would
    // deadlock.
    return count(line) > 0;
}

int Lines::count(const QString &line) const
{
    std::lock_guard lock(m_mutex);
    return int(m_lines.count(line));
}

void Lines::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

void setSignedIn(bool signedIn)
{
    // A null user stands for signed out; signed in is user u1 with the single account acc1.
    std::shared_ptr<User> user;
    if (signedIn) {
        const QJsonObject mailbox { { "id", "acc1" }, { "type", "google" } };
        user = std::make_shared<User>(QJsonObject { { "id", "u1" }, { "accounts", QJsonArray { mailbox } } });
    }
    Session::instance().setCurrentUser(user);
}

// Gives each action one line of a fixed word and its ids, which tests match exactly. A batch of m1
// and m2 reads "batch m1 m2", and a full pass without a team reads "full -".
QString describe(const APISyncAction<Memo> &action)
{
    using Case = APISyncAction<Memo>::Case;
    // There is no default label, so a compiler that checks switches over enums can point out an
    // enumerator that has no line.
    switch (action.kind()) {
    case Case::full:
        return QStringLiteral("full ") + action.team().value_or(QStringLiteral("-"));
    case Case::new_:
        return QStringLiteral("new ") + action.record().id;
    case Case::newBatch:
        return QStringLiteral("batch ") + idsOf(action.records()).join(QLatin1Char(' '));
    case Case::deleted:
        return QStringLiteral("deleted ") + action.id();
    case Case::incrementalSync:
        return QStringLiteral("incrementalSync");
    case Case::completedIncremental:
        return QStringLiteral("completedIncremental");
    case Case::completedFull:
        return QStringLiteral("completedFull");
    }
    return {};
}

// The first three kinds dereference model() and so need an action that carries one; completed and
// cleared never touch it.
QString describe(const APIStoreAction<Memo, MemoStoreEvent> &action)
{
    using Case = APIStoreAction<Memo, MemoStoreEvent>::Case;
    switch (action.kind()) {
    case Case::created:
        return QStringLiteral("created ") + action.model()->id;
    case Case::updated:
        return QStringLiteral("updated ") + action.model()->id;
    case Case::deleted:
        return QStringLiteral("deleted ") + action.model()->id;
    case Case::completed:
        return QStringLiteral("completed");
    case Case::cleared:
        return QStringLiteral("cleared");
    }
    return {};
}

SyncFixture::SyncFixture(int pageSize)
    : collection(pageSize)
{
}

void SyncFixture::SetUp()
{
    virtualClock = &VirtualClock::install();
    TestCoreConfiguration::configure();
    ScriptedRandom::install(ScriptedRandom::Fallback::Lowest);
    service.exportEnvironment();
    // The handler asks the collection at each request, so memos put after SetUp still show up in
    // later answers.
    service.allow("GET", QStringLiteral("/service/v1/memos")).handle([this](const HttpRequest &request) {
        return listing(request);
    });
}

// A bound missing from the query stays nullopt and is passed on as such. The team item is not
// looked at, so requests for different teams are answered from the same collection.
HttpReply SyncFixture::listing(const HttpRequest &request) const
{
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    if (request.hasQueryItem(QStringLiteral("from")))
        from = dateFromISO8601String(request.queryItem(QStringLiteral("from")));
    if (request.hasQueryItem(QStringLiteral("to")))
        to = dateFromISO8601String(request.queryItem(QStringLiteral("to")));
    return HttpReply::json(200, collection.pageJson(from, to));
}

void SyncFixture::TearDown()
{
    // Nothing may still run on the sync queue while the engine goes.
    setSignedIn(false);
    drain(Queue::Sync);
    // The store was built on the engine and is released first. The second drain lets work queued
    // in the meantime finish while the logs, which the subscriptions reach through this, still
    // exist.
    store.reset();
    engine.reset();
    drain(Queue::Sync);
}

void SyncFixture::makeEngine(bool signedIn, std::optional<QString> team)
{
    // Signed out even when signedIn is true, so that a user left from before cannot set off work
    // until both subscriptions are in place. The logs are not cleared: a second call adds to the
    // lines of the first.
    setSignedIn(false);
    engine = APISync<Memo>::create<MemoSync>(APISyncDependencies::standard(), std::move(team));
    engine->subscribeNext([this](const APISyncAction<Memo> &action) { engineLog.add(describe(action)); })
        .addTo(engine->forever());
    store = MemoStore::create<MemoStore>(engine);
    store->subscribeNext([this](const APIStoreAction<Memo, MemoStoreEvent> &action) { storeLog.add(describe(action)); })
        .addTo(store->forever());
    if (signedIn) {
        setSignedIn(true);
        engine->sync(false);
    }
}

// Counts from the start of the log, not from the call. To wait for a second "completedFull", pass
// 2 or clear the log first.
bool SyncFixture::waitForEngine(const QString &line, int times)
{
    return waitFor([&] { return engineLog.count(line) >= times; });
}

QStringList SyncFixture::listings() const
{
    QStringList lines;
    for (const HttpRequest &request : service.requests()) {
        // Other requests to the double are skipped, so a test can compare the whole list without
        // naming them.
        if (request.method != "GET" || request.path != QStringLiteral("/service/v1/memos"))
            continue;
        const auto date = [&](const QString &name) -> std::optional<QDateTime> {
            if (!request.hasQueryItem(name))
                return std::nullopt;
            return dateFromISO8601String(request.queryItem(name));
        };
        QString line = QStringLiteral("GET %1,%2")
                           .arg(minuteText(date(QStringLiteral("from"))), minuteText(date(QStringLiteral("to"))));
        if (request.hasQueryItem(QStringLiteral("team")))
            line += QLatin1Char(',') + request.queryItem(QStringLiteral("team"));
        lines << line;
    }
    return lines;
}

// An empty title is replaced by one made from the id: putMemo("m1", 5) stores "memo m1" dated
// at(5). A memo with a truly empty title has to be put into the collection directly.
void SyncFixture::putMemo(const QString &id, int minute, const QString &title)
{
    collection.put(Memo(id, at(minute), title.isEmpty() ? QStringLiteral("memo ") + id : title));
}

std::optional<APISyncHistory> SyncFixture::checkpoint(const QString &key) const
{
    // Reads the shared key-value store, not the engine, so it needs only the key and no living
    // engine.
    return KeyValueStore::sharedInstance().get<APISyncHistory>(key, false);
}

} // namespace orvanta::test
