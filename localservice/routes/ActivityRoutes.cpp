// Answers GET v1/activities: the user's tracking activity by "updated", newest first, a page at a time.
#include "localservice/routes/RecordRoutes.h"

namespace orvanta::localservice::routes {

namespace {

// A clicked link to one of the service's own pages names it as {{origin}},
// served as the host the caller reached.
QJsonObject servedActivity(const QJsonObject &record, const Call &call)
{
    const QString url = record.value(QLatin1String("url")).toString();
    if (!url.contains(QLatin1String("{{origin}}")) || call.host.isEmpty())
        return record;
    QJsonObject served = record;
    served.insert(QStringLiteral("url"),
        QString(url).replace(QLatin1String("{{origin}}"), QStringLiteral("http://") + QString::fromLatin1(call.host)));
    return served;
}

// Only listed: the service records activities itself and clients never write them.
const RecordKind activityKind { &UserRecords::activities, "activity", "ActivityUpdated", nullptr, &servedActivity };

} // namespace

void registerActivityRoutes(RouteTable &table)
{
    registerRecordListing(table, "v1/activities", activityKind);
}

} // namespace orvanta::localservice::routes
