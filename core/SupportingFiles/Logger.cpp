#include "SupportingFiles/Logger.h"

#include "Base/Dispatch/RandomSource.h"

#include <atomic>

namespace orvanta {

namespace {

std::atomic<bool> loggerEnabled = true;

} // namespace

Logger::Logger()
    : RecordPoster(Kind::Log, QStringLiteral("v1/logs"))
{
}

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
    if (sample && RandomSource::instance().uniform(10) != 9)
        return;
    if (!enabled())
        return;

    QJsonObject record;
    record.insert(QStringLiteral("level"), rawValue(level));
    record.insert(QStringLiteral("message"), message);
    addDeviceFields(record);
    if (properties) {
        QJsonObject rest = *properties;
        const auto account = rest.constFind(QStringLiteral("account"));
        if (account != rest.constEnd()) {
            record.insert(QStringLiteral("account"), account.value());
            rest.remove(QStringLiteral("account"));
        }
        record.insert(QStringLiteral("properties"), rest);
    }
    enqueue(std::move(record));
}

} // namespace orvanta
