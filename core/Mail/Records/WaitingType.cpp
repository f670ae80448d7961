/*
 * Converts what a reminder waits for to and from its text through a one-row table.
 */
#include "Mail/Records/WaitingType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<WaitingType, 1> waitingTypeTable { {
    { WaitingType::NoReply, u"noReply" },
} };
// A second case needs its own row and both counts raised to 2.
static_assert(tableCoversEnumerators(waitingTypeTable, 1));

} // namespace

QString rawValue(WaitingType type)
{
    return tableRawValue(waitingTypeTable, type, u"noReply");
}

std::optional<WaitingType> waitingTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(waitingTypeTable, rawValue);
}

} // namespace orvanta
