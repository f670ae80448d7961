#pragma once

#include "Observables/Disposable.h"

#include <QJsonObject>
#include <QString>

#include <mutex>
#include <vector>

namespace orvanta::test {

// Keeps every remote log and telemetry record of the test process queued:
// the workers see a network that cannot be reached, so nothing is posted
// (nothing leaves loopback) unless a test hands them a reachable
// NetworkStore of its own with RecordPoster::useNetworkStore(). Called once
// by the tests' main().
void holdRemoteRecords();

struct RemoteRecord {
    QString path; // "v1/logs" or "v1/telemetry"
    QJsonObject record;
};

// Records every remote log and telemetry record queued, on any thread, while
// it lives, so a test can assert what was or was not logged remotely. It sees
// records as they are made (after sampling), whether or not they are ever
// sent.
class RemoteLogCapture {
public:
    RemoteLogCapture();
    ~RemoteLogCapture();
    RemoteLogCapture(const RemoteLogCapture &) = delete;
    RemoteLogCapture &operator=(const RemoteLogCapture &) = delete;

    std::vector<RemoteRecord> records() const;
    std::vector<QJsonObject> logs() const;
    std::vector<QJsonObject> telemetry() const;
    // The log records whose "message" is exactly message.
    std::vector<QJsonObject> logsWithMessage(const QString &message) const;
    // Whether any record's JSON text contains text; for asserting that a
    // secret never reached the remote log.
    bool anyContains(const QString &text) const;

private:
    mutable std::mutex m_mutex;
    std::vector<RemoteRecord> m_records;
    Disposable m_subscription;
};

} // namespace orvanta::test
