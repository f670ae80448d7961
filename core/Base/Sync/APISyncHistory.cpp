/*
 * Turns a sync checkpoint into JSON and back, and builds the keys and the expiry it is stored
 * with. Reading is lenient: the constructor from JSON starts with defaults and replaces each one
 * only by a value of the right type, so a damaged entry still gives a checkpoint. A date that
 * json() writes comes back to the millisecond.
 */
#include "Base/Sync/APISyncHistory.h"

#include "Base/Dispatch/TimeSource.h"
#include "SupportingFiles/CalendarDates.h"

#include <cmath>

namespace orvanta {

APISyncHistory::APISyncHistory(QString id, QDateTime updatedDate, bool complete)
    : id(std::move(id))
    , updatedDate(std::move(updatedDate))
    , complete(complete)
{
}

namespace {

// Dates a JSON number can hold exactly (2^53 ms, far beyond any record).
constexpr double largestExactMilliseconds = 9007199254740992.0;

} // namespace

APISyncHistory::APISyncHistory(const QJsonObject &json)
    : updatedDate(TimeSource::instance().currentDateTime())
{
    const QJsonValue idValue = json.value(QLatin1StringView("id"));
    if (idValue.isString())
        id = idValue.toString();
    const QJsonValue dateValue = json.value(QLatin1StringView("updatedDate"));
    if (dateValue.isDouble()) {
        const double milliseconds = dateValue.toDouble();
        // The range test keeps the cast to qint64 defined, and a fraction is refused, not rounded:
        // 1500 becomes 1.5 s after the start of 1970, 1500.5 leaves the current time.
        if (std::abs(milliseconds) <= largestExactMilliseconds && milliseconds == std::trunc(milliseconds))
            updatedDate = QDateTime::fromMSecsSinceEpoch(qint64(milliseconds), Qt::UTC);
    }
    const QJsonValue completeValue = json.value(QLatin1StringView("complete"));
    if (completeValue.isBool())
        complete = completeValue.toBool();
}

QJsonObject APISyncHistory::json() const
{
    return {
        { QStringLiteral("id"), id },
        { QStringLiteral("updatedDate"), double(updatedDate.toMSecsSinceEpoch()) },
        { QStringLiteral("complete"), complete },
    };
}

QDateTime APISyncHistory::expiration(const QDateTime &now)
{
    return dateByAddingDays(now, expiryDays);
}

QString APISyncHistory::fullKey(const QString &name)
{
    return keyPrefix + name + QLatin1StringView("-full");
}

QString APISyncHistory::incrementalKey(const QString &name)
{
    return keyPrefix + name + QLatin1StringView("-incremental");
}

QString APISyncHistory::historyKey()
{
    return keyPrefix + QLatin1StringView("history2");
}

QString APISyncHistory::teamHistoryKey(const QString &teamId)
{
    // Team "ab" gives "apiSyncHistory-history-team-ab2": the 2 comes after the id, not after
    // "history" as in historyKey().
    return keyPrefix + QLatin1StringView("history-team-") + teamId + QLatin1StringView("2");
}

} // namespace orvanta
