/*
 * Turns a named number into a JSON record and passes it to the shared hand-off, unless the
 * process-wide switch is off; nothing here turns that switch on again.
 */
#include "SupportingFiles/Telemetry.h"

#include "SupportingFiles/RemoteRecordSink.h"

#include <atomic>

namespace orvanta {

namespace {

std::atomic<bool> telemetryEnabled = true;

} // namespace

Telemetry &Telemetry::instance()
{
    static auto *telemetry = new Telemetry; // never released: queued records outlive every caller
    return *telemetry;
}

bool Telemetry::enabled()
{
    return telemetryEnabled.load(std::memory_order_relaxed);
}

void Telemetry::stopTracking()
{
    // Relaxed order is enough because the flag guards no other data. A log() call already past its
    // check may still hand over its record.
    telemetryEnabled.store(false, std::memory_order_relaxed);
}

void Telemetry::log(const QString &name, qint64 value, const std::optional<QString> &account,
    const std::optional<QJsonObject> & /*properties*/)
{
    if (!enabled())
        return;
    QJsonObject record;
    record.insert(QStringLiteral("name"), name);
    record.insert(QStringLiteral("value"), value);
    // Without an account the key is left out, not written as null.
    if (account)
        record.insert(QStringLiteral("account"), *account);
    RemoteRecordHandOff::instance().hand({ RemoteRecordKind::Telemetry, std::move(record) });
}

} // namespace orvanta
