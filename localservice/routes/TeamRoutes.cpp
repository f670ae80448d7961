// Answers GET v1/teams.
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

void registerTeamRoutes(RouteTable &table)
{
    using P = const QStringList &;
    // The caller's team, the one a user belongs to; none without.
    table.add("GET", "v1/teams", [](Context &c, const Call &, P) {
        QJsonArray teams;
        const auto team = c.state.teams.find(callersTeam(c));
        if (team != c.state.teams.end())
            teams.append(team->second.team);
        return answer(teams);
    });
}

} // namespace orvanta::localservice::routes
