#pragma once

#include "SupportingFiles/LogLevel.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvanta {

// The remote log of the library and the application: each entry becomes a
// JSON record posted to the service ("v1/logs"), never a local file. The
// record is built here, on the caller's thread, and handed to the poster
// (Reporting/RecordPoster) through RemoteRecordHandOff.
//
// A record holds "level", "message", this computer's "os", "device" and
// "version", "created" (the moment of the call, in the wire date format),
// and, when properties are given, "account" (taken out of the properties when
// they hold that key) and "properties" (the rest, possibly empty). Never put
// a token, password or message body into a message or its properties.
class Logger {
public:
    // The process-wide logger, created on first use and never released.
    static Logger &instance();

    // Whether log() records anything; true until stopTracking(), which
    // nothing undoes. Records already queued are still sent.
    static bool enabled();
    static void stopTracking();

    // Records one entry and returns at once, from any thread; never fails.
    // With sample true only about one call in ten, drawn at random, is
    // recorded. Needs the core to be configured (the device fields).
    // Records are kept in memory only; what is still queued when the process
    // ends is lost.
    void log(LogLevel level, const QString &message, const std::optional<QJsonObject> &properties = std::nullopt,
        bool sample = false);

    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

private:
    Logger() = default;
};

} // namespace orvanta
