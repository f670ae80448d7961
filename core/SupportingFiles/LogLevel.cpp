#include "SupportingFiles/LogLevel.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<LogLevel, 4> table { {
    { LogLevel::Error, u"error" },
    { LogLevel::Warn, u"warn" },
    { LogLevel::Info, u"info" },
    { LogLevel::Debug, u"debug" },
} };
static_assert(tableCoversEnumerators(table, 4));

} // namespace

QString rawValue(LogLevel level)
{
    return tableRawValue(table, level, u"debug");
}

std::optional<LogLevel> logLevelFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
