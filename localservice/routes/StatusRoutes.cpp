// Answers GET v1/ping: the client's reachability probe, signed in or not.
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

void registerStatusRoutes(RouteTable &table)
{
    table.add(
        "GET", "v1/ping", [](Context &, const Call &, const QStringList &) { return answer(QJsonObject()); }, false);
}

} // namespace orvanta::localservice::routes
