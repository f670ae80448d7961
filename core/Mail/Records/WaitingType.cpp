#include "Mail/Records/WaitingType.h"

#include "SupportingFiles/EnumTable.h"

namespace orvanta {

namespace {

constexpr EnumTable<WaitingType, 1> table { {
    { WaitingType::NoReply, u"noReply" },
} };
static_assert(tableCoversEnumerators(table, 1));

} // namespace

QString rawValue(WaitingType type)
{
    return tableRawValue(table, type, u"noReply");
}

std::optional<WaitingType> waitingTypeFromRawValue(QStringView rawValue)
{
    return tableFromRawValue(table, rawValue);
}

} // namespace orvanta
