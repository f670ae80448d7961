// Answers GET v1/teams.
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

void registerTeamRoutes(RouteTable &table)
{
    using P = const QStringList &;
    // The demo has no team.
    table.add("GET", "v1/teams", [](Context &, const Call &, P) { return answer(QJsonArray()); });
}

} // namespace orvanta::localservice::routes
