/*
 * Converts the waiting type to and from its single wire name, "noReply"; other text gives nullopt.
 */
#include "Mail/WaitingType.h"

namespace orvanta {

QString rawValue(WaitingType)
{
    return QStringLiteral("noReply");
}

std::optional<WaitingType> waitingTypeFromRawValue(QStringView rawValue)
{
    if (rawValue == QLatin1StringView("noReply"))
        return WaitingType::NoReply;
    return std::nullopt;
}

} // namespace orvanta
