#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// Named numeric measurements posted to the service ("v1/telemetry"), the twin
// of Logger. A record holds "name", "value", this computer's "os", "device"
// and "version", "created", and "account" when one is given. Built on the
// caller's thread and handed to the poster as Logger's are.
class Telemetry {
public:
    // The process-wide instance, created on first use and never released.
    static Telemetry &instance();

    static bool enabled();
    static void stopTracking();

    // Records one measurement and returns at once, from any thread; there is
    // no sampling. properties are accepted but never part of the record.
    void log(const QString &name, qint64 value, const std::optional<QString> &account = std::nullopt,
        const std::optional<QJsonObject> &properties = std::nullopt);

    Telemetry(const Telemetry &) = delete;
    Telemetry &operator=(const Telemetry &) = delete;

private:
    Telemetry() = default;
};

} // namespace orvanta
