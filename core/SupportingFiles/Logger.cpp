/*
 * Turns each call into a JSON object and gives it to the hand-off together with the sample choice,
 * which is not acted on here. One atomic flag, read at the start of each call, switches recording
 * off.
 */
#include "SupportingFiles/Logger.h"

#include "SupportingFiles/RemoteRecordSink.h"

#include <atomic>

namespace orvanta {

namespace {

// Relaxed order is enough because the flag guards no other data; a call racing with stopTracking()
// may still get its record through.
std::atomic<bool> loggerEnabled = true;

} // namespace

Logger &Logger::instance()
{
    static auto *logger = new Logger; // never released: queued records outlive every caller
    return *logger;
}

bool Logger::enabled()
{
    return loggerEnabled.load(std::memory_order_relaxed);
}

void Logger::stopTracking()
{
    loggerEnabled.store(false, std::memory_order_relaxed);
}

void Logger::log(LogLevel level, const QString &message, const std::optional<QJsonObject> &properties, bool sample)
{
    if (!enabled())
        return;

    QJsonObject record;
    record.insert(QStringLiteral("level"), rawValue(level));
    record.insert(QStringLiteral("message"), message);
    if (properties) {
        QJsonObject rest = *properties;
        const auto account = rest.constFind(QStringLiteral("account"));
        if (account != rest.constEnd()) {
            // The value is stored before remove(), which invalidates the iterator. Properties
            // {account: 7, a: 1} end up as account 7 beside properties {a: 1}.
            record.insert(QStringLiteral("account"), account.value());
            rest.remove(QStringLiteral("account"));
        }
        record.insert(QStringLiteral("properties"), rest);
    }
    RemoteRecordHandOff::instance().hand({ RemoteRecordKind::Log, std::move(record), sample });
}

} // namespace orvanta
