/*
 * Chooses the scripted route for a request and lists the expected routes still short of calls,
 * reading the shared list without locking it.
 */
#include "support/ServiceDoubleState.h"

namespace orvanta::test {

std::shared_ptr<ServiceRoute> ServiceDoubleState::match(const HttpRequest &request) const
{
    for (const auto &route : routes) {
        // A used-up route is skipped, so a second expect() for the same path takes the next
        // request.
        if (route->required && !route->exhausted() && route->matches(request))
            return route;
    }
    for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        if (!(*it)->required && (*it)->matches(request))
            return *it;
    }
    return nullptr;
}

QStringList ServiceDoubleState::pending() const
{
    QStringList result;
    for (const auto &route : routes) {
        if (!route->satisfied())
            result.append(route->describe());
    }
    return result;
}

} // namespace orvanta::test
