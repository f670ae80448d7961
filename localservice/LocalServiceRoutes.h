#pragma once

#include "localservice/LocalServiceState.h"
#include "localservice/wire/HttpReply.h"
#include "localservice/wire/HttpRequest.h"

#include <memory>
#include <optional>

namespace orvanta::localservice {

// The Orvanta service's answers over a LocalServiceState: one handler per
// method and path, as the library sends them (paths under the "/service/"
// prefix of the loopback bases). An accepted change changes the state,
// appends a history record where the history stream has a kind for it and
// announces the frame the client listens for to every realtime client of
// the user. Bad input is answered 400 with {"error": text} and changes
// nothing; unknown ids 404; no valid session 401.
//
// Thread-safe: every call takes the state's mutex for its whole change and
// announces after releasing it.
class LocalServiceRoutes {
public:
    explicit LocalServiceRoutes(std::shared_ptr<LocalServiceState> state);

    // The answer, or nullopt when the local service does not serve the path.
    std::optional<loopback::HttpReply> handle(const loopback::HttpRequest &request) const;
    // The user whose session token the realtime upgrade carries in its
    // "token" query; nullopt refuses the upgrade.
    std::optional<QString> realtimeUser(const loopback::HttpRequest &request) const;

    const std::shared_ptr<LocalServiceState> &state() const { return m_state; }

    // Page sizes of the listings.
    static constexpr int threadPage = 20;
    static constexpr int historyPage = 100;
    static constexpr int recordPage = 100;

private:
    std::shared_ptr<LocalServiceState> m_state;
};

} // namespace orvanta::localservice
