// Answers GET v1/integrations.
#include "localservice/routes/RouteSupport.h"

namespace orvanta::localservice::routes {

void registerIntegrationRoutes(RouteTable &table)
{
    using P = const QStringList &;
    // The demo has no integrations.
    table.add("GET", "v1/integrations", [](Context &, const Call &, P) { return answer(QJsonArray()); });
}

} // namespace orvanta::localservice::routes
