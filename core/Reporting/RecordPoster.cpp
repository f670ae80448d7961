/*
 * Completes log and telemetry records and posts each kind from its own bounded queue, one request
 * at a time. accept() runs on the recording thread, stamps the record and passes it to enqueue(),
 * which tells the observers and hops to the Analytics queue. There append() bounds the list and
 * single() sends its front; the answer goes to posted(), which moves on to the next, or to
 * failed(), which arranges a retry. Queues, back-off and drop counts are confined to the Analytics
 * queue; the observers, called on recording threads, have a mutex instead.
 */
#include "Reporting/RecordPoster.h"

#include "Base/Dispatch/RandomSource.h"
#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/API.h"
#include "Base/Network/NetworkStore.h"
#include "Reporting/ReportedDevice.h"
#include "SupportingFiles/WireDates.h"

#include <QMutex>

#include <atomic>
#include <map>

namespace orvanta {

namespace {

struct Observers {
    QMutex mutex;
    quint64 next = 0;
    std::map<quint64, RecordPoster::RecordObserver> observers;
};

Observers &observers()
{
    static auto *instance = new Observers; // lives as long as the process
    return *instance;
}

std::atomic<NetworkStore *> networkStoreInUse = nullptr;

// Completes the records Logger and Telemetry build and queues them.
class Posting final : public RemoteRecordSink {
public:
    void accept(RemoteRecordDraft draft) override
    {
        // About one sampled call in ten is kept: the one whose draw is nine.
        if (draft.sampled && RandomSource::instance().uniform(10) != 9)
            return;
        QJsonObject record = std::move(draft.fields);
        const ReportedDevice &device = ReportedDevice::current();
        record.insert(QStringLiteral("os"), device.os);
        record.insert(QStringLiteral("device"), device.device);
        record.insert(QStringLiteral("version"), device.version);
        // Stamped when the record is made, so time spent in the queue does not shift it.
        record.insert(QStringLiteral("created"), toISO8601String(TimeSource::instance().currentDateTime()));
        RecordPoster::forKind(draft.kind).enqueue(std::move(record));
    }
};

NetworkStore &networkStore()
{
    if (NetworkStore *store = networkStoreInUse.load(std::memory_order_acquire))
        return *store;
    return NetworkStore::sharedInstance();
}

} // namespace

RecordPoster &RecordPoster::logs()
{
    // Never released: queued records outlive every caller.
    static auto *poster = new RecordPoster(RemoteRecordKind::Log, QStringLiteral("v1/logs"));
    return *poster;
}

RecordPoster &RecordPoster::telemetry()
{
    static auto *poster = new RecordPoster(RemoteRecordKind::Telemetry, QStringLiteral("v1/telemetry"));
    return *poster;
}

RecordPoster &RecordPoster::forKind(RemoteRecordKind kind)
{
    return kind == RemoteRecordKind::Log ? logs() : telemetry();
}

RemoteRecordSink &RecordPoster::sink()
{
    static auto *posting = new Posting; // lives as long as the process
    return *posting;
}

RecordPoster::RecordPoster(RemoteRecordKind kind, QString path)
    : m_kind(kind)
    , m_path(std::move(path))
    , m_api(API::create())
{
}

NetworkStore *RecordPoster::useNetworkStore(NetworkStore *store)
{
    return networkStoreInUse.exchange(store, std::memory_order_acq_rel);
}

double RecordPoster::timeToRetry() const
{
    assertOnQueue(Queue::Analytics);
    return m_timeToRetry;
}

int RecordPoster::queuedCount() const
{
    assertOnQueue(Queue::Analytics);
    return int(m_queue.size());
}

Disposable RecordPoster::observeQueuedRecords(RecordObserver observer)
{
    Observers &all = observers();
    QMutexLocker lock(&all.mutex);
    const quint64 id = all.next++;
    all.observers.emplace(id, std::move(observer));
    // The erase takes the mutex enqueue() holds while calling observers, so once disposing returns
    // the observer is not running and is not called again.
    return Disposable::create([id] {
        Observers &all = observers();
        QMutexLocker lock(&all.mutex);
        all.observers.erase(id);
    });
}

RecordPoster::DroppedCounts &RecordPoster::droppedCounts()
{
    static auto *counts = new DroppedCounts; // lives as long as the process
    return *counts;
}

void RecordPoster::enqueue(QJsonObject record)
{
    {
        // Observers run with this non-recursive mutex held, so an observer must not register
        // another, dispose its handle or queue a record.
        Observers &all = observers();
        QMutexLocker lock(&all.mutex);
        for (const auto &[id, observer] : all.observers)
            observer(m_path, record);
    }
    // Capturing this bare is enough, as the two workers are never released.
    Queue(Queue::Analytics).queue().async([this, record = std::move(record)]() mutable {
        append(std::move(record));
        if (!isRunning())
            single();
    });
}

void RecordPoster::append(QJsonObject record)
{
    m_queue.push_back(std::move(record));
    // With 1000 records waiting, one more evicts the front and adds 1 to its kind's count. An
    // offline record put back by failed() counts as the newest here, so an older waiting one goes
    // instead.
    while (m_queue.size() > std::size_t(maxQueued)) {
        m_queue.pop_front();
        DroppedCounts &dropped = droppedCounts();
        if (m_kind == RemoteRecordKind::Log)
            ++dropped.logs;
        else
            ++dropped.telemetry;
    }
}

void RecordPoster::single()
{
    assertOnQueue(Queue::Analytics);
    if (!networkStore().networkReachable() || m_queue.empty()) {
        setRunning(false);
        return;
    }
    setRunning(true);
    // Kept apart from body, so that a record put back by failed() has no counts in it and picks up
    // the current ones when sent again.
    const QJsonObject record = m_queue.front();
    m_queue.pop_front();

    QJsonObject body = record;
    DroppedCounts carried;
    const DroppedCounts &dropped = droppedCounts();
    // Only logs report the counts, and those of both kinds; for telemetry carried stays zero and
    // posted() subtracts nothing.
    if (m_kind == RemoteRecordKind::Log && (dropped.logs > 0 || dropped.telemetry > 0)) {
        carried = dropped;
        // A record without properties gives an empty object here, so the counts still have one to
        // go into.
        QJsonObject properties = body.value(QStringLiteral("properties")).toObject();
        properties.insert(QStringLiteral("droppedLogRecords"), carried.logs);
        properties.insert(QStringLiteral("droppedTelemetryRecords"), carried.telemetry);
        body.insert(QStringLiteral("properties"), properties);
    }

    // The answer arrives on the Analytics queue. The subscription ends with
    // the answer; nothing needs to hold it.
    m_api->requestEmpty(HTTPMethod::post, m_path, body, Scheduler::serial(Queue::Analytics))
        .subscribe([this, carried](const Empty &) { posted(carried); },
            [this, record](const Error &error) { failed(record, error); });
}

void RecordPoster::posted(const DroppedCounts &carried)
{
    DroppedCounts &dropped = droppedCounts();
    // Subtracted, not cleared: if 5 were reported and 2 more were dropped during the request, 2
    // remain for the next log.
    dropped.logs -= carried.logs;
    dropped.telemetry -= carried.telemetry;
    m_timeToRetry = 1;
    single();
}

void RecordPoster::failed(const QJsonObject &record, const Error &error)
{
    // The counts a failed log carried were not subtracted, so the next log reports them again.
    const APIError *cause = error.as<APIError>();
    if (cause && cause->kind() == APIError::Case::offline)
        append(record); // behind the records queued meanwhile
    tryResume();
}

void RecordPoster::tryResume()
{
    assertOnQueue(Queue::Analytics);
    retryAfterFailure(m_timeToRetry);
}

} // namespace orvanta
