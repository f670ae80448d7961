#include "SupportingFiles/LogLevel.h"

namespace orvanta {

QString rawValue(LogLevel level)
{
    switch (level) {
    case LogLevel::Error:
        return QStringLiteral("error");
    case LogLevel::Warn:
        return QStringLiteral("warn");
    case LogLevel::Info:
        return QStringLiteral("info");
    case LogLevel::Debug:
        break;
    }
    return QStringLiteral("debug");
}

std::optional<LogLevel> logLevelFromRawValue(QStringView rawValue)
{
    for (LogLevel level : { LogLevel::Error, LogLevel::Warn, LogLevel::Info, LogLevel::Debug }) {
        if (orvanta::rawValue(level) == rawValue)
            return level;
    }
    return std::nullopt;
}

} // namespace orvanta
