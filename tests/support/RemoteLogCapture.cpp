/*
 * Observes remote records as they are queued and keeps copies for tests to search. The callback
 * appends under the mutex, and the queries work on the snapshot that records() returns, so they do
 * not hold the lock while filtering.
 */
#include "support/RemoteLogCapture.h"

#include "Base/Network/NetworkStore.h"
#include "Reporting/RecordPoster.h"
#include "support/ScriptedReachabilityMonitor.h"

#include <QJsonDocument>

namespace orvanta::test {

void holdRemoteRecords()
{
    // Created on the first call and never deleted, so the raw pointer given to RecordPoster stays
    // valid.
    static auto *unreachable = new NetworkStore(std::make_unique<ScriptedReachabilityMonitor>(
        ReachabilityStatus::notReachable)); // lives as long as the process
    RecordPoster::useNetworkStore(unreachable);
}

RemoteLogCapture::RemoteLogCapture()
{
    // The callback uses this object, so the subscription must end before the object does; the
    // destructor disposes it first.
    m_subscription = RecordPoster::observeQueuedRecords([this](const QString &path, const QJsonObject &record) {
        std::lock_guard lock(m_mutex);
        m_records.push_back({ path, record });
    });
}

RemoteLogCapture::~RemoteLogCapture()
{
    m_subscription.dispose();
}

std::vector<RemoteRecord> RemoteLogCapture::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

std::vector<QJsonObject> RemoteLogCapture::logs() const
{
    std::vector<QJsonObject> found;
    // The loop runs over a copy, so records queued meanwhile are not seen until the next call.
    for (const RemoteRecord &record : records()) {
        if (record.path == QLatin1String("v1/logs"))
            found.push_back(record.record);
    }
    return found;
}

std::vector<QJsonObject> RemoteLogCapture::telemetry() const
{
    std::vector<QJsonObject> found;
    for (const RemoteRecord &record : records()) {
        if (record.path == QLatin1String("v1/telemetry"))
            found.push_back(record.record);
    }
    return found;
}

std::vector<QJsonObject> RemoteLogCapture::logsWithMessage(const QString &message) const
{
    std::vector<QJsonObject> found;
    for (const QJsonObject &record : logs()) {
        // A missing or non-text "message" reads as an empty string, so searching for an empty
        // message finds those records too.
        if (record.value(QLatin1String("message")).toString() == message)
            found.push_back(record);
    }
    return found;
}

bool RemoteLogCapture::anyContains(const QString &text) const
{
    for (const RemoteRecord &record : records()) {
        // The search covers keys as well as values, but not the path. Text is matched in its
        // escaped JSON form: a quote inside a value appears as \" there.
        if (QString::fromUtf8(QJsonDocument(record.record).toJson(QJsonDocument::Compact)).contains(text))
            return true;
    }
    return false;
}

} // namespace orvanta::test
