/*
 * Maps log levels to text and back through one table, so the two directions cannot disagree.
 */
#include "SupportingFiles/LogLevel.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<LogLevel, 4> logLevelTable { {
    { LogLevel::Error, u"error" },
    { LogLevel::Warn, u"warn" },
    { LogLevel::Info, u"info" },
    { LogLevel::Debug, u"debug" },
} };
// A new level needs its own row, and the count 4 raised here and in the table's type.
static_assert(tableCoversEnumerators(logLevelTable, 4));

} // namespace

QString rawValue(LogLevel level)
{
    return tableRawValue(logLevelTable, level, u"debug");
}

std::optional<LogLevel> logLevelFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(logLevelTable, rawValue);
}

} // namespace orvanta
