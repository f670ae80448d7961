#pragma once

#include "support/HttpRequest.h"
#include "support/RealtimeConnection.h"
#include "support/ServiceRoute.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvanta::localservice {
class GmailInterfaceRoutes;
class OutlookInterfaceRoutes;
class GoogleCalendarRoutes;
class LocalServiceRoutes;
} // namespace orvanta::localservice

namespace orvanta::test {

// What a ServiceDouble shares between the test's thread and its server
// thread: the script, the record and the realtime settings, under one mutex.
struct ServiceDoubleState {
    // The route that takes the request: the first expected route with calls
    // left, in the order written; else the newest allowed route, so a test
    // can override a fixture's default. Null when none matches. Call locked.
    std::shared_ptr<ServiceRoute> match(const HttpRequest &request) const;
    // Expected routes still waiting for calls, described. Call locked.
    QStringList pending() const;

    mutable std::mutex mutex;
    std::vector<std::shared_ptr<ServiceRoute>> routes;
    std::vector<HttpRequest> requests;
    int abandoned = 0;
    std::vector<RealtimeConnection> realtime;
    int upgradeRefusal = 0; // a status refuses websocket upgrades; 0 accepts
    int refusedUpgrades = 0;
    // Sends the held replies of a route; set while the server runs.
    std::function<void(std::shared_ptr<ServiceRoute>)> releaseHeld;
    // Sends a piece of the streamed answers of a route, or ends them; set
    // while the server runs.
    std::function<void(std::shared_ptr<ServiceRoute>, QByteArray piece, bool end)> stream;
    // What answers the requests no route takes, when the test serves a local
    // state (ServiceDouble::serveLocalState).
    std::shared_ptr<localservice::LocalServiceRoutes> local;
    std::shared_ptr<localservice::GmailInterfaceRoutes> localGmail;
    std::shared_ptr<localservice::OutlookInterfaceRoutes> localOutlook;
    std::shared_ptr<localservice::GoogleCalendarRoutes> localCalendar;
};

} // namespace orvanta::test
