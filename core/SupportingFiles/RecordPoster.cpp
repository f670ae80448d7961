/*
 * Passes each record to the registered observers and then buffers it in memory for posting.
 * enqueue() calls the observers on the calling thread, then moves the record to the Analytics
 * queue, where append() stores it and recordQueued() lets the subclass act on it. The observers
 * are process-wide and guarded by a mutex. The drop counts are process-wide too but have no lock,
 * so they must be touched on the Analytics queue alone.
 */
#include "SupportingFiles/RecordPoster.h"

#include "Base/TimeSource.h"
#include "SupportingFiles/WireDates.h"
#include "User/Device.h"

#include <QMutex>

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

} // namespace

RecordPoster::RecordPoster(Kind kind, QString path)
    : m_kind(kind)
    , m_path(std::move(path))
{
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
    // Ids count up, so a handle erases its own observer and disposing it again finds nothing to
    // erase.
    const quint64 id = all.next++;
    all.observers.emplace(id, std::move(observer));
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

void RecordPoster::addDeviceFields(QJsonObject &record)
{
    const std::shared_ptr<Device> device = Device::currentDevice();
    record.insert(QStringLiteral("os"), rawValue(device->platform));
    record.insert(QStringLiteral("device"), rawValue(device->type));
    record.insert(QStringLiteral("version"), device->version);
    record.insert(QStringLiteral("created"), toISO8601String(TimeSource::instance().currentDateTime()));
}

void RecordPoster::enqueue(QJsonObject record)
{
    {
        Observers &all = observers();
        // Held during the callbacks and not recursive: an observer that enqueues a record,
        // registers another observer or disposes a handle from inside its call would deadlock.
        QMutexLocker lock(&all.mutex);
        for (const auto &[id, observer] : all.observers)
            observer(m_path, record);
    }
    // The task holds a plain this, so the poster must outlive the work it has queued.
    Queue(Queue::Analytics).queue().async([this, record = std::move(record)]() mutable {
        append(std::move(record));
        recordQueued();
    });
}

void RecordPoster::append(QJsonObject record)
{
    m_queue.push_back(std::move(record));
    // With 1000 records waiting, the next makes 1001: the oldest goes and the count for this
    // poster's kind rises by one.
    while (m_queue.size() > std::size_t(maxQueued)) {
        m_queue.pop_front();
        DroppedCounts &dropped = droppedCounts();
        if (m_kind == Kind::Log)
            ++dropped.logs;
        else
            ++dropped.telemetry;
    }
}

} // namespace orvanta
