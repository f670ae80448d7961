/*
 * Builds a follow-up reminder from a due date or from JSON and writes it back as JSON.
 */
#include "Mail/Records/ThreadWaiting.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/JsonValues.h"
#include "SupportingFiles/WireDates.h"

namespace orvanta {

// An absent relative becomes 0, so json() writes the same for it as for a given 0.
ThreadWaiting::ThreadWaiting(QDateTime due, std::optional<qint64> relative)
    : when(std::move(due))
    , whenRelative(relative.value_or(0))
{
}

// Delegates so that both constructors share the 0 default.
ThreadWaiting::ThreadWaiting(const QJsonObject &json)
    : ThreadWaiting(
        jsonDate(json, u"when").value_or(TimeSource::instance().currentDateTime()), jsonInteger(json, u"whenRelative"))
{
}

QJsonObject ThreadWaiting::json() const
{
    return {
        { QStringLiteral("when"), toISO8601String(when) },
        { QStringLiteral("type"), rawValue(type) },
        { QStringLiteral("whenRelative"), whenRelative },
    };
}

} // namespace orvanta
