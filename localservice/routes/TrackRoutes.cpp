// Answers GET v2/tracks/<thread id>/<message id>: the track of one sent
// message, what its readers did with it (TrackingRoutes.cpp keeps the usage
// events clients report).
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

namespace {

// The track as kept, its links on the host the call came to.
QJsonObject servedTrack(QJsonObject track, const Call &call)
{
    const QString origin = QStringLiteral("http://") + QString::fromLatin1(call.host);
    QJsonObject actions = track.value(QLatin1String("actions")).toObject();
    for (auto reader = actions.begin(); reader != actions.end(); ++reader) {
        QJsonArray list = reader.value().toArray();
        for (auto element = list.begin(); element != list.end(); ++element) {
            QJsonObject action = element->toObject();
            const QString url = action.value(QLatin1String("url")).toString();
            if (!url.contains(QLatin1String("{{origin}}")))
                continue;
            action.insert(QStringLiteral("url"), QString(url).replace(QLatin1String("{{origin}}"), origin));
            *element = action;
        }
        reader.value() = list;
    }
    track.insert(QStringLiteral("actions"), actions);
    return track;
}

Outcome getTrack(Context &context, const Call &call, const QString &threadId, const QString &messageId)
{
    const auto found = context.user->tracks.find(threadId + u'/' + messageId);
    // Ids holding "/" make the key ambiguous; the record says whose it is.
    if (found == context.user->tracks.end() || found->second.value(QLatin1String("thread")).toString() != threadId
        || found->second.value(QLatin1String("message")).toString() != messageId)
        return failure(404, QStringLiteral("no track of that message"));
    return answer(servedTrack(found->second, call));
}

} // namespace

void registerTrackRoutes(RouteTable &table)
{
    using P = const QStringList &;
    table.add("GET", "v2/tracks/:/:", [](Context &c, const Call &call, P p) { return getTrack(c, call, p[0], p[1]); });
}

} // namespace orvanta::localservice::routes
