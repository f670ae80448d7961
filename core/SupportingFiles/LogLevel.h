#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// The level of a remote log record.
enum class LogLevel { Error, Warn, Info, Debug };

// "error", "warn", "info" or "debug".
QString rawValue(LogLevel level);
// The level with exactly this raw value (case matters); none otherwise.
std::optional<LogLevel> logLevelFromRawValue(QStringView rawValue);

} // namespace orvanta
