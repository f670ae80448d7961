#pragma once

#include "localservice/LocalServiceState.h"
#include "localservice/wire/HttpReply.h"
#include "localservice/wire/HttpRequest.h"

#include <memory>
#include <optional>

namespace orvanta::localservice {

// The Google Calendar interface's answers for a Gmail-style mailbox's
// events: the primary calendar's events of an iCalendar UID (GET
// "v3/calendars/primary/events?iCalUID=") and the user's reply to one (PATCH
// "v3/calendars/primary/events/<id>" with "attendees" holding the self
// attendee's "responseStatus"), which answers the changed event. A request
// carries "Bearer " and an access token that "v1/me/accounts/<id>/token"
// gave (401 otherwise) and reaches only that account's events.
class GoogleCalendarRoutes {
public:
    explicit GoogleCalendarRoutes(std::shared_ptr<LocalServiceState> state);

    // The answer, or nullopt when the path is not the calendar interface's.
    std::optional<loopback::HttpReply> handle(const loopback::HttpRequest &request) const;

private:
    std::shared_ptr<LocalServiceState> m_state;
};

} // namespace orvanta::localservice
