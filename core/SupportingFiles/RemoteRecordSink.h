#pragma once

#include <QJsonObject>
#include <QMutex>

#include <atomic>
#include <deque>

namespace orvanta {

// The two kinds of remote record, each posted to a service path of its own.
enum class RemoteRecordKind { Log, Telemetry };

// One record as Logger or Telemetry build it on the caller's thread: what the
// call said. The sink adds what the record says of this computer and the
// moment ("os", "device", "version", "created").
struct RemoteRecordDraft {
    RemoteRecordKind kind = RemoteRecordKind::Log;
    QJsonObject fields;
    // Kept only about one time in ten, drawn at random by the sink.
    bool sampled = false;
};

// Where the records go: the reporting layer above the service client, which
// posts them. It sits floors above this one, so it installs itself.
class RemoteRecordSink {
public:
    virtual ~RemoteRecordSink() = default;
    // Takes one record on the thread that made it and returns at once.
    virtual void accept(RemoteRecordDraft draft) = 0;
};

// Passes records to the sink, once one is installed. Records handed over
// before that wait here, the newest maxWaiting of each kind (older ones are
// dropped, with a warning in the system log), and reach the sink in the order
// they were made, ahead of any later record.
class RemoteRecordHandOff {
public:
    static constexpr int maxWaiting = 1000;

    // The process-wide hand-off, which Logger and Telemetry use; never
    // released. Its sink is installed at load.
    static RemoteRecordHandOff &instance();

    RemoteRecordHandOff() = default;
    RemoteRecordHandOff(const RemoteRecordHandOff &) = delete;
    RemoteRecordHandOff &operator=(const RemoteRecordHandOff &) = delete;

    // Makes sink the receiver for the life of the hand-off and hands it what
    // waited. Only the first call installs; a later one is refused (false,
    // logged).
    bool install(RemoteRecordSink &sink);
    // From any thread.
    void hand(RemoteRecordDraft draft);

    // How many records wait for a sink.
    int waitingCount() const;

private:
    std::atomic<RemoteRecordSink *> m_sink = nullptr;
    mutable QMutex m_mutex; // guards m_waiting and the installation
    std::deque<RemoteRecordDraft> m_waiting;
};

} // namespace orvanta
