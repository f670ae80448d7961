#pragma once

#include "Base/Dispatch/Queue.h"
#include "Base/Network/APIProtocol.h"
#include "Base/Runtime/WorkerQueueProtocol.h"
#include "Observables/Disposable.h"
#include "SupportingFiles/RemoteRecordSink.h"

#include <QJsonObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

namespace orvanta {

class NetworkStore;

// The posting of what Logger and Telemetry record, one worker per kind
// ("v1/logs", "v1/telemetry"). sink() is installed in
// RemoteRecordHandOff::instance() at load; it takes each record on the thread
// that made it, applies the sampling, adds this computer's "os", "device" and
// "version" (from the configuration's device type, see ReportedDevice) and
// "created" (now, on the time source) and hands the record to its kind's
// worker.
//
// Records are queued, in the order of the calls, on the Analytics queue and
// posted there one per request, oldest first, to the service path of their
// kind, through a client of the worker's own. Nothing is written locally;
// what is still queued when the process ends is lost.
//
// The worker (see WorkerQueueProtocol) is idle, sending (one request in
// flight) or waiting after a failure:
// - a new record, or the end of a wait, starts it when it is not sending;
// - with the network unreachable (NetworkStore) it goes idle with nothing
//   scheduled: records wait for the next one to come;
// - a success resets timeToRetry to 1 and sends the next record at once;
// - a failure marked offline puts the record back at the end of the queue; any
//   other failure drops it; either way the shared retry step follows
//   (timeToRetry doubles up to 300 seconds; run() again after a random whole
//   number of seconds below it).
//
// The queue keeps the newest maxQueued records of its kind; older ones are
// dropped and counted (per kind, for the whole process). The next log record
// sent successfully carries both counts in its "properties"
// ("droppedLogRecords", "droppedTelemetryRecords"), so the service learns what
// it missed.
class RecordPoster : public WorkerQueueProtocol {
public:
    static constexpr int maxQueued = 1000;

    // The process-wide workers, created on first use and never released.
    static RecordPoster &logs();
    static RecordPoster &telemetry();
    static RecordPoster &forKind(RemoteRecordKind kind);

    // Completes records and hands them to the workers; see above. Never
    // released.
    static RemoteRecordSink &sink();

    Queue syncQueue() const override { return Queue::Analytics; }
    // Sends the oldest record, on the Analytics queue.
    void single() override;
    // The retry step after a failure, on the Analytics queue.
    void tryResume();

    // The current back-off ceiling in seconds; read on the Analytics queue.
    double timeToRetry() const;

    // Where both workers read the network's reachability from their next
    // pass on, in place of NetworkStore::sharedInstance() (null: that one
    // again): for tests. Returns the store used before.
    static NetworkStore *useNetworkStore(NetworkStore *store);

    RecordPoster(const RecordPoster &) = delete;
    RecordPoster &operator=(const RecordPoster &) = delete;

    const QString &path() const { return m_path; }

    // How many records wait; read on the Analytics queue.
    int queuedCount() const;

    // Calls observer with every record as it is queued, on the thread that
    // made it, until the handle is disposed: for diagnostics and for tests
    // that assert what was or was not recorded.
    using RecordObserver = std::function<void(const QString &path, const QJsonObject &record)>;
    static Disposable observeQueuedRecords(RecordObserver observer);

    // Hands a complete record to the Analytics queue, behind the records
    // queued before it; returns at once.
    void enqueue(QJsonObject record);

private:
    RecordPoster(RemoteRecordKind kind, QString path);
    ~RecordPoster() override = default;

    // Appends on the Analytics queue, dropping the oldest record beyond the
    // bound.
    void append(QJsonObject record);

    const RemoteRecordKind m_kind;
    std::deque<QJsonObject> m_queue; // oldest first; belongs to the Analytics queue

    // Records dropped by the bound and not yet reported; belong to the
    // Analytics queue, shared by both kinds.
    struct DroppedCounts {
        qint64 logs = 0;
        qint64 telemetry = 0;
    };
    static DroppedCounts &droppedCounts();

    void posted(const DroppedCounts &carried);
    void failed(const QJsonObject &record, const Error &error);

    const QString m_path;
    const std::shared_ptr<APIProtocol> m_api;
    double m_timeToRetry = 1; // belongs to the Analytics queue
};

} // namespace orvanta
