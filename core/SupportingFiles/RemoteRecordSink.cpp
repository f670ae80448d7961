/*
 * Holds remote records until a sink is installed, then passes them straight through. hand() tries
 * the atomic sink pointer first and takes the mutex just while none is visible; install() empties
 * the waiting list under that same mutex before it publishes the sink, which keeps the records in
 * order.
 */
#include "SupportingFiles/RemoteRecordSink.h"

#include "SupportingFiles/SystemLog.h"

#include <algorithm>

namespace orvanta {

RemoteRecordHandOff &RemoteRecordHandOff::instance()
{
    static auto *handOff = new RemoteRecordHandOff; // lives as long as the process
    return *handOff;
}

bool RemoteRecordHandOff::install(RemoteRecordSink &sink)
{
    QMutexLocker lock(&m_mutex);
    if (m_sink.load(std::memory_order_acquire)) {
        qCWarning(systemLog) << "A second remote record sink was refused: one is installed";
        return false;
    }
    // Under the lock: a record made meanwhile waits until the earlier ones
    // have gone, then finds the sink.
    for (RemoteRecordDraft &draft : m_waiting)
        sink.accept(std::move(draft));
    m_waiting.clear();
    // Published after the waiting records have gone: set earlier, it would let hand() skip the
    // lock and overtake them. Until then accept() must not call hand() on this thread, which would
    // wait for the mutex held here.
    m_sink.store(&sink, std::memory_order_release);
    return true;
}

void RemoteRecordHandOff::hand(RemoteRecordDraft draft)
{
    if (RemoteRecordSink *sink = m_sink.load(std::memory_order_acquire)) {
        sink->accept(std::move(draft));
        return;
    }
    QMutexLocker lock(&m_mutex);
    // The sink may have been installed between the first look and the lock; without this second
    // look the record would be left in a list nobody empties again.
    if (RemoteRecordSink *sink = m_sink.load(std::memory_order_acquire)) {
        lock.unlock();
        sink->accept(std::move(draft));
        return;
    }
    const RemoteRecordKind kind = draft.kind;
    m_waiting.push_back(std::move(draft));
    const auto ofKind = [kind](const RemoteRecordDraft &waiting) { return waiting.kind == kind; };
    // The bound is per kind: with 1000 logs and 5 telemetry records waiting, one more log removes
    // the oldest log and leaves the telemetry alone.
    if (std::count_if(m_waiting.begin(), m_waiting.end(), ofKind) > maxWaiting) {
        m_waiting.erase(std::find_if(m_waiting.begin(), m_waiting.end(), ofKind));
        qCWarning(systemLog) << "A remote record was dropped: too many wait for the poster";
    }
}

int RemoteRecordHandOff::waitingCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_waiting.size());
}

} // namespace orvanta
