/*
 * Converts a thread status to its wire name and back; the reverse lookup compares against
 * rawValue(), so each spelling stands in one place.
 */
#include "Mail/ThreadStatus.h"

namespace orvanta {

QString rawValue(ThreadStatus status)
{
    switch (status) {
    case ThreadStatus::meta:
        break;
    case ThreadStatus::stale:
        return QStringLiteral("stale");
    case ThreadStatus::resolved:
        return QStringLiteral("resolved");
    }
    return QStringLiteral("meta");
}

std::optional<ThreadStatus> threadStatusFromRawValue(QStringView rawValue)
{
    // A new status must be added to this list too, or its name reads back as nullopt.
    for (ThreadStatus status : { ThreadStatus::meta, ThreadStatus::stale, ThreadStatus::resolved }) {
        if (orvanta::rawValue(status) == rawValue)
            return status;
    }
    return std::nullopt;
}

} // namespace orvanta
