#pragma once

#include "Base/Queue.h"
#include "Observables/Disposable.h"

#include <QJsonObject>
#include <QString>

#include <deque>
#include <functional>

namespace orvanta {

// What Logger and Telemetry share: records made on any thread are queued, in
// the order of the calls, on the Analytics queue for posting one per request
// to the service path of their kind. Nothing is written locally; what is
// still queued when the process ends is lost.
//
// The queue keeps the newest maxQueued records of its kind; older ones are
// dropped and counted (per kind, for the whole process), and the next log
// record sent carries those counts so the service learns what it missed.
class RecordPoster {
public:
    static constexpr int maxQueued = 1000;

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

protected:
    enum class Kind { Log, Telemetry };

    RecordPoster(Kind kind, QString path);
    virtual ~RecordPoster() = default;

    // Adds "os", "device", "version" and "created" (now) for this computer.
    static void addDeviceFields(QJsonObject &record);

    // Hands record to the Analytics queue, behind the records queued before
    // it; returns at once.
    void enqueue(QJsonObject record);

    // Runs on the Analytics queue after a record has been appended.
    virtual void recordQueued() { }

    // Appends on the Analytics queue, dropping the oldest record beyond the
    // bound.
    void append(QJsonObject record);

    const Kind m_kind;
    std::deque<QJsonObject> m_queue; // oldest first; belongs to the Analytics queue

    // Records dropped by the bound and not yet reported; belong to the
    // Analytics queue, shared by both kinds.
    struct DroppedCounts {
        qint64 logs = 0;
        qint64 telemetry = 0;
    };
    static DroppedCounts &droppedCounts();

private:
    const QString m_path;
};

} // namespace orvanta
