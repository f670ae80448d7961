// Answers POST v1/logs, POST v1/telemetry and POST v1/analytics/track, and
// GET v1/analytics/track: the usage events kept, so a test or a developer can
// see what the program reported.
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

void registerTrackingRoutes(RouteTable &table)
{
    using P = const QStringList &;
    // What clients report is kept.
    for (auto [path, member] : { std::pair { "v1/logs", &LocalServiceState::logs },
             std::pair { "v1/telemetry", &LocalServiceState::telemetry },
             std::pair { "v1/analytics/track", &LocalServiceState::analytics } }) {
        QJsonArray LocalServiceState::*kept = member; // clang 14 cannot capture a structured binding
        table.add("POST", path, [kept](Context &c, const Call &call, P) {
            (c.state.*kept).append(call.json.isUndefined() ? QJsonValue() : call.json);
            return answer(QJsonObject());
        });
    }
    table.add("GET", "v1/analytics/track", [](Context &c, const Call &, P) { return answer(c.state.analytics); });
}

} // namespace orvanta::localservice::routes
