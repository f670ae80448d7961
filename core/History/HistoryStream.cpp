/*
 * Pulls a history feed page by page and remembers how far it got. The triggers end in sync(),
 * which moves to the History queue, reads the scope and lets incremental() choose between
 * firstSync(), which only stores a position, and doSync(), which starts a run. A run is a loop:
 * handlePage() applies a page, saves its position and feeds the next request to the same worker.
 * m_isSyncing keeps runs and first-position requests from overlapping, so the paths that end one
 * must lower it. follow() has to come before any sync(), because the queued work reaches the
 * engine through m_self.
 */
#include "History/HistoryStream.h"

#include "Base/Dispatch/Queue.h"
#include "Base/Dispatch/RandomSource.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/APIError.h"
#include "Base/Store/Cache.h"
#include "Base/Store/CacheClearType.h"
#include "Base/Store/StoreGenerationHold.h"
#include "Base/Sync/APISyncHistory.h"
#include "History/HistorySync.h"
#include "KeyValue/KeyValueStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/Logger.h"
#include "SupportingFiles/SystemLog.h"

#include <QLoggingCategory>

#include <algorithm>

namespace orvanta {

namespace {

constexpr int historyVersion = 3;
constexpr double maximumRetrySeconds = 300;
constexpr auto realtimeDebounce = std::chrono::milliseconds(100);

Scheduler historyScheduler()
{
    return Scheduler::serial(Queue::History);
}

} // namespace

HistoryStream::HistoryStream(Services services)
    : m_services(std::move(services))
{
}

void HistoryStream::follow(const std::shared_ptr<HistoryStream> &self, Observable<RealTimeEvent> announcements,
    Observable<NetworkStoreAction> network)
{
    // Set before the subscriptions: each handler captures a copy of m_self, and a copy taken while
    // it was still empty would never lock, leaving that trigger dead.
    m_self = self;
    // Of a burst of announcements only the last passes the debounce, so its id is the one compared
    // with the checkpoint.
    announcements.filter([](const RealTimeEvent &event) { return event.kind() == RealTimeEvent::Case::historyUpdated; })
        .debounce(realtimeDebounce, historyScheduler())
        .subscribeNext([weak = m_self](const RealTimeEvent &event) {
            const std::shared_ptr<HistoryStream> engine = weak.lock();
            if (engine && !engine->m_isSyncing)
                engine->sync(false, event.historyId());
        })
        .addTo(forever());
    network
        .subscribeNext([weak = m_self](const NetworkStoreAction &action) {
            if (action.kind != NetworkStoreAction::Kind::networkReachable || !action.value)
                return;
            if (const std::shared_ptr<HistoryStream> engine = weak.lock())
                engine->sync(false);
        })
        .addTo(forever());
    Queue(Queue::History).queue().async([weak = m_self] {
        if (const std::shared_ptr<HistoryStream> engine = weak.lock())
            engine->refresh();
    });
}

// Arms the next timer before asking for a pass, so the chain goes on even when the pass finds no
// scope or a run already on. The connection is looked at once per round: if it drops just after a
// long wait was drawn, that wait still runs out in full.
void HistoryStream::refresh()
{
    const bool connected = m_services.realtimeConnected && m_services.realtimeConnected();
    const quint32 seconds
        = connected ? 300 + RandomSource::instance().uniform(600) : 50 + RandomSource::instance().uniform(20);
    Queue(Queue::History).queue().asyncAfter(std::chrono::seconds(seconds), [weak = m_self] {
        if (const std::shared_ptr<HistoryStream> engine = weak.lock())
            engine->refresh();
    });
    sync(false);
}

// The bound is doubled before the draw. From the resting 1 s the first bad request gives a bound
// of 2 and a wait of 0 or 1 s, the next a bound of 4, and so on to 256; after that 512 is cut to
// 300.
void HistoryStream::tryResume()
{
    const double bound = std::min(m_timeToRetry.load() * 2, maximumRetrySeconds);
    m_timeToRetry = bound;
    const quint32 seconds = RandomSource::instance().uniform(quint32(bound));
    m_retry = Queue(Queue::History).queue().asyncAfter(std::chrono::seconds(seconds), [weak = m_self] {
        if (const std::shared_ptr<HistoryStream> engine = weak.lock())
            engine->sync(false);
    });
}

void HistoryStream::sync(bool, std::optional<qint64> realtimeId)
{
    Queue(Queue::History).queue().async([weak = m_self, realtimeId] {
        const std::shared_ptr<HistoryStream> engine = weak.lock();
        if (!engine)
            return;
        // Taken now: the user or the team may have gone since it was asked for.
        const std::optional<Scope> scope = engine->currentScope();
        if (!scope)
            return;
        // When a run is already on, incremental() returns without a new request, and passAsked()
        // still follows.
        engine->incremental(*scope, realtimeId);
        engine->passAsked();
    });
}

// Done as one block on the serial queue, so no page handler is halfway through while the state is
// reset. The block may use this directly because the caller waits for it.
void HistoryStream::endSession()
{
    Queue(Queue::History).queue().sync([this] {
        Sync::cancel();
        if (m_worker)
            m_worker->cancel();
        m_retry.cancel();
        m_retry = CancelHandle();
        m_timeToRetry = 1.0;
        // Lowered by hand: a cancelled subscription reports neither an error nor completion, and a
        // flag left up would block every later run.
        m_isSyncing = false;
    });
}

// With a checkpoint of "500", a realtime id of 520 starts from 500 and one of 480 starts from 480.
// A checkpoint that is not a number cannot be compared, so the run starts from it whatever the
// realtime id is.
void HistoryStream::incremental(const Scope &scope, std::optional<qint64> realtimeId)
{
    const std::optional<APISyncHistory> checkpoint
        = m_services.keyValues->get<APISyncHistory>(scope.checkpointKey, false);
    if (!checkpoint) {
        firstSync(scope);
        return;
    }
    bool isNumber = false;
    const qint64 position = checkpoint->id.toLongLong(&isNumber);
    if (!realtimeId || !isNumber || *realtimeId >= position) {
        doSync(scope, checkpoint->id);
        return;
    }
    // The realtime service knows of changes before our position: go back.
    doSync(scope, QString::number(*realtimeId));
    if (m_services.logger) {
        m_services.logger->log(
            LogLevel::Info, QStringLiteral("HistorySync: Realtime id was earlier than checkpoint id. Using realtime"));
    }
}

void HistoryStream::firstSync(const Scope &scope)
{
    // The request for the first position counts as a run: one at a time, and
    // whoever waits for the history to be quiet waits for its answer too.
    if (m_isSyncing.exchange(true))
        return;
    const auto ended = [weak = m_self] {
        if (const std::shared_ptr<HistoryStream> engine = weak.lock())
            engine->m_isSyncing = false;
    };
    // The store generation is read when the request is made and compared when the answer arrives,
    // so a clear in between is noticed.
    listId(scope, std::nullopt)
        .subscribe(
            [weak = m_self, key = scope.checkpointKey, generation = StoreGenerationHold::currentGeneration()](
                const QList<History> &records) {
                const std::shared_ptr<HistoryStream> engine = weak.lock();
                // An empty history leaves no checkpoint, so the next pass comes back to this
                // request.
                if (!engine || records.isEmpty())
                    return;
                // An empty id, once saved, would count as a checkpoint: later passes would skip
                // this request and start a run from an empty position.
                if (records.first().id.isEmpty()) {
                    qCWarning(systemLog, "%s: the newest record has no id; no position kept", engine->m_services.name);
                    return;
                }
                const StoreGenerationHold hold(generation);
                if (!hold.isCurrent()) {
                    engine->logStale("position");
                    return;
                }
                engine->saveCheckpoint(key, records.first().id);
            },
            // The next trigger asks again.
            [ended](const Error &) { ended(); }, ended)
        .addTo(cancelable());
}

void HistoryStream::doSync(const Scope &scope, const QString &position)
{
    // A plain read is enough here, as the flag is written on this queue only.
    if (m_isSyncing)
        return;
    Sync::cancel();
    if (m_worker)
        m_worker->cancel();
    // The scope and generation are fixed before the first request, since handlePage() judges and
    // saves each page of the run by them, even if the current scope changes meanwhile.
    m_isSyncing = true;
    m_runScope = scope;
    m_generation = StoreGenerationHold::currentGeneration();
    m_worker = std::make_shared<RecursiveSync<History>>();
    const std::weak_ptr<HistoryStream> weak = m_self;
    m_worker
        ->subscribe(
            [weak](const QList<History> &page) {
                if (const std::shared_ptr<HistoryStream> engine = weak.lock())
                    engine->handlePage(page);
            },
            [weak](const Error &error) {
                if (const std::shared_ptr<HistoryStream> engine = weak.lock())
                    engine->handleError(error);
            },
            [weak] {
                if (const std::shared_ptr<HistoryStream> engine = weak.lock())
                    engine->handleCompleted();
            })
        .addTo(cancelable());
    // Started only after the handlers are subscribed, so the first page finds them in place.
    m_worker->run(listId(scope, position));
}

// Without a "to" and with an empty scope query no query is sent at all. "to" is inserted last and
// so replaces a key of that name in the scope's query.
Observable<QList<History>> HistoryStream::listId(const Scope &scope, const std::optional<QString> &to) const
{
    std::optional<QJsonObject> query;
    if (!scope.query.isEmpty())
        query = scope.query;
    if (to) {
        query = query.value_or(QJsonObject());
        query->insert(QStringLiteral("to"), *to);
    }
    return m_services.api
        ->requestArray<History>(
            HTTPMethod::get, HistorySync::url(std::nullopt, std::nullopt, historyVersion), query, historyScheduler())
        .map([](const std::vector<History> &records) { return QList<History>(records.begin(), records.end()); });
}

// Expects at least one record, since first() is read unchecked. Each early return ends the run
// simply by not handing the worker another request; it must also lower m_isSyncing.
void HistoryStream::handlePage(const QList<History> &page)
{
    if (m_cleared.take()) {
        // Fetched before the local store was wiped: none of it may land there.
        m_isSyncing = false;
        return;
    }
    const QString position = page.first().id;
    {
        const StoreGenerationHold hold(m_generation);
        if (!hold.isCurrent()) {
            // The store was cleared after the flag was read: the page belongs
            // to the store that went.
            logStale("page");
            m_isSyncing = false;
            return;
        }
        if (!applyPage(page)) {
            Sync::cancel();
            m_isSyncing = false;
            return;
        }
        // Checked after the page was applied, so its records are kept, but the next pass receives
        // them again.
        if (position.isEmpty()) {
            qCWarning(
                systemLog, "%s: a page's first record has no id; the run ends, the position stays", m_services.name);
            m_isSyncing = false;
            return;
        }
        // Saved only after the page was applied: if the process stops in between, the page is
        // fetched and applied once more instead of being skipped.
        saveCheckpoint(m_runScope.checkpointKey, position);
    }
    // Outside the block of the hold, so a clear that was waiting can go ahead before the next page
    // is handled.
    m_worker->run(listId(m_runScope, position));
}

// Sees the errors of runs only. A failed first-position request just lowers the flag in
// firstSync(): it clears nothing and schedules no retry.
void HistoryStream::handleError(const Error &error)
{
    const APIError *cause = error.as<APIError>();
    if (cause && cause->kind() == APIError::Case::badRequest) {
        // The service no longer knows our position: start again from scratch.
        m_services.cache->clear(CacheClearType::history());
        m_isSyncing = false;
        tryResume();
        return;
    }
    m_isSyncing = false;
}

// Pages alone do not lower the retry bound: a run that applies several and then meets a bad
// request still doubles it.
void HistoryStream::handleCompleted()
{
    m_timeToRetry = 1.0;
    m_isSyncing = false;
}

void HistoryStream::saveCheckpoint(const QString &key, const QString &id)
{
    // One reading of the clock serves both the record and its expiry, so the two agree.
    const QDateTime now = TimeSource::instance().currentDateTime();
    m_services.keyValues->save(key, APISyncHistory(id, now, false), APISyncHistory::expiration(now));
}

void HistoryStream::logStale(const char *what) const
{
    qCInfo(systemLog, "%s: dropped a %s fetched before the local store was cleared", m_services.name, what);
}

} // namespace orvanta
